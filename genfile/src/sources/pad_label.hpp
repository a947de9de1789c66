// Right-aligning a label in a summary of a genotype source, so that the
// values after the labels of one summary line up.
#ifndef GENFILE_IMPL_PAD_LABEL_HPP
#define GENFILE_IMPL_PAD_LABEL_HPP

#include <string>

namespace genfile {
namespace impl {
// The label after enough spaces to make it width characters long; a
// label at least that long is returned as it is.
inline std::string pad_label(std::string const& label, int width) {
  int const length = int(label.size());
  return (width > length ? std::string(std::size_t(width - length), ' ') : std::string()) + label;
}
}  // namespace impl
}  // namespace genfile

#endif
