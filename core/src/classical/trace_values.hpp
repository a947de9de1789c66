// Trace lines of the classical tests (-debugkw): a label, then values each
// followed by " "; a matrix one row per line.
#ifndef CORE_TRACE_VALUES_HPP
#define CORE_TRACE_VALUES_HPP

#include <vector>

#include <newmat/newmat.h>

namespace core {
namespace impl {

template <typename Stream>
void write_values(Stream& out, char const* label, NEWMAT::Matrix const& values) {
  out << label;
  for (int i = 1; i <= values.Nrows(); ++i) {
    for (int j = 1; j <= values.Ncols(); ++j) {
      out << values(i, j) << " ";
    }
    out << "\n";
  }
}

template <typename Stream>
void write_values(Stream& out, char const* label, std::vector<double> const& values) {
  out << label;
  for (double v : values) {
    out << v << " ";
  }
  out << "\n";
}

}  // namespace impl
}  // namespace core

#endif
