/*
 * Turns the reason of a failed fit into a comment suffix by testing its opening words in a fixed
 * order; the first match decides.
 */
#include "classical/ModelFitError.hpp"

namespace core {

std::string model_not_fit_suffix(std::string const& reason, FailureReasons reasons) {
  // compare clips its range to the length of reason, so a reason shorter than the words, even an
  // empty one, simply does not match and falls through to unknown_reason.
  auto begins = [&reason](char const* words) { return reason.compare(0, std::string(words).size(), words) == 0; };
  bool const bayesian = reasons == eBayesianReasons;
  if (begins("Smallest singular value")) {
    return ":model_not_fit:design_matrix_singular_value_below_limit";
  }
  if (!bayesian && begins("Determinant of design matrix")) {
    return ":model_not_fit:design_matrix_determinant_below_limit";
  }
  if (begins("Model at SNP has fewer than the limit")) {
    return ":model_not_fit:number_of_samples_below_limit";
  }
  if (bayesian ? reason == "Algorithm failed to converge" : begins("Algorithm failed to converge")) {
    return ":model_not_fit:failed_to_converge";
  }
  if (begins("Separation")) {
    return ":model_not_fit:separation";
  }
  if (begins("Phenotype predicted exactly")) {
    return ":model_not_fit:phenotype_predicted_by_covariates";
  }
  return ":model_not_fit:unknown_reason";
}

}  // namespace core
