#include "classical/SNPHWE.hpp"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

namespace core {

double SNPHWE(int obs_hets, int obs_hom1, int obs_hom2) {
  if (obs_hets < 0 || obs_hom1 < 0 || obs_hom2 < 0) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  // Counts as large as the int range would overflow 2N below; work in 64 bits.
  long long const hets = obs_hets;
  long long const homr = std::min(obs_hom1, obs_hom2);
  long long const homc = std::max(obs_hom1, obs_hom2);
  long long const genotypes = hets + homr + homc;
  if (genotypes == 0) {
    return 1.0;
  }
  long long const rare = 2 * homr + hets;

  std::vector<double> het_probs;
  try {
    het_probs.assign(std::size_t(rare + 1), 0.0);
  } catch (std::bad_alloc const&) {
    return std::numeric_limits<double>::quiet_NaN();
  }

  // Start at the most likely heterozygote count, of the same parity as rare.
  long long mid = (long long)(double(rare) - double(rare) * double(rare) / (2.0 * double(genotypes)));
  if ((rare % 2) != (mid % 2)) {
    ++mid;
  }
  het_probs[std::size_t(mid)] = 1.0;
  double sum = 1.0;

  // Walk down and up from mid by the recurrences between neighbouring counts.
  {
    double curr_homr = double((rare - mid) / 2);
    double curr_homc = double(genotypes - mid - (rare - mid) / 2);
    for (long long h = mid; h > 1; h -= 2) {
      het_probs[std::size_t(h - 2)] =
          het_probs[std::size_t(h)] * double(h) * double(h - 1) / (4.0 * (curr_homr + 1.0) * (curr_homc + 1.0));
      sum += het_probs[std::size_t(h - 2)];
      curr_homr += 1.0;
      curr_homc += 1.0;
    }
  }
  {
    double curr_homr = double((rare - mid) / 2);
    double curr_homc = double(genotypes - mid - (rare - mid) / 2);
    for (long long h = mid; h <= rare - 2; h += 2) {
      het_probs[std::size_t(h + 2)] =
          het_probs[std::size_t(h)] * 4.0 * curr_homr * curr_homc / (double(h + 2) * double(h + 1));
      sum += het_probs[std::size_t(h + 2)];
      curr_homr -= 1.0;
      curr_homc -= 1.0;
    }
  }

  for (double& p : het_probs) {
    p /= sum;
  }
  double const observed = het_probs[std::size_t(hets)];
  double p = 0.0;
  for (double const q : het_probs) {
    if (q <= observed) {
      p += q;
    }
  }
  return std::min(1.0, p);
}

}  // namespace core
