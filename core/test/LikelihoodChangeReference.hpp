// The changes of the logistic log-likelihood between two points of the
// 1,000 samples of likelihood_change_reference.py (certain calls and soft
// rows of three genotypes, a baseline and one covariate), at 50 digits:
// the reference both ways of summing a change per sample are checked
// against.
#ifndef CORE_TEST_LIKELIHOODCHANGEREFERENCE_HPP
#define CORE_TEST_LIKELIHOODCHANGEREFERENCE_HPP

namespace core_test {

struct LikelihoodChange {
  // Baseline, covariate and genetic parameter at the two points, and the
  // log-likelihood at theta less that at reference.
  double reference[3], theta[3], change;
};

// Moves of 1e-9, of a few tenths from a point without a genetic effect and
// from one with it, and beyond 1/2.
inline LikelihoodChange const likelihood_changes[] = {
    {{-0.3, 0.2, 0.0}, {-0.299999999, 0.199999998, 3e-09}, 4.0565011654715069165e-8},
    {{-0.3, 0.2, 0.0}, {-0.25, 0.1, 0.4}, -11.198862257240599906},
    {{-0.3, 0.2, 0.3}, {-0.28, 0.22, 0.35}, -3.0890192285362287883},
    {{-0.3, 0.2, 0.0}, {-0.3, 0.2, 1.2}, -87.19864560977212812},
};

}  // namespace core_test

#endif
