/*
 * Checks the genotype setters: a base class that turns announced probabilities, allele calls or
 * dosages into one AA, AB, BB triple per sample, templates that write those triples to a matrix or
 * a callback, and plain callables that store what they are given. Most tests drive a recording
 * subclass through the calls of one variant: the number of samples, then for each sample its
 * index, its number of entries, its order type and its values, and finish_variant() at the end.
 * Tables of cases compare the recorded triples, or the error thrown, with the expected ones. A
 * triple of three zeros means a missing genotype.
 */
#include "genfile/vcf/GenotypeSetter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "genfile/Error.hpp"
#include "genfile/sources/GenotypeSetter.hpp"
#include "genfile/sources/ValueSetter.hpp"

namespace {

using genfile::MissingValue;
using genfile::vcf::GenotypeSetterBase;
typedef genfile::vcf::EntrySetter::Integer Integer;

struct Triple {
  std::size_t i;
  double AA, AB, BB;
  // Exact comparison suits triples made of zeros and ones; where values are computed, as for phred
  // input, the test compares field by field with a tolerance instead.
  bool operator==(Triple const& o) const { return i == o.i && AA == o.AA && AB == o.AB && BB == o.BB; }
};

// Lets gtest print a triple readably when a comparison fails. It has to stay in the namespace of
// Triple, where argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, Triple const& t) {
  return out << "(" << t.i << ": " << t.AA << ", " << t.AB << ", " << t.BB << ")";
}

// Records every triple passed to set().
struct RecordingSetter : public GenotypeSetterBase {
  explicit RecordingSetter(std::string const& scale = "identity") : GenotypeSetterBase(scale) {}
  // Appends without looking at the index, so the vector also shows the order of delivery and any
  // sample passed on twice.
  void set(std::size_t i, double AA, double AB, double BB) override { triples.push_back(Triple{i, AA, AB, BB}); }
  std::vector<Triple> triples;
};

// One sample's announcement: order type, value type and its values, given as
// doubles; NAN stands for a missing value.
struct Sample {
  genfile::OrderType order;
  genfile::ValueType value;
  std::vector<double> values;
  // Selects how feed() passes the values that are not missing: as Integer if true, as double if
  // false.
  bool integers;
};

// Announces one variant with two alleles and passes every sample's values. The number of entries
// and the order type may come in either order, and order_type_first picks which; both must precede
// the values. The closing finish_variant() settles a last sample that got too few values.
void feed(GenotypeSetterBase& setter, std::vector<Sample> const& samples, bool order_type_first) {
  setter.set_number_of_samples(samples.size());
  setter.set_number_of_alleles(2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    Sample const& s = samples[i];
    EXPECT_TRUE(setter.set_sample(i));
    if (order_type_first) {
      setter.set_order_type(s.order, s.value);
      setter.set_number_of_entries(s.values.size());
    } else {
      setter.set_number_of_entries(s.values.size());
      setter.set_order_type(s.order, s.value);
    }
    for (double v : s.values) {
      // Tested before the cast below, because converting NAN to an integer is undefined. It also
      // means that a real NaN double can't be sent through this function; the test of refused
      // probabilities calls the setter directly for that.
      if (std::isnan(v)) {
        setter(MissingValue());
      } else if (s.integers) {
        setter(Integer(v));
      } else {
        setter(v);
      }
    }
  }
  setter.finish_variant();
}

// The length of the list becomes the announced number of entries, so three values describe a
// diploid sample and two a haploid one.
Sample probs(std::vector<double> v) {
  return Sample{genfile::ePerUnorderedGenotype, genfile::eProbability, v, false};
}
Sample unphased(std::vector<double> v) {
  return Sample{genfile::ePerUnorderedHaplotype, genfile::eAlleleIndex, v, true};
}
// Differs from unphased() only in the order type; the expected triples are the same, as a triple
// holds no phase: {0, 1} and {1, 0} both give AB.
Sample phased(std::vector<double> v) {
  return Sample{genfile::ePerOrderedHaplotype, genfile::eAlleleIndex, v, true};
}
Sample dosage(double d) {
  return Sample{genfile::ePerSample, genfile::eDosage, {d}, true};
}

