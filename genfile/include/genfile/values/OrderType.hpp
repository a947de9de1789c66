// How the values of one sample are laid out when a reader hands a variant's
// per-sample data to a setter. The numbers are fixed: readers of every format
// and every setter agree on them.
#ifndef GENFILE_ORDERTYPE_HPP
#define GENFILE_ORDERTYPE_HPP

#include <cstdint>

namespace genfile {
enum OrderType : std::int32_t {
  eOrderedList = 2,            // a plain list of values in file order
  ePerUnorderedGenotype = 3,   // one value per unordered genotype (AA, AB, BB for two alleles, ploidy 2)
  ePerOrderedHaplotype = 4,    // one value per haplotype, phased
  ePerUnorderedHaplotype = 5,  // one value per haplotype, unphased
  ePerHaplotypeAndAllele = 6,  // for each haplotype in turn, one value per allele
  ePerAllele = 7,              // one value per allele, first allele first
  ePerSample = 8               // one value for the whole sample (a dosage)
};
}

#endif
