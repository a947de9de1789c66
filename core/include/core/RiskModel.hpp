// Risk models of the association tests, numbered as the user gives them to
// "-frequentist" and "-bayesian".
#ifndef CORE_RISKMODEL_HPP
#define CORE_RISKMODEL_HPP

namespace core {
enum RiskModel {
  RISK_MODEL_ADDITIVE = 1,
  RISK_MODEL_DOMINANT = 2,
  RISK_MODEL_RECESSIVE = 3,
  RISK_MODEL_GENERAL = 4,
  RISK_MODEL_HETEROZYGOTE = 5,
  // Heterozygote and homozygote effects; fitted only by -method newml.
  RISK_MODEL_HET_HOM = 6
};

// How a risk model is named: the short word of options and result columns
// ("add") or the word of diagnostic output ("additive").
enum RiskModelNaming { eShortRiskModelName, eRiskModelInWords };

// The name of a risk model code: "add", "dom", "rec", "gen", "het" and
// "het+hom", or in words "additive", "dominant", "recessive", "general",
// "heterozygote" and "het+hom". An unknown code gives the empty text.
char const* risk_model_name(int model, RiskModelNaming naming = eShortRiskModelName);
}  // namespace core

#endif