// The expected triples stand in sample order, one for each sample, including the missing ones.
struct Case {
  char const* name;
  std::string scale;
  std::vector<Sample> samples;
  std::vector<Triple> expected;
};

TEST(GenotypeSetterBase, TurnsEachFormIntoOneTriplePerSample) {
  // On the phred scale a value p becomes 10^(-p/10), so 0, 10, 20 give 1, 0.1, 0.01; their sum of
  // 1.11 is accepted there, while on the identity scale a sum of 1.2 is refused. Two probabilities
  // 0.7, 0.3 become AA 0.7, AB 0, BB 0.3, since a haploid sample can't be heterozygous.
  std::vector<Case> const cases = {
      {"probabilities pass unchanged, also summing up to 1.01 as rounded text does, or a hair below 0",
       "identity",
       {probs({0.2, 0.3, 0.51}), probs({1, 0, 0}), probs({1.005, 0, 0}), probs({-1e-8, 0.5, 0.5})},
       {{0, 0.2, 0.3, 0.51}, {1, 1, 0, 0}, {2, 1.005, 0, 0}, {3, -1e-8, 0.5, 0.5}}},
      {"phred values 0, 10, 20 (phred-scaled likelihoods need not sum to 1)",
       "phred",
       {probs({0, 10, 20})},
       {{0, 1, 0.1, 0.01}}},
      {"unphased and phased calls",
       "identity",
       {unphased({0, 1}), unphased({1, 0}), phased({0, 1}), phased({1, 0}), unphased({1, 1}), phased({0, 0})},
       {{0, 0, 1, 0}, {1, 0, 1, 0}, {2, 0, 1, 0}, {3, 0, 1, 0}, {4, 0, 0, 1}, {5, 1, 0, 0}}},
      {"dosages 0, 1, 2", "identity", {dosage(0), dosage(1), dosage(2)}, {{0, 1, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, 1}}},
      {"a double dosage is taken as its value",
       "identity",
       {Sample{genfile::ePerSample, genfile::eDosage, {1.0}, false}},
       {{0, 0, 1, 0}}},
      {"one missing value makes only its sample missing",
       "identity",
       {probs({0.1, NAN, 0.9}), probs({0, 1, 0}), unphased({NAN, 1}), dosage(NAN)},
       {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}}},
      {"haploid calls are the homozygote of the allele carried",
       "identity",
       {unphased({0}), unphased({1}), phased({1})},
       {{0, 1, 0, 0}, {1, 0, 0, 1}, {2, 0, 0, 1}}},
      {"three allele calls have no diploid genotype", "identity", {unphased({0, 0, 1})}, {{0, 0, 0, 0}}},
      {"two probabilities are a haploid sample's P(A) and P(B); one is no genotype, never an earlier value",
       "identity",
       {probs({0.2, 0.3, 0.5}), probs({0.7, 0.3}), probs({0.9}), probs({NAN, 0.4}), probs({0, 1})},
       {{0, 0.2, 0.3, 0.5}, {1, 0.7, 0, 0.3}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 1}}},
  };
  for (Case const& c : cases) {
    for (bool order_type_first : {false, true}) {
      // A new setter for each run, because the recorded triples pile up over its lifetime.
      RecordingSetter setter(c.scale);
      feed(setter, c.samples, order_type_first);
      // Must be an ASSERT: with too few triples the loop below would read past the end of the
      // vector.
      ASSERT_EQ(setter.triples.size(), c.expected.size()) << c.name;
      for (std::size_t k = 0; k < c.expected.size(); ++k) {
        EXPECT_EQ(setter.triples[k].i, c.expected[k].i) << c.name;
        EXPECT_NEAR(setter.triples[k].AA, c.expected[k].AA, 1e-15) << c.name;
        EXPECT_NEAR(setter.triples[k].AB, c.expected[k].AB, 1e-15) << c.name;
        EXPECT_NEAR(setter.triples[k].BB, c.expected[k].BB, 1e-15) << c.name;
      }
    }
  }
}

