/*
 * Looks up the text for a risk model number. Numbers start at 1, so 2 reads index 1, "dom" or
 * "dominant"; numbers out of range give "".
 */
#include "core/RiskModel.hpp"

namespace core {
char const* risk_model_name(int model, RiskModelNaming naming) {
  static char const* const short_names[] = {"add", "dom", "rec", "gen", "het", "het+hom"};
  static char const* const words[] = {"additive", "dominant", "recessive", "general", "heterozygote", "het+hom"};
  if (model < RISK_MODEL_ADDITIVE || model > RISK_MODEL_HET_HOM) {
    return "";
  }
  return (naming == eShortRiskModelName ? short_names : words)[model - 1];
}
}  // namespace core
