// What the header block of a BGEN file says: sample and variant counts, magic
// bytes, free data and the flags that choose compression, layout and the
// presence of sample identifiers.
#ifndef GENFILE_BGEN_CONTEXT_HPP
#define GENFILE_BGEN_CONTEXT_HPP

#include <cstdint>
#include <string>

namespace genfile {
namespace bgen {

// Flag bits of the header block.
enum FlagMask : std::uint32_t {
  e_CompressedSNPBlocks = 0x3,  // 0 none, 1 zlib, 2 zstd
  e_Layout = 0x3C,              // layout 0, 1 or 2, in bits 2-5
  e_SampleIdentifiers = 0x80000000u
};
enum Compression : std::uint32_t { e_NoCompression = 0, e_ZlibCompression = 1, e_ZstdCompression = 2 };

struct Context {
  std::uint32_t number_of_samples = 0;
  std::uint32_t number_of_variants = 0;
  std::string magic = "bgen";
  std::string free_data;
  std::uint32_t flags = 0;

  // The length of the header block: the free data plus the 20 bytes of its
  // fixed fields.
  std::size_t header_size() const { return free_data.size() + 20; }
  std::uint32_t compression() const { return flags & e_CompressedSNPBlocks; }
  std::uint32_t layout() const { return (flags & e_Layout) >> 2; }
  bool has_sample_identifiers() const { return (flags & e_SampleIdentifiers) != 0; }
};

}  // namespace bgen
}  // namespace genfile

#endif