// Sample 0 gets one of its three values and sample 2 not even a number of entries. Both must still
// yield a zero triple in their proper place, so an unfinished sample is settled when the next one
// begins or when the variant ends.
TEST(GenotypeSetterBase, SampleThatNeverCompletesIsMissing) {
  RecordingSetter setter;
  setter.set_number_of_samples(3);
  setter.set_sample(0);
  setter.set_number_of_entries(3);
  setter.set_order_type(genfile::ePerUnorderedGenotype, genfile::eProbability);
  setter(0.5);  // two values short
  setter.set_sample(1);
  setter.set_number_of_entries(3);
  setter.set_order_type(genfile::ePerUnorderedGenotype, genfile::eProbability);
  setter(0.0);
  setter(1.0);
  setter(0.0);
  setter.set_sample(2);  // announced, no values
  setter.finish_variant();
  std::vector<Triple> const expected = {{0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 0, 0}};
  EXPECT_EQ(setter.triples, expected);
}

// Each case runs on a fresh setter for two samples, so index 2 is the first one out of range. The
// whole sequence of calls is inside EXPECT_THROW: the test fixes the type of the error, not the
// call that raises it.
TEST(GenotypeSetterBase, RefusesWhatItCannotRead) {
  std::vector<std::pair<char const*, std::function<void(RecordingSetter&)>>> const cases = {
      {"three alleles", [](RecordingSetter& s) { s.set_number_of_alleles(3); }},
      {"sample index at N", [](RecordingSetter& s) { s.set_sample(2); }},
      {"no entries", [](RecordingSetter& s) { s.set_sample(0), s.set_number_of_entries(0); }},
      {"four entries", [](RecordingSetter& s) { s.set_sample(0), s.set_number_of_entries(4); }},
      {"phased probabilities",
       [](RecordingSetter& s) { s.set_order_type(genfile::ePerHaplotypeAndAllele, genfile::eProbability); }},
      {"dosage per genotype", [](RecordingSetter& s) { s.set_order_type(genfile::ePerUnorderedGenotype, genfile::eDosage); }},
      {"value before an order type",
       [](RecordingSetter& s) {
         s.set_sample(0);
         s.set_number_of_entries(1);
         s(0.5);
       }},
      {"dosage 3",
       [](RecordingSetter& s) {
         s.set_sample(0);
         s.set_number_of_entries(1);
         s.set_order_type(genfile::ePerSample, genfile::eDosage);
         s(Integer(3));
       }},
      {"dosage 0.5",
       [](RecordingSetter& s) {
         s.set_sample(0);
         s.set_number_of_entries(1);
         s.set_order_type(genfile::ePerSample, genfile::eDosage);
         // A dosage given as a double is fine when it is whole, as the value 1.0 in the table
         // above shows; 0.5 matches no genotype.
         s(0.5);
       }},
      {"allele index 2",
       [](RecordingSetter& s) {
         s.set_sample(0);
         s.set_number_of_entries(2);
         s.set_order_type(genfile::ePerUnorderedHaplotype, genfile::eAlleleIndex);
         // With two alleles only the indices 0 and 1 exist.
         s(Integer(2));
       }},
      {"text value",
       [](RecordingSetter& s) {
         std::string text = "0.5";
         s.set_sample(0);
         s.set_number_of_entries(1);
         s.set_order_type(genfile::ePerUnorderedGenotype, genfile::eProbability);
         s(text);
       }},
      {"more values than announced",
       [](RecordingSetter& s) {
         s.set_sample(0);
         s.set_number_of_entries(1);
         s.set_order_type(genfile::ePerSample, genfile::eDosage);
         s(Integer(1));
         // The first value already completes the sample of one entry, so this second one has no
         // place.
         s(Integer(1));
       }},
  };
  for (auto const& c : cases) {
    RecordingSetter setter;
    setter.set_number_of_samples(2);
    EXPECT_THROW(c.second(setter), genfile::BadArgumentError) << c.first;
  }
}

