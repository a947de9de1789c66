// Mapping fresh memory in before it is filled. The chunk buffer holds a
// matrix of three doubles per sample for every variant of a chunk (120 MB
// at 50,000 samples), whose first write would otherwise take a page fault
// for every 4 KB: on a virtual machine such a fault costs several
// microseconds, a sixth of a whole run at that size. One request for all
// of a matrix's pages costs a fraction of that. Where the kernel cannot do
// it (before Linux 5.14) the request fails and the pages fault in as
// before; nothing read or written depends on it.
#ifndef CORE_RUN_PREFAULT_HPP
#define CORE_RUN_PREFAULT_HPP

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

namespace core {

// Asks that the whole pages within the `count` doubles at `data` be mapped
// in, writable, now.
inline void prefault_for_writing(double* data, std::size_t count) {
#ifdef MADV_POPULATE_WRITE
  std::uintptr_t const page = 4096;
  std::uintptr_t const begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
  std::uintptr_t const end = reinterpret_cast<std::uintptr_t>(data + count) & ~(page - 1);
  if (end > begin) {
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
  }
#else
  (void)data;
  (void)count;
#endif
}

}  // namespace core

#endif
