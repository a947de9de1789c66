// The exact test of Hardy-Weinberg equilibrium for one bi-allelic variant,
// computed by the recurrence over heterozygote counts: the probability, under
// equilibrium, of a heterozygote count at most as likely as the observed one.
#ifndef CORE_SNPHWE_HPP
#define CORE_SNPHWE_HPP

namespace core {

// Returns the exact p-value (in [0, 1]) for the observed heterozygote and
// homozygote counts; 1 when all three are 0. A negative count has no test,
// and neither have counts too large for the table of probabilities to be
// allocated: the result is then NaN and the caller records the failure.
// Never throws.
double SNPHWE(int obs_hets, int obs_hom1, int obs_hom2);

}  // namespace core

#endif
