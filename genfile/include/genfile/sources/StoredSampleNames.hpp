// The names a genotype file stores for its samples, and the rule by which
// such a name stands for a row of a sample file. A sample file that lists
// the samples in another order than the genotype file would pair each
// phenotype with another person's genotypes; the run compares the two
// lists with the functions below.
#ifndef GENFILE_STOREDSAMPLENAMES_HPP
#define GENFILE_STOREDSAMPLENAMES_HPP

#include <cstddef>
#include <string>
#include <vector>

#include <boost/optional.hpp>

namespace genfile {
struct StoredSampleNames {
  // The file that holds the names: the genotype file itself, or the .fam
  // file of a binary PED set.
  std::string file;
  // One name per sample, in file order; for a .fam file the individual IDs.
  std::vector<std::string> names;
  // The family IDs of a .fam file, one per sample; empty for every other
  // format.
  std::vector<std::string> family_ids;

  // Whether the stored name of sample i stands for the sample-file row
  // whose identifiers are id_1 and id_2: the name equals ID_1 or ID_2, or
  // ID_1 and ID_2 joined by "_" (the form VCF files get when family and
  // individual IDs differ). For a .fam file the FID and IID equal ID_1 and
  // ID_2, or the IID alone equals ID_1 or ID_2 (the FID then decides
  // nothing). Requires i < names.size().
  bool names_row(std::size_t i, std::string const& id_1, std::string const& id_2) const;

  // Sample i as the file gives it, for messages: "s1" in double quotes, or
  // for a .fam file FID "f1", IID "s1".
  std::string describe(std::size_t i) const;
};

// The first sample whose stored name does not stand for the sample-file
// row of the same index, or none when every one does. id_1 and id_2 hold
// the sample file's ID_1 and ID_2 columns; rows beyond the shorter of the
// lists are not compared.
boost::optional<std::size_t> find_first_sample_out_of_order(StoredSampleNames const& stored,
                                                            std::vector<std::string> const& id_1,
                                                            std::vector<std::string> const& id_2);

// Whether every stored name stands for a row of its own and every row is
// stood for: the two files hold the same samples, in whatever order. A
// name that could stand for several rows takes the first one not yet
// taken.
bool hold_the_same_samples(StoredSampleNames const& stored, std::vector<std::string> const& id_1,
                           std::vector<std::string> const& id_2);
}  // namespace genfile

#endif
