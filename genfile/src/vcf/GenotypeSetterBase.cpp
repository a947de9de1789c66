/*
 * Turns the values of one sample at a time into a row of three genotype numbers (AA, AB, BB),
 * handed to the derived class through set(). A variant starts with set_number_of_samples(); each
 * sample then needs set_sample(), set_number_of_entries() and its values, with a layout from
 * set_order_type() in force before the first non-missing value. Values collect in allele counts or
 * a three-number store, and the last announced one completes the row. A sample left incomplete
 * stays pending and becomes a row of zeros at the next flush.
 */
#include "genfile/vcf/GenotypeSetterBase.hpp"
#include <cmath>
#include <sstream>
#include <string>
#include "genfile/Error.hpp"

namespace genfile {
namespace vcf {
namespace impl {
namespace {
// The order type before any accepted set_order_type(): no accepted pair.
OrderType const eNoOrderType = static_cast<OrderType>(1);
ValueType const eNoValueType = static_cast<ValueType>(0);

char const* const function_name = "genfile::vcf::GenotypeSetterBase";

// The numbers must agree with eIdentity and ePhred, which m_scale is compared with later. Any
// other name throws, so a setter cannot be built with an unknown scale.
std::int32_t scale_code(std::string const& scale) {
  if (scale == "identity") {
    return 0;
  } else if (scale == "phred") {
    return 1;
  }
  throw genfile::BadArgumentError("genfile::vcf::GenotypeSetterBase()", "scale=\"" + scale + "\"",
                                  "scale must be \"identity\" or \"phred\"");
}

void fail(std::string const& operation, std::string const& arguments, std::string const& message) {
  throw genfile::BadArgumentError(std::string(function_name) + "::" + operation + "()", arguments, message);
}

// Stream formatting keeps small values readable: -0.00000012 gives "-1.2e-07", where
// std::to_string would give "-0.000000".
std::string number_text(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}
}  // namespace
}  // namespace impl

// An entry of -1 means that the row as a whole is at fault, and the message then names the sample
// alone.
InvalidProbabilityError::InvalidProbabilityError(std::size_t sample, int entry, std::string const& message)
    : BadArgumentError(std::string(impl::function_name) + "::operator()()",
                       "sample=" + std::to_string(sample) + (entry >= 0 ? ", entry=" + std::to_string(entry) : ""),
                       message),
      m_sample(sample),
      m_entry(entry) {}

// The reason tells a catcher which fields carry information: here the allele count, while the
// order and value types hold the "none" markers.
NotGenotypesError::NotGenotypesError(std::size_t number_of_alleles)
    : BadArgumentError(std::string(impl::function_name) + "::set_number_of_alleles()",
                       "n=" + std::to_string(number_of_alleles), "only bi-allelic variants can be read as genotypes"),
      m_reason(eAlleleCount),
      m_number_of_alleles(number_of_alleles),
      m_order_type(impl::eNoOrderType),
      m_value_type(impl::eNoValueType) {}

NotGenotypesError::NotGenotypesError(OrderType order_type, ValueType value_type)
    : BadArgumentError(
          std::string(impl::function_name) + "::set_order_type()",
          "order_type=" + std::to_string(int(order_type)) + ", value_type=" + std::to_string(int(value_type)),
          "this kind of per-sample data cannot be read as genotypes"),
      m_reason(eLayout),
      m_number_of_alleles(0),
      m_order_type(order_type),
      m_value_type(value_type) {}

// With the number of samples at 0, set_sample() refuses every index until set_number_of_samples()
// has been called.
GenotypeSetterBase::GenotypeSetterBase(std::string const& scale)
    : m_scale(impl::scale_code(scale)),
      m_number_of_samples(0),
      m_sample(0),
      m_order_type(impl::eNoOrderType),
      m_value_type(impl::eNoValueType),
      m_number_of_entries(0),
      m_entries_received(0),
      m_store{0.0, 0.0, 0.0},
      m_A(0),
      m_B(0),
      m_missing(false),
      m_sample_pending(false) {}

// The derived part is already destroyed here, so set() can no longer reach it. A pending last
// sample has to be flushed earlier, through finish_variant(), as the matrix setter does in its own
// destructor.
GenotypeSetterBase::~GenotypeSetterBase() {}

void GenotypeSetterBase::set_number_of_samples(std::size_t n) {
  // A pending sample belongs to the previous variant, so its row goes out before the count changes
  // and before a derived class resizes its storage.
  flush_pending_sample();
  m_number_of_samples = n;
  // The layout lasts for one variant: set_sample() leaves it alone, but a new variant must
  // announce its own.
  m_order_type = impl::eNoOrderType;
  m_value_type = impl::eNoValueType;
  m_number_of_entries = 0;
  m_entries_received = 0;
}

void GenotypeSetterBase::set_number_of_alleles(std::size_t n) {
  if (n != 2) {
    throw NotGenotypesError(n);
  }
}

bool GenotypeSetterBase::set_sample(std::size_t i) {
  // Runs before the index changes, because the zero row must go to the sample that was left
  // unfinished.
  flush_pending_sample();
  if (i >= m_number_of_samples) {
    impl::fail("set_sample", "i=" + std::to_string(i),
               "sample index must be below the number of samples (" + std::to_string(m_number_of_samples) + ")");
  }
  m_sample = i;
  m_missing = true;
  m_number_of_entries = 0;
  m_entries_received = 0;
  m_A = m_B = 0;
  m_store[0] = m_store[1] = m_store[2] = 0.0;
  m_sample_pending = true;
  return true;
}

void GenotypeSetterBase::set_number_of_entries(std::size_t n) {
  if (n < 1 || n > 3) {
    impl::fail("set_number_of_entries", "n=" + std::to_string(n),
               "expected 1, 2 or 3 values for sample " + std::to_string(m_sample));
  }
  // Everything collected is cleared, so announcing a count again restarts the sample.
  m_number_of_entries = n;
  m_entries_received = 0;
  m_A = m_B = 0;
  m_store[0] = m_store[1] = m_store[2] = 0.0;
  m_missing = false;
}

void GenotypeSetterBase::set_order_type(OrderType const order_type, ValueType const value_type) {
  bool const accepted =
      (order_type == ePerUnorderedGenotype && value_type == eProbability) ||
      ((order_type == ePerOrderedHaplotype || order_type == ePerUnorderedHaplotype) && value_type == eAlleleIndex) ||
      (order_type == ePerSample && value_type == eDosage);
  if (!accepted) {
    throw NotGenotypesError(order_type, value_type);
  }
  // Stored only once the pair is accepted; a refused pair leaves the earlier layout in force.
  m_order_type = order_type;
  m_value_type = value_type;
}

void GenotypeSetterBase::operator()(MissingValue const) {
  if (m_entries_received >= m_number_of_entries) {
    impl::fail("operator()", "value=NA", "more values than announced for sample " + std::to_string(m_sample));
  }
  // One missing value blanks the whole sample, yet it still counts towards the announced number:
  // "0/." completes at its second value and gives zeros, not a haploid AA.
  m_missing = true;
  count_value();
}

void GenotypeSetterBase::operator()(Integer const value) {
  // Integers share the path of doubles, so allele index 1 and dosage 1 meet the same checks
  // however they were typed.
  store_value(double(value));
}

void GenotypeSetterBase::operator()(double const value) {
  store_value(value);
}

void GenotypeSetterBase::store_value(double const value) {
  if (m_entries_received >= m_number_of_entries) {
    impl::fail("operator()", "value=" + std::to_string(value),
               "more values than announced for sample " + std::to_string(m_sample));
  }
  if (m_order_type == ePerSample && m_value_type == eDosage) {
    // The comparison is exact, so 1.5 is refused, and so is NaN, which differs from all three
    // numbers.
    if (value != 0.0 && value != 1.0 && value != 2.0) {
      impl::fail("operator()", "value=" + std::to_string(value), "a dosage must be 0, 1 or 2");
    }
    // The dosage counts copies of B out of two: 2 gives m_A = 0 and m_B = 2, which
    // complete_sample() turns into the row (0, 0, 1).
    std::uint32_t const copies_of_B = (value == 0.0) ? 0 : (value == 1.0) ? 1 : 2;
    m_A = 2 - copies_of_B;
    m_B = copies_of_B;
  } else if (m_value_type == eAlleleIndex &&
             (m_order_type == ePerOrderedHaplotype || m_order_type == ePerUnorderedHaplotype)) {
    if (value == 0.0) {
      ++m_A;
    } else if (value == 1.0) {
      ++m_B;
    } else {
      impl::fail("operator()", "value=" + std::to_string(value), "an allele index must be 0 or 1");
    }
  } else if (m_order_type == ePerUnorderedGenotype && m_value_type == eProbability) {
    if (m_entries_received < 3) {
      // A phred value q becomes 10^(-q/10): 0 gives 1, 10 gives 0.1 and 30 gives 0.001. The
      // identity scale stores the value unchanged.
      m_store[m_entries_received] = (m_scale == ePhred) ? std::pow(10.0, -value / 10.0) : value;
    }
  } else {
    impl::fail("operator()", "value=" + std::to_string(value),
               "a value arrived before its layout was announced by set_order_type()");
  }
  // Reached only by accepted values. A refused one throws before it is counted, so its sample
  // stays pending and is later flushed as zeros.
  count_value();
}

void GenotypeSetterBase::count_value() {
  ++m_entries_received;
  if (m_entries_received == m_number_of_entries) {
    complete_sample();
  }
}

void GenotypeSetterBase::complete_sample() {
  // Cleared first, so that a later flush cannot overwrite the finished row with zeros.
  m_sample_pending = false;
  if (m_missing) {
    set(m_sample, 0.0, 0.0, 0.0);
  } else if (m_value_type == eProbability) {
    // Three values are the diploid genotypes; two are a haploid sample's
    // P(A) and P(B), coded as the homozygotes; one value is no genotype.
    if (m_number_of_entries == 3) {
      check_probabilities();
      set(m_sample, m_store[0], m_store[1], m_store[2]);
    } else if (m_number_of_entries == 2) {
      set(m_sample, m_store[0], 0.0, m_store[1]);
    } else {
      set(m_sample, 0.0, 0.0, 0.0);
    }
  } else if (m_A == 2 && m_B == 0) {
    set(m_sample, 1.0, 0.0, 0.0);
  } else if (m_A == 1 && m_B == 1) {
    set(m_sample, 0.0, 1.0, 0.0);
  } else if (m_A == 0 && m_B == 2) {
    set(m_sample, 0.0, 0.0, 1.0);
  } else if (m_A == 1 && m_B == 0) {
    // haploid call: coded as the homozygote of the allele carried.
    set(m_sample, 1.0, 0.0, 0.0);
  } else if (m_A == 0 && m_B == 1) {
    set(m_sample, 0.0, 0.0, 1.0);
  } else {
    // Three allele calls have no diploid genotype.
    set(m_sample, 0.0, 0.0, 0.0);
  }
}

// Checks the converted numbers, not the input: a phred value of -10 arrives here as 10. A sum
// below 1 passes on either scale.
void GenotypeSetterBase::check_probabilities() const {
  for (int k = 0; k < 3; ++k) {
    double const p = m_store[k];
    char const* fault = nullptr;
    // NaN has its own test because every ordering comparison with it is false, so the range tests
    // below would let it through.
    if (std::isnan(p)) {
      fault = "is not a number";
    } else if (std::isinf(p)) {
      fault = "is infinite";
    } else if (p < -negative_probability_tolerance) {
      fault = "is negative";
    } else if (p > 1.0 + probability_sum_tolerance) {
      fault = "is above 1";
    }
    if (fault) {
      throw InvalidProbabilityError(std::size_t(m_sample), k,
                                    "the genotype probability " + impl::number_text(p) + " " + fault);
    }
  }
  // Phred-scaled values often come from likelihoods, which need not sum to 1.
  double const sum = m_store[0] + m_store[1] + m_store[2];
  if (m_scale == eIdentity && sum > 1.0 + probability_sum_tolerance) {
    throw InvalidProbabilityError(std::size_t(m_sample), -1,
                                  "the genotype probabilities sum to " + impl::number_text(sum) + ", more than 1");
  }
}

void GenotypeSetterBase::flush_pending_sample() {
  if (m_sample_pending) {
    // Cleared before set(), so that each unfinished sample is sent as zeros once, even when
    // several callers flush in turn.
    m_sample_pending = false;
    set(m_sample, 0.0, 0.0, 0.0);
  }
}

// Needed after the last sample, since no further set_sample() comes to flush it. Calling it again
// does nothing.
void GenotypeSetterBase::finish_variant() {
  flush_pending_sample();
}
}  // namespace vcf
}  // namespace genfile
