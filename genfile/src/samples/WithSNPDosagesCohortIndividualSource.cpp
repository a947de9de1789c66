/*
 * Adds dosage columns, computed from genotype probabilities, to an existing cohort source. The
 * constructor runs through the variant source, gives each variant to the first matcher that
 * accepts it and stores one column per requested dosage word. Later lookups ask the wrapped source
 * first and the added columns second, and no longer touch the variant source. Construction throws
 * if a matcher ends up with no variant or with more than one.
 */
#include "genfile/samples/WithSNPDosagesCohortIndividualSource.hpp"

#include <cassert>
#include <cmath>
#include <iostream>
#include <limits>
#include <map>

#include "genfile/Error.hpp"
#include "genfile/sources/GenotypeSetter.hpp"
#include "genfile/sources/ValueSetter.hpp"
#include "genfile/string_utils.hpp"
#include "genfile/variant_tests/PositionMatchesTest.hpp"
#include "genfile/variant_tests/SNPIDMatchesTest.hpp"

namespace genfile {

namespace impl {
// Dosage words in the order their columns are added, with the column suffix and
// the weights of the (AA, AB, BB) probabilities.
struct DosageKind {
  char const* word;
  char const* suffix;
  double weights[3];
};
namespace {
// A row (0.1, 0.3, 0.6) gives add = 0.3 + 2 * 0.6 = 1.5, dom = 0.9, het = 0.3 and rec = 0.6.
DosageKind const dosage_kinds[4] = {
    {"add", ":additive_dosage", {0, 1, 2}},
    {"dom", ":dominant_dosage", {0, 1, 1}},
    {"het", ":heterozygote_dosage", {0, 1, 0}},
    {"rec", ":recessive_dosage", {0, 0, 1}},
};
}  // namespace
}  // namespace impl

// A single piece is taken as an rsid, so with separator "~" both "rs1" and "rsid~rs1" give the
// same test. With two pieces the first selects the kind of test, and an unknown kind throws.
SNPIdentifyingDataTest::UniquePtr WithSNPDosagesCohortIndividualSource::create_snp_matcher(
    std::string spec, std::string const& separator) {
  std::vector<std::string> const pieces = string_utils::split_and_strip(spec, separator, " ");
  if (pieces.empty() || pieces.size() > 2) {
    throw BadArgumentError("SNPMatcher::create()", "test_spec = \"" + spec + "\"", "");
  }
  if (pieces.size() == 1) {
    return SNPIdentifyingDataTest::UniquePtr(new SNPIDMatchesTest("rsid~" + pieces[0]));
  }
  std::string const& kind = pieces[0];
  std::string const& value = pieces[1];
  if (kind == "rsid") {
    return SNPIdentifyingDataTest::UniquePtr(new SNPIDMatchesTest("rsid~" + value));
  } else if (kind == "snpid") {
    return SNPIdentifyingDataTest::UniquePtr(new SNPIDMatchesTest("snpid~" + value));
  } else if (kind == "pos" || kind == "position") {
    return SNPIdentifyingDataTest::UniquePtr(new PositionMatchesTest(GenomePosition(value)));
  }
  throw BadArgumentError("genfile::create_matcher()", "test_spec = \"" + spec + "\"", "");
}

WithSNPDosagesCohortIndividualSource::UniquePtr WithSNPDosagesCohortIndividualSource::create(
    CohortIndividualSource::ConstUniquePtr source, SNPDataSource& snp_data_source, SNPDosageSpec const& spec) {
  return UniquePtr(new WithSNPDosagesCohortIndividualSource(std::move(source), snp_data_source, spec));
}

WithSNPDosagesCohortIndividualSource::WithSNPDosagesCohortIndividualSource(
    CohortIndividualSource::ConstUniquePtr source, SNPDataSource& snp_data_source, SNPDosageSpec const& spec)
    : m_source(std::move(source)) {
  // Only the counts are compared: sample i of the variant source is taken to be individual i of
  // the cohort, so the caller must supply both in the same order.
  assert(m_source->get_number_of_individuals() == snp_data_source.number_of_samples());
  setup(snp_data_source, spec);
}

void WithSNPDosagesCohortIndividualSource::setup(SNPDataSource& snp_data_source, SNPDosageSpec const& spec) {
  std::map<std::string, std::size_t> matches;
  std::string SNPID, rsid, allele1, allele2;
  Chromosome chromosome;
  std::uint32_t position = 0;
  Eigen::MatrixXd probabilities;
  // Reading starts at the source's current position and goes on to the end even when all matchers
  // are satisfied, because a later variant may still prove to be a duplicate.
  while (snp_data_source.get_snp_identifying_data(
      ignore(), ValueSetter<std::string>(SNPID), ValueSetter<std::string>(rsid), ValueSetter<Chromosome>(chromosome),
      ValueSetter<std::uint32_t>(position), ValueSetter<std::string>(allele1), ValueSetter<std::string>(allele2))) {
    GenomePosition const genome_position(chromosome, position);
    // Spec order decides when several matchers accept a variant: the first claims it, and the
    // others are not credited with it.
    SNPDosageSpec::const_iterator matcher = spec.begin();
    for (; matcher != spec.end(); ++matcher) {
      if ((*matcher->first)(SNPID, rsid, genome_position, allele1, allele2)) {
        break;
      }
    }
    if (matcher == spec.end()) {
      // Moves the source on; otherwise the next request for identifying data would deliver this
      // same variant again.
      snp_data_source.ignore_snp_probability_data();
      continue;
    }
    // Zeroed for each variant, so that a sample for which the setter is not called has a row sum
    // of 0 and counts as missing below, instead of keeping the previous variant's values.
    probabilities.setZero(snp_data_source.number_of_samples(), 3);
    snp_data_source.read_snp_probability_data(GenotypeSetter<Eigen::MatrixXd>(probabilities), ":genotypes:");
    for (Eigen::Index i = 0; i < probabilities.rows(); ++i) {
      if (probabilities.row(i).sum() == 0) {
        // A missing genotype: every dosage of this sample is missing.
        probabilities.row(i).setConstant(std::numeric_limits<double>::quiet_NaN());
      }
    }
    std::string const display = matcher->first->display();
    // Counted before columns are added, so a second variant is reported as a duplicate SNP and not
    // as an existing column.
    if (++matches[display] > 1) {
      throw DuplicateSNPError(snp_data_source.get_source_spec(), display);
    }
    for (impl::DosageKind const& kind : impl::dosage_kinds) {
      if (matcher->second.count(kind.word) > 0) {
        Eigen::Vector3d const weights(kind.weights[0], kind.weights[1], kind.weights[2]);
        // The product has one row per sample. A NaN row gives NaN even for a weight of 0, because
        // 0 * NaN is NaN, so a missing genotype is missing in each dosage.
        add_column(display + kind.suffix, probabilities * weights);
      }
    }
  }
  for (SNPDosageSpec::const_iterator matcher = spec.begin(); matcher != spec.end(); ++matcher) {
    std::string const display = matcher->first->display();
    // operator[] creates a zero count for a matcher that claimed nothing.
    if (matches[display] == 0) {
      throw KeyNotFoundError(snp_data_source.get_source_spec(), display);
    }
  }
}

void WithSNPDosagesCohortIndividualSource::add_column(std::string const& name, Eigen::MatrixXd const& column) {
  if (check_for_column(name)) {
    throw ColumnAlreadyExistsError(get_source_spec(), name);
  }
  assert(std::size_t(column.rows()) == get_number_of_individuals());
  std::vector<Entry> values(column.rows());
  for (Eigen::Index i = 0; i < column.rows(); ++i) {
    // A NaN row leaves its entry default-constructed, so NaN is not stored as a number.
    if (!std::isnan(column(i, 0))) {
      values[i] = Entry(column(i, 0));
    }
  }
  // The three vectors run in parallel: index j refers to the same added column in each, as
  // get_entry() relies on.
  m_column_names.push_back(name);
  m_column_types.push_back(eContinuousCovariate);
  m_column_values.push_back(values);
}

std::size_t WithSNPDosagesCohortIndividualSource::get_number_of_individuals() const {
  return m_source->get_number_of_individuals();
}

CohortIndividualSource::ColumnSpec WithSNPDosagesCohortIndividualSource::get_column_spec() const {
  // The added columns follow the source's own, in the order their variants were read and, within a
  // variant, in the order of dosage_kinds.
  return m_source->get_column_spec() + ColumnSpec(m_column_names, m_column_types);
}

CohortIndividualSource::Entry WithSNPDosagesCohortIndividualSource::get_entry(std::size_t sample_i,
                                                                              std::string const& column_name) const {
  check_sample_index(sample_i, "genfile::WithSNPDosagesCohortIndividualSource::get_entry()");
  if (m_source->check_for_column(column_name)) {
    return m_source->get_entry(sample_i, column_name);
  }
  for (std::size_t j = 0; j < m_column_names.size(); ++j) {
    if (m_column_names[j] == column_name) {
      return m_column_values[j][sample_i];
    }
  }
  std::cerr << "Agh, could not find column \"" << column_name << "\"!\n";
  throw BadArgumentError("genfile::WithSNPDosagesCohortIndividualSource::get_entry()",
                         "column_name=\"" + column_name + "\"", "Column \"" + column_name + "\" not found");
}

CohortIndividualSource const& WithSNPDosagesCohortIndividualSource::get_base_source() const {
  return m_source->get_base_source();
}

CohortIndividualSource const& WithSNPDosagesCohortIndividualSource::get_parent_source() const {
  return *m_source;
}

std::string WithSNPDosagesCohortIndividualSource::get_source_spec() const {
  return "with-snp-dosages:" + m_source->get_source_spec();
}

}  // namespace genfile