// Sample 0 is valid and sample 1 holds the fault, so the sample number in the error must be 1 and
// can't pass by being a default of 0. The refused values are doubles, hence NaN here is an error
// and not the missing value that MissingValue() announces.
TEST(GenotypeSetterBase, RefusesValuesThatCannotBeProbabilities) {
  struct Refusal {
    std::string scale;
    std::vector<double> values;
    // Index of the offending value, counted from 0, or -1 when each value is acceptable alone and
    // only the sum is too large, as for 0.6 + 0.6 = 1.2.
    int entry;
    // Quotes the probability after conversion from the scale: phred -3 is 10^0.3, shown as
    // 1.99526.
    char const* message;
  };
  double const inf = std::numeric_limits<double>::infinity();
  std::vector<Refusal> const cases = {
      {"identity", {-0.5, 0.5, 1}, 0, "the genotype probability -0.5 is negative"},
      {"identity", {90, 0, 0}, 0, "the genotype probability 90 is above 1"},
      {"identity", {0, 1.02, 0}, 1, "the genotype probability 1.02 is above 1"},
      {"identity", {0, 1, std::nan("")}, 2, "the genotype probability nan is not a number"},
      {"identity", {0, inf, 0}, 1, "the genotype probability inf is infinite"},
      {"identity", {0.6, 0.6, 0}, -1, "the genotype probabilities sum to 1.2, more than 1"},
      {"phred", {-3, 0, 10}, 0, "the genotype probability 1.99526 is above 1"},
      {"phred", {-inf, 0, 10}, 0, "the genotype probability inf is infinite"},
  };
  for (Refusal const& c : cases) {
    RecordingSetter setter(c.scale);
    setter.set_number_of_samples(2);
    setter.set_sample(0);
    setter.set_number_of_entries(3);
    setter.set_order_type(genfile::ePerUnorderedGenotype, genfile::eProbability);
    setter(0.0);
    setter(1.0);
    setter(0.0);
    setter.set_sample(1);
    setter.set_number_of_entries(3);
    setter.set_order_type(genfile::ePerUnorderedGenotype, genfile::eProbability);
    try {
      for (double v : c.values) {
        setter(v);
      }
      // Reached only if all values were accepted; the exception may come at any of them.
      ADD_FAILURE() << c.message;
    } catch (genfile::vcf::InvalidProbabilityError const& e) {
      EXPECT_EQ(e.sample(), 1u) << c.message;
      EXPECT_EQ(e.entry(), c.entry) << c.message;
      EXPECT_EQ(e.message(), c.message);
    }
    // The sample before the fault was passed on; the faulty one never is.
    ASSERT_EQ(setter.triples.size(), 1u) << c.message;
    EXPECT_EQ(setter.triples[0].i, 0u) << c.message;
  }
}

// The names of the scales are case-sensitive and an empty name is no default. The error is caught
// by hand because its function, arguments and message are checked too.
TEST(GenotypeSetterBase, UnknownScaleIsRefusedAtConstruction) {
  for (char const* scale : {"Phred", "", "log"}) {
    try {
      RecordingSetter setter(scale);
      ADD_FAILURE() << scale;
    } catch (genfile::BadArgumentError const& e) {
      EXPECT_EQ(e.function(), "genfile::vcf::GenotypeSetterBase()");
      EXPECT_EQ(e.arguments(), std::string("scale=\"") + scale + "\"");
      EXPECT_EQ(e.message(), "scale must be \"identity\" or \"phred\"");
    }
  }
}

