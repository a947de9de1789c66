// The test component of -method newml at one variant: genotypes of all
// cohorts, ploidy, the repair of sex-chromosome calls, usable samples, and
// the run of every computation and of the test.
#include <cassert>
#include <cstring>
#include <sstream>

#include "core/PerSnpData.hpp"
#include "genfile/Error.hpp"
#include "likelihood/PerVariantComputationManager.hpp"
#include "likelihood/row_totals.hpp"

namespace core {

// Any value other than -1 stops fix_sex_chromosome_genotypes from guessing, so this takes effect
// from the next variant on a sex chromosome.
void PerVariantComputationManager::set_haploid_genotype_coding(int coding) {
  assert(coding == 1 || coding == 2);
  m_haploid_genotype_coding = coding;
}

// The order matters: ranges are found after the calls are repaired, and the shared info terms are
// computed before the computations that read them. The computations run in the order of their
// names, as the map keeps them, and the test comes last.
void PerVariantComputationManager::operator()(PerSnpData* data, ResultCallback callback) {
  assert(data);
  get_genotype_calls(*data, callback);
  get_included_samples();
  SampleRanges const included = impl::intersect_ranges(m_included_samples, m_test->get_globally_included_samples());
  m_info_terms->compute(m_genotypes, m_ploidy);
  for (auto const& computation : m_computations) {
    (*computation.second)(data->snp, m_genotypes, m_ploidy, included, callback);
  }
  (*m_test)(data->snp, m_genotypes, m_ploidy, included, callback);
}

// The cohorts' rows must add up to m_number_of_samples, since every cell of the resized matrix is
// filled from them.
void PerVariantComputationManager::get_genotype_calls(PerSnpData const& data, ResultCallback const& callback) {
  m_genotypes.resize(m_number_of_samples, 3);
  Eigen::Index offset = 0;
  for (Eigen::MatrixXd const& cohort : data.genotype_probabilities) {
    assert(cohort.cols() == 3);
    // Column by column: each is one block of memory in both.
    for (Eigen::Index c = 0; c < 3; ++c) {
      std::memcpy(m_genotypes.col(c).data() + offset, cohort.col(c).data(),
                  std::size_t(cohort.rows()) * sizeof(double));
    }
    offset += cohort.rows();
  }
  assert(offset == m_number_of_samples);
  // Too little probability is no genotype (a NaN sum is left to the
  // inclusion test, which it fails).
  impl::row_totals(m_genotypes, &m_totals);
  for (Eigen::Index i = 0; i < m_genotypes.rows(); ++i) {
    if (m_totals(i) < m_total_probability_threshold) {
      m_genotypes.row(i).setZero();
    }
  }
  // Must precede the repair of sex-chromosome calls only in data, not in effect: it sets ploidy
  // from sex and chromosome without looking at genotypes.
  get_expected_ploidy(data.snp);
  if (data.snp.get_position().chromosome.is_sex_determining()) {
    fix_sex_chromosome_genotypes(data.snp, callback);
  }
}

// Resets every sample to 2 and then overrides by sex: -1 for unknown sex, 1 for males, 0 for
// females on Y. Females on X stay at 2.
void PerVariantComputationManager::get_expected_ploidy(genfile::SNPIdentifyingData2 const& snp) {
  m_ploidy.setConstant(m_number_of_samples, 2);
  genfile::Chromosome const chromosome = snp.get_position().chromosome;
  if (!chromosome.is_sex_determining()) {
    return;
  }
  for (int i : m_samples_by_sex['.']) {
    m_ploidy(i) = -1;
  }
  for (int i : m_samples_by_sex['m']) {
    m_ploidy(i) = 1;
  }
  if (chromosome == genfile::Chromosome(genfile::Chromosome::eY)) {
    for (int i : m_samples_by_sex['f']) {
      m_ploidy(i) = 0;
    }
  }
}

// After this, a male's usable call lies in columns 0 and 1, so the column number counts alleles
// for a ploidy of 1. Rows set to zero are left out later by get_included_samples, given a
// threshold above 0.
void PerVariantComputationManager::fix_sex_chromosome_genotypes(genfile::SNPIdentifyingData2 const& snp,
                                                                ResultCallback const& callback) {
  for (int i : m_samples_by_sex['.']) {
    m_genotypes.row(i).setZero();
  }
  std::vector<int> const& males = m_samples_by_sex['m'];
  std::vector<int> const& females = m_samples_by_sex['f'];
  // A guessed coding is kept for later variants. If it stays -1, every male has exactly 0 in
  // columns 1 and 2, so there is nothing to move and the next such variant tries again.
  if (m_haploid_genotype_coding == -1) {
    m_haploid_genotype_coding = determine_male_coding_column(snp);
  }
  // Males and females with impossible calls are counted together: the
  // variant has one "incorrectly_coded" value.
  int incorrectly_coded = 0;
  if (m_haploid_genotype_coding != -1) {
    // Coding 1 makes column 2 the impossible one, and coding 2 makes it column 1.
    int const wrong = 3 - m_haploid_genotype_coding;
    int count = 0;
    int first = -1;
    for (int i : males) {
      if (m_genotypes(i, wrong) > 0) {
        m_genotypes.row(i).setZero();
        if (count++ == 0) {
          first = i;
        }
      } else if (m_haploid_genotype_coding == 2) {
        // Under coding 2 a male row of 0.1, 0, 0.9 becomes 0.1, 0.9, 0.
        m_genotypes(i, 1) = m_genotypes(i, 2);
        m_genotypes(i, 2) = 0;
      }
    }
    if (count > 0) {
      m_log << "At SNP " << snp << ": genotypes for " << count << " of " << males.size()
            << " male samples, starting with sample #" << (first + 1)
            << ", appear incorrectly coded and will be treated as missing.\n";
      incorrectly_coded += count;
    }
  }
  if (snp.get_position().chromosome == genfile::Chromosome(genfile::Chromosome::eY)) {
    int count = 0;
    int first = -1;
    for (int i : females) {
      if ((m_genotypes.row(i).array() != 0).any()) {
        m_genotypes.row(i).setZero();
        if (count++ == 0) {
          first = i;
        }
      }
    }
    if (count > 0) {
      m_log << "At SNP " << snp << ": genotypes for " << count << " of " << females.size()
            << " female samples, starting with sample #" << (first + 1)
            << ", have nonzero genotype probabilities.  They will be treated as missing.\n";
      incorrectly_coded += count;
    }
  }
  // Reported only when some call was cleared; otherwise the variant gets no value from here.
  if (incorrectly_coded > 0) {
    callback("incorrectly_coded", incorrectly_coded);
  }
}

// Needs an 'm' entry in the map, which the caller's operator[] lookup creates even when there are
// no males. Males with calls only in column 0 say nothing about the coding and are passed over.
int PerVariantComputationManager::determine_male_coding_column(genfile::SNPIdentifyingData2 const& snp) const {
  int result = -1;
  for (int i : m_samples_by_sex.at('m')) {
    // A NaN counts as a value.
    bool const heterozygote = !(m_genotypes(i, 1) == 0);
    bool const homozygote = !(m_genotypes(i, 2) == 0);
    if (!heterozygote && !homozygote) {
      continue;
    }
    int const column = heterozygote ? 1 : 2;
    // Both one male with values in the two columns and two males who disagree end the guess, as
    // with rows 0, 1, 0 and 0, 0, 1.
    if ((heterozygote && homozygote) || (result != -1 && result != column)) {
      std::ostringstream message;
      message << "at SNP " << snp << ", males' haploid calls are coded both as heterozygotes and as homozygotes "
              << "(first at sample #" << (i + 1) << "); choose the coding with -haploid_genotype_coding hom or het";
      throw genfile::BadArgumentError("PerVariantComputationManager::determine_male_coding_column()", "genotypes",
                                      message.str());
    }
    result = column;
  }
  return result;
}

// Gathers usable samples into ascending, separate ranges whose end is the first sample left out.
// Totals of 1, 1, 0, 1 with a threshold of 0.9 give 0 to 2 and 3 to 4.
void PerVariantComputationManager::get_included_samples() {
  m_included_samples.clear();
  int const N = m_number_of_samples;
  // Summed again because the repair may have cleared rows since get_genotype_calls took the
  // totals.
  impl::row_totals(m_genotypes, &m_totals);
  for (int i = 0; i < N;) {
    // The negated comparison also turns away a NaN total.
    if (!(m_totals(i) >= m_total_probability_threshold)) {
      ++i;
      continue;
    }
    int const begin = i;
    while (i < N && m_totals(i) >= m_total_probability_threshold) {
      ++i;
    }
    m_included_samples.push_back(SampleRange(begin, i));
  }
}
}  // namespace core
