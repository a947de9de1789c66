// The likelihood-model test at one variant: predictor levels, minor
// predictor counts, sample limits, strata and the null model's fit.
#include <cassert>
#include <cmath>
#include <cstring>
#include <limits>

#include "genfile/string_utils/string_utils.hpp"
#include "likelihood/NewMLSinglePhenotypeTest.hpp"
#include "likelihood/case_control/RegressionDesign.hpp"

namespace core {

void NewMLSinglePhenotypeTest::operator()(genfile::SNPIdentifyingData2 const& snp, Genotypes const& genotypes,
                                          Ploidy const& ploidy, SampleRanges const& included_samples,
                                          ResultCallback const& callback) {
  m_comments.clear();
  if (m_debug_log) {
    *m_debug_log << "core::NewMLSinglePhenotypeTest::operator(): Looking at SNP " << snp << "...\n";
  }
  genfile::Chromosome const chromosome = snp.get_position().chromosome;
  get_dosage(genotypes, m_risk_model, chromosome, ploidy, &m_predictor_probabilities, &m_predictor_levels);
  // On X and Y, "gen" and "het+hom" give haploid samples levels of their own
  // after the three diploid ones.
  bool const separate_haploid_levels =
      chromosome.is_sex_determining() && (m_risk_model == "gen" || m_risk_model == "het+hom");
  Vector const counts = compute_minor_predictor_counts(m_predictor_probabilities, m_predictor_levels, included_samples,
                                                       separate_haploid_levels ? 3 : int(m_predictor_levels.rows()));
  callback("minor_predictor_count", counts(0));

  double smallest = std::numeric_limits<double>::infinity();
  for (Eigen::Index k = 0; k < counts.size(); ++k) {
    smallest = std::isnan(counts(k)) ? counts(k) : std::min(smallest, counts(k));
    if (std::isnan(smallest)) {
      break;
    }
  }
  if (smallest > 0 && smallest >= m_predictor_count_limit) {
    if (m_debug_log) {
      *m_debug_log << "core::NewMLSinglePhenotypeTest::operator(): predictor levels:\n" << m_predictor_levels << ".\n";
    }
    perform_association_tests(m_predictor_probabilities, m_predictor_levels, included_samples, callback);
  } else {
    // A row without results says why: a predictor that takes one value
    // among the samples (a monomorphic variant, or no heterozygote under
    // the general model) has nothing to test; a rarer one than the limit
    // is left out by choice.
    add_comment(smallest > 0 ? "model_not_fit:minor_predictor_count_below_limit"
                             : "model_not_fit:predictor_is_constant");
    if (m_debug_log) {
      *m_debug_log << "core::NewMLSinglePhenotypeTest::operator(): Minor predictor counts = " << counts.transpose()
                   << ", skipping this SNP...\n";
    }
  }
  if (!m_comments.empty()) {
    callback("comment", genfile::string_utils::join(m_comments, ";"));
  }
}

NewMLSinglePhenotypeTest::Vector NewMLSinglePhenotypeTest::compute_minor_predictor_counts(
    Matrix const& probabilities, Matrix const& levels, SampleRanges const& included_samples,
    int first_haploid_level) const {
  Eigen::Index const L = levels.rows();
  Eigen::Index const P = levels.cols();
  assert(first_haploid_level >= 0 && first_haploid_level <= L);
  Vector counts = Vector::Zero(P);
  // Per group of levels (diploid, haploid), the probability of the samples
  // in it: each sample's probability lies in the levels of its ploidy.
  double mass[2] = {0, 0};
  for (SampleRange const& range : included_samples) {
    auto const rows = probabilities.middleRows(range.begin(), range.size());
    counts += (rows * levels).colwise().sum().transpose();
    mass[0] += rows.leftCols(first_haploid_level).sum();
    mass[1] += rows.rightCols(L - first_haploid_level).sum();
  }
  // The largest sum a predictor can reach: every sample at the level of its
  // group with the largest value.
  for (Eigen::Index k = 0; k < P; ++k) {
    double largest = 0;
    for (int group = 0; group < 2; ++group) {
      Eigen::Index const begin = group == 0 ? 0 : first_haploid_level;
      Eigen::Index const end = group == 0 ? first_haploid_level : L;
      if (end > begin) {
        largest += mass[group] * levels.col(k).segment(begin, end - begin).maxCoeff();
      }
    }
    if (counts(k) > largest / 2) {
      counts(k) = largest - counts(k);
    }
  }
  return counts;
}

void NewMLSinglePhenotypeTest::perform_association_tests(Matrix const& probabilities, Matrix const& levels,
                                                         SampleRanges const& included_samples,
                                                         ResultCallback const& callback) {
  if (m_stratification.number_of_strata() == 0) {
    perform_unstratified_association_tests(probabilities, levels, included_samples, callback);
  } else {
    perform_stratified_association_tests(probabilities, levels, included_samples, callback);
  }
}

void NewMLSinglePhenotypeTest::perform_unstratified_association_tests(Matrix const& probabilities, Matrix const& levels,
                                                                      SampleRanges const& included_samples,
                                                                      ResultCallback const& callback) {
  // The limit counts the samples usable at this variant.
  if (impl::count_range(included_samples) < m_minimum_sample_count) {
    add_comment("model_not_fit:number_of_samples_below_limit");
    return;
  }
  fit_null_and_alternative_models(probabilities, levels, included_samples, callback);
}

void NewMLSinglePhenotypeTest::perform_stratified_association_tests(Matrix const& probabilities, Matrix const& levels,
                                                                    SampleRanges const& included_samples,
                                                                    ResultCallback const& callback) {
  Eigen::Index const S = Eigen::Index(m_stratification.number_of_strata());
  Eigen::Index const L = levels.rows();
  Eigen::Index const P = levels.cols();
  // Stratum s has its own block of levels, each carrying the predictor
  // values in the stratum's own block of predictors.
  m_stratified_probabilities.setZero(probabilities.rows(), S * L);
  m_stratified_levels.setZero(S * L, S * P);
  for (Eigen::Index s = 0; s < S; ++s) {
    for (SampleRange const& range : m_stratification.stratum(std::size_t(s))) {
      m_stratified_probabilities.block(range.begin(), s * L, range.size(), L) =
          probabilities.block(range.begin(), 0, range.size(), L);
    }
    m_stratified_levels.block(s * L, s * P, L, P) = levels;
  }
  if (m_debug_log) {
    *m_debug_log << "(stratified) predictor probs = \n"
                 << m_stratified_probabilities << ".\n"
                 << "(stratified) predictor levels = \n"
                 << m_stratified_levels << ".\n";
  }
  // A sample in no stratum (its stratifying value missing) has no level in
  // the stratified models and takes no part in them.
  SampleRanges const included = impl::intersect_ranges(included_samples, m_stratified_samples);
  for (Eigen::Index s = 0; s < S; ++s) {
    SampleRanges const& stratum = m_stratification.stratum(std::size_t(s));
    if (impl::count_range(impl::intersect_ranges(stratum, included)) < m_minimum_sample_count) {
      add_comment("model_not_fit:number_of_samples_below_limit_in_stratum_" +
                  m_stratification.stratum_name(std::size_t(s)));
      return;
    }
  }
  fit_null_and_alternative_models(m_stratified_probabilities, m_stratified_levels, included, callback);
}

void NewMLSinglePhenotypeTest::fit_null_and_alternative_models(Matrix const& probabilities, Matrix const& levels,
                                                               SampleRanges const& included_samples,
                                                               ResultCallback const& callback) {
  // The null model has one level without predictor values, of probability
  // the sample's total (0 for a sample without genotype).
  m_null_probabilities = probabilities.rowwise().sum();
  m_null_levels.resize(1, 0);
  case_control::LogLikelihood& null_model = *m_models[0];
  // The null model depends on the variant only through these probabilities
  // and the samples; where both are those of the last variant, bit for bit,
  // its fit (which the null model still holds) is that of the last variant.
  NullFit& last = m_null_fit;
  bool const same_as_last = !m_debug_log && last.valid && included_samples == last.included_samples &&
                            m_null_probabilities.size() == last.probabilities.size() &&
                            std::memcmp(m_null_probabilities.data(), last.probabilities.data(),
                                        std::size_t(m_null_probabilities.size()) * sizeof(double)) == 0;
  std::pair<bool, int> fit;
  if (same_as_last) {
    fit = last.result;
    m_comments.insert(m_comments.end(), last.comments.begin(), last.comments.end());
  } else {
    last.valid = false;
    null_model.set_predictor_levels(m_null_levels, m_null_probabilities, included_samples);
    if (m_debug_log) {
      m_debug_log->for_each_stream([](std::ostream& stream) { stream.precision(15); });
      Vector sums = Vector::Zero(probabilities.cols());
      for (SampleRange const& range : included_samples) {
        sums += probabilities.middleRows(range.begin(), range.size()).colwise().sum().transpose();
      }
      *m_debug_log << "regression predictor sums = " << sums.transpose() << ".\n";
    }
    std::size_t const comments = m_comments.size();
    fit = fit_holding(null_model, m_model_names[0], Vector::Zero(null_model.get_parameters().size()), nullptr);
    last.result = fit;
    last.comments.assign(m_comments.begin() + std::ptrdiff_t(comments), m_comments.end());
    last.included_samples = included_samples;
    last.probabilities = m_null_probabilities;
    last.valid = true;
  }
  if (!fit.first) {
    return;
  }
  callback(m_model_names[0] + "_ll", fitted(0).log_likelihood);
  callback(m_model_names[0] + "_iterations", fit.second);
  perform_association_tests_impl(probabilities, levels, included_samples, callback);
}
}  // namespace core
