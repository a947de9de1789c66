#include "numerics/distributions.hpp"

#include <cmath>
#include <limits>

#include "numerics/settling.hpp"

#include <boost/math/policies/policy.hpp>
#include <boost/math/special_functions/beta.hpp>
#include <boost/math/special_functions/gamma.hpp>

namespace core {

namespace impl {
// Report a bad argument as NaN instead of an exception: callers check
// their arguments themselves, and a p-value must never end a run.
typedef boost::math::policies::policy<boost::math::policies::domain_error<boost::math::policies::ignore_error>,
                                      boost::math::policies::pole_error<boost::math::policies::ignore_error>,
                                      boost::math::policies::overflow_error<boost::math::policies::ignore_error>,
                                      boost::math::policies::evaluation_error<boost::math::policies::ignore_error>,
                                      boost::math::policies::promote_double<false>>
    QuietPolicy;

double const nan = std::numeric_limits<double>::quiet_NaN();
}  // namespace impl

double chdtrc(double df, double x) {
  if (!(df >= 1.0) || !(x >= 0.0)) {
    return impl::nan;
  }
  if (std::isinf(x)) {
    return 0.0;
  }
  return boost::math::gamma_q(df / 2.0, x / 2.0, impl::QuietPolicy());
}

double fdtrc(int ia, int ib, double x) {
  if (ia < 1 || ib < 1 || !(x >= 0.0)) {
    return impl::nan;
  }
  if (std::isinf(x)) {
    return 0.0;
  }
  double const a = ia;
  double const b = ib;
  // P(F > x) = I_w(b/2, a/2) with w = b / (b + a x); this form keeps its
  // accuracy in the far upper tail, where 1 - I would cancel.
  double const w = b / (b + a * x);
  return boost::math::ibeta(b / 2.0, a / 2.0, w, impl::QuietPolicy());
}

bool likelihood_ratio_needs_exact_sum(double statistic, double rounding, int df) {
  if (!(statistic > rounding)) {
    return true;
  }
  double const shown = chdtrc(df, statistic);
  return near_shown_rounding(shown, (chdtrc(df, statistic - rounding) - chdtrc(df, statistic + rounding)) / shown);
}

}  // namespace core
