// The messages of a Bayesian model that could not be fitted at a variant;
// the run goes on, the comment in the row says why.
#include <newmat/newmat.h>

#include "classical/ModelFitError.hpp"
#include "classical/Tamsel2Base.hpp"
#include "core/PerSnpData.hpp"
#include "core/parameters.hpp"

namespace core {

void Tamsel2Base::write_bayesian_matrix_error(PerSnpData const& snp, int model) const {
  params.tee << "!! Could not calculate bayesian " << model << " Bayes factor at SNP " << snp.snp.get_rsid()
             << " because a matrix error occurred.\n"
             << "--> This might indicate an especially rare SNP.\n";
  if (params.debugkw) {
    params.tee << "The newmat exception raised was:\n" << NEWMAT::BaseException::what() << ".\n";
  }
}

void Tamsel2Base::write_bayesian_fit_failure(PerSnpData const& snp, int model, ModelFitError const& error) const {
  if (params.debugkw) {
    params.tee << "!! (" << error.get_caller() << "): could not calculate bayesian " << model << " Bayes factor at SNP "
               << snp.snp.get_rsid() << " because the model could not be fit.  The reason was: " << error.get_reason()
               << ".\n";
  }
}

}  // namespace core
