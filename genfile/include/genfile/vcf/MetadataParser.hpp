// Reader of the metadata lines at the head of a VCF file: the lines that
// start with "##", as a multimap from each line's key to its fields.
#ifndef GENFILE_VCF_METADATAPARSER_HPP
#define GENFILE_VCF_METADATAPARSER_HPP

#include <cstdint>
#include "genfile/vcf/Types.hpp"

namespace genfile {
namespace vcf {
class MetadataParser {
public:
  MetadataParser() {}
  MetadataParser(MetadataParser const&) = delete;
  MetadataParser& operator=(MetadataParser const&) = delete;
  virtual ~MetadataParser() {}

  // Key of each metadata line to its fields; equal keys in line order.
  virtual Metadata const& get_metadata() const = 0;
  // The number of metadata lines read, the fileformat line included.
  virtual std::uint64_t get_number_of_lines() const = 0;
};
}  // namespace vcf
}  // namespace genfile

#endif
