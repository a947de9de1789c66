/*
 * Derives the file-type keyword from a filename's suffix and returns it with the filename, which
 * is passed through unchanged.
 */
#include "genfile/sources/uniformise.hpp"

#include <cstddef>
#include "genfile/string_utils/string_utils.hpp"

namespace genfile {
std::pair<std::string, std::string> uniformise(std::string const& filename) {
  // In byte-wise ascending order of the suffixes; no two can match one name.
  static char const* const suffixes[][2] = {{".bed", "binary_ped"},   {".bgen", "bgen"}, {".dosage", "dosage"},
                                            {".dosage.gz", "dosage"}, {".gen", "gen"},   {".gen.gz", "gen"},
                                            {".vcf", "vcf"},          {".vcf.gz", "vcf"}};
  for (auto const& entry : suffixes) {
    std::string const suffix = entry[0];
    // Compressed forms have entries of their own: "a.gen.gz" ends in ".gen.gz" but not in ".gen".
    if (string_utils::ends_with(filename, suffix)) {
      return std::make_pair(std::string(entry[1]), filename);
    }
  }
  // An empty keyword means that no suffix matched; get_file_type() turns it into "gen".
  return std::make_pair(std::string(), filename);
}
}  // namespace genfile
