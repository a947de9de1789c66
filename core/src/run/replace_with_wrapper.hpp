// Replacing a cohort's source in one of the run context's source lists by a
// wrapper that owns it.
#ifndef CORE_REPLACE_WITH_WRAPPER_HPP
#define CORE_REPLACE_WITH_WRAPPER_HPP

#include <cstddef>
#include <memory>
#include <vector>

namespace core {
namespace impl {

// Hands the source at list[i] to wrap, as an owning pointer, and stores the
// wrapper that wrap returns in its place. The element is empty while wrap
// runs, so that when wrap throws (having deleted the source it was given)
// the list holds no dangling pointer.
template <typename Source, typename Wrap>
void replace_with_wrapper(std::vector<Source*>* list, std::size_t i, Wrap const& wrap) {
  std::unique_ptr<Source> source((*list)[i]);
  (*list)[i] = nullptr;
  (*list)[i] = wrap(std::move(source)).release();
}

}  // namespace impl
}  // namespace core

#endif