TEST(GenotypeSetter, MatrixIsResizedAndZeroFilledForEachVariant) {
  // The 7s are a marker: any that remain show a cell that was not reset.
  Eigen::MatrixXd result = Eigen::MatrixXd::Constant(2, 3, 7.0);
  genfile::vcf::GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>> setter(result, "identity");
  // Same size as before: an earlier variant's rows must not survive.
  setter.set_number_of_samples(2);
  setter.set_sample(1);
  setter.set_number_of_entries(3);
  setter.set_order_type(genfile::ePerUnorderedGenotype, genfile::eProbability);
  setter(0.25);
  setter(0.25);
  setter(0.5);
  Eigen::MatrixXd expected(2, 3);
  expected << 0, 0, 0, 0.25, 0.25, 0.5;
  // Checked before finish_variant(): a complete sample is already in its row, and row 0, never
  // announced, is zero.
  EXPECT_EQ(result, expected);

  // A variant whose samples never arrive reads as missing once it ends.
  setter.set_number_of_samples(3);
  setter.finish_variant();
  EXPECT_EQ(result, Eigen::MatrixXd::Zero(3, 3));
  {
    genfile::vcf::GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>> another(result, "identity");
    // Written after the constructor has run, so the zeros expected below can't come from
    // construction. No finish_variant() is called here either.
    result.setConstant(7.0);
    another.set_number_of_samples(3);
  }
  EXPECT_EQ(result, Eigen::MatrixXd::Zero(3, 3));
}

TEST(GenotypeSetter, CallbackFormCallsTheCallback) {
  std::vector<Triple> seen;
  genfile::vcf::GenotypeSetter<boost::function<void(std::size_t, double, double, double)>>::Callback callback =
      [&seen](std::size_t i, double AA, double AB, double BB) {
        seen.push_back(Triple{i, AA, AB, BB});
      };
  genfile::vcf::GenotypeSetter<boost::function<void(std::size_t, double, double, double)>> setter(callback, "identity");
  feed(setter, {dosage(2)}, false);
  EXPECT_EQ(seen, (std::vector<Triple>{{0, 0, 0, 1}}));

  // An empty boost::function can be given to the constructor; it throws only when the first triple
  // is delivered, which is why just feed() is inside the EXPECT_THROW.
  genfile::vcf::GenotypeSetter<boost::function<void(std::size_t, double, double, double)>>::Callback empty;
  genfile::vcf::GenotypeSetter<boost::function<void(std::size_t, double, double, double)>> empty_setter(empty,
                                                                                                        "identity");
  EXPECT_THROW(feed(empty_setter, {dosage(2)}, false), boost::bad_function_call);
}

TEST(GenotypeSetter, PlainCallables) {
  std::vector<double> values;
  genfile::GenotypeSetter<std::vector<double>> vector_setter(values);
  vector_setter(1, 0.1, 0.2, 0.7);
  // The vector is flat with three values per index, so index 1 fills elements 3 to 5 and the
  // skipped index 0 is padded with zeros.
  EXPECT_EQ(values, (std::vector<double>{0, 0, 0, 0.1, 0.2, 0.7}));

  Eigen::MatrixXd matrix = Eigen::MatrixXd::Zero(2, 3);
  genfile::GenotypeSetter<Eigen::MatrixXd> matrix_setter(matrix);
  matrix_setter(1, 0.1, 0.2, 0.7);
  EXPECT_EQ(matrix(1, 2), 0.7);
  // Unlike the vector, the matrix doesn't grow: row 2 of a matrix with two rows is refused.
  EXPECT_THROW(matrix_setter(2, 0, 0, 0), genfile::BadArgumentError);

  unsigned count = 0;
  genfile::ValueSetter<unsigned> count_setter(count);
  count_setter(12u);
  EXPECT_EQ(count, 12u);
  // Nothing to compare afterwards: the point is that ignore() converts to a callback and can be
  // called.
  boost::function<void(unsigned)> ignoring = genfile::ignore();
  ignoring(5);
}

}  // namespace
