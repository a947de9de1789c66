// Guessing a genotype file's type from its name.
#ifndef GENFILE_UNIFORMISE_HPP
#define GENFILE_UNIFORMISE_HPP

#include <string>
#include <utility>

namespace genfile {
// Returns (file type, file name): the name unchanged and the keyword of the
// first known suffix the name ends with, byte for byte ("binary_ped" for
// ".bed", "bgen" for ".bgen", "dosage" for ".dosage" and ".dosage.gz",
// "gen" for ".gen" and ".gen.gz", "vcf" for ".vcf" and ".vcf.gz"), or the
// empty type when none matches.
std::pair<std::string, std::string> uniformise(std::string const& filename);
}  // namespace genfile

#endif
