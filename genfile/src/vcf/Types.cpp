/*
 * Turns the text of one VCF field into typed values, which reach the caller through calls on a
 * setter. get_entry_types() builds a table from ID to entry type out of the metadata; the entry
 * type settles how many values are due and what they belong to, and its SimpleType converts one
 * element at a time. List fields are split at commas and counted before the setter hears of them,
 * while GT is split at "|" and "/" and has a parser of its own. An element that cannot be
 * converted throws BadArgumentError after earlier ones were delivered, so what a setter holds
 * counts only once parse() has returned.
 */
#include "genfile/vcf/Types.hpp"
#include <algorithm>
#include <limits>
#include <string>
#include "check.hpp"
#include "genfile/Error.hpp"
#include "genfile/string_utils/conversion.hpp"

namespace genfile {
namespace vcf {
namespace impl {
namespace {
using string_utils::slice;

std::string quoted_value(slice const& value) {
  return "value = \"" + std::string(value) + "\"";
}

// Number of elements of a list value: none for an empty value, otherwise
// one more than its commas.
std::uint64_t count_elements(slice const& value) {
  // This must agree with for_each_element(), because the setter is told the count before the
  // elements come: "1,,2" gives 3 in both, the middle one empty.
  return value.empty() ? 0 : 1 + std::uint64_t(std::count(value.begin(), value.end(), ','));
}

// Calls emit(element) for every element of value between separators.
template <typename IsSeparator, typename Emit>
void for_each_element(slice const& value, IsSeparator is_separator, Emit emit) {
  // Without this return the last emit() would hand out one empty element for an empty value, where
  // count_elements() says 0.
  if (value.empty()) {
    return;
  }
  char const* const data = value.begin();
  std::size_t const size = value.size();
  std::size_t start = 0;
  for (std::size_t i = 0; i < size; ++i) {
    if (is_separator(data[i])) {
      emit(slice(value, start, i));
      start = i + 1;
    }
  }
  // The last element has no separator after it. For "0/1" the loop emits "0" and leaves start at
  // 2, and this call emits "1"; a separator at the very end gives an empty last element.
  emit(slice(value, start, size));
}

struct IsComma {
  bool operator()(char c) const { return c == ','; }
};

struct IsGTSeparator {
  bool operator()(char c) const { return c == '|' || c == '/'; }
};

bool is_missing(slice const& element) {
  return element.size() == 1 && *element.begin() == '.';
}

// Feeds one element: "." as a missing value, anything else through the type.
void feed_element(slice const& element, SimpleType const& type, EntrySetter& setter) {
  if (is_missing(element)) {
    setter(MissingValue());
  } else {
    type.parse(element, setter);
  }
}

// Words the range by its bounds: 3 and 3 give "expected 3 values", 1 and 3 give "at least 1 and at
// most 3". The largest 64-bit number as maximum means no upper limit and is left out of the
// message.
[[noreturn]] void fail_count(char const* function, slice const& value, std::uint64_t count, std::uint64_t minimum,
                             std::uint64_t maximum) {
  std::string expected = std::to_string(minimum);
  if (maximum != minimum) {
    expected = "at least " + expected;
    if (maximum != std::numeric_limits<std::uint64_t>::max()) {
      expected += " and at most " + std::to_string(maximum);
    }
  }
  throw BadArgumentError(function, quoted_value(value),
                         "expected " + expected + " values, found " + std::to_string(count));
}

// The caller must have made sure that the key is there, as create() does before its first call.
// The result refers into spec and lives no longer than it.
std::string const& required(VCFEntryType::Spec const& spec, std::string const& key) {
  VCFEntryType::Spec::const_iterator const where = spec.find(key);
  GENFILE_CHECK(where != spec.end());
  return where->second;
}
}  // namespace
}  // namespace impl

// Simple types

SimpleType::~SimpleType() {}

// The entry types' set_types() methods pass this on to the setter; a type without an answer of its
// own leaves the kind of value open.
ValueType SimpleType::genotype_value_type() const {
  return eUnspecifiedValueType;
}

SimpleType::UniquePtr SimpleType::create(std::string const& type_name, std::string const& scale) {
  GENFILE_CHECK(scale == "identity");
  if (type_name == "String") {
    return UniquePtr(new StringType());
  } else if (type_name == "Integer") {
    return UniquePtr(new IntegerType());
  } else if (type_name == "Float") {
    return UniquePtr(new FloatType());
  } else if (type_name == "Probability") {
    return UniquePtr(new ProbabilityType());
  } else if (type_name == "Character") {
    return UniquePtr(new CharacterType());
  } else if (type_name == "Flag") {
    return UniquePtr(new FlagType());
  }
  throw BadArgumentError("genfile::vcf::types::SimpleType::create()", "spec = \"" + type_name + "\"", "");
}

void StringType::parse(string_utils::slice const& value, EntrySetter& setter) const {
  std::string text(value);
  setter(text);
}

void IntegerType::parse(string_utils::slice const& value, EntrySetter& setter) const {
  EntrySetter::Integer result = 0;
  try {
    result = string_utils::to_repr<long>(value);
  } catch (string_utils::StringConversionError const&) {
    throw BadArgumentError("genfile::vcf::IntegerType::parse()", impl::quoted_value(value), "");
  }
  // The setter is called outside the try block, so an error that it throws itself is not reworded
  // as a bad value.
  setter(result);
}

void FloatType::parse(string_utils::slice const& value, EntrySetter& setter) const {
  double result = 0;
  try {
    result = string_utils::strtod(value);
  } catch (string_utils::StringConversionError const&) {
    throw BadArgumentError("genfile::vcf::FloatType::parse()", impl::quoted_value(value), "");
  }
  setter(result);
}

void CharacterType::parse(string_utils::slice const& value, EntrySetter& setter) const {
  // The size is in bytes, so an empty value is refused, and so is a single character that takes
  // several bytes in UTF-8.
  if (value.size() != 1) {
    throw BadArgumentError("genfile::vcf::CharacterType::parse()", impl::quoted_value(value), "");
  }
  std::string text(value);
  setter(text);
}

void FlagType::parse(string_utils::slice const& value, EntrySetter&) const {
  // Only metadata handed in by a caller can give a per-sample field this
  // type; the file's own metadata refuses it.
  throw BadArgumentError("genfile::vcf::FlagType::parse()", impl::quoted_value(value), "a Flag field has no value");
}

// Entry types

std::string const VCFEntryType::m_missing_value = ".";

VCFEntryType::VCFEntryType(SimpleType::UniquePtr type) : m_type(std::move(type)) {
  GENFILE_CHECK(m_type);
}

VCFEntryType::~VCFEntryType() {}

void VCFEntryType::parse(string_utils::slice const& value, std::size_t number_of_alleles, std::size_t ploidy,
                         EntriesSetter& setter) const {
  // lex() runs to its end before parse_elts() touches the setter, so a wrong number of values
  // throws with nothing delivered.
  parse_elts(lex(value, number_of_alleles, ploidy), setter);
}

void VCFEntryType::parse(string_utils::slice const& value, std::size_t number_of_alleles, EntriesSetter& setter) const {
  parse_elts(lex(value, number_of_alleles), setter);
}

void VCFEntryType::parse_elts(std::vector<string_utils::slice> const& elts, EntriesSetter& setter) const {
  // The number of entries goes first, then the order type, then the values, so that a setter can
  // make room before the first value arrives.
  setter.set_number_of_entries(elts.size());
  set_types(setter);
  for (string_utils::slice const& element : elts) {
    impl::feed_element(element, *m_type, setter);
  }
}

VCFEntryType::UniquePtr VCFEntryType::create(Spec const& spec) {
  char const* const function = "genfile::vcf::VCFEntryType::create()";
  if (spec.count("ID") == 0 || spec.count("Number") == 0 || spec.count("Type") == 0) {
    throw BadArgumentError(function, "spec", "a definition needs an ID, a Number and a Type");
  }
  std::string const& id = impl::required(spec, "ID");
  std::string const& number = impl::required(spec, "Number");
  std::string const& type = impl::required(spec, "Type");
  // Either the ID or the Type is enough to make a genotype field, and this is settled before
  // SimpleType::create(), which knows no type called "Genotype".
  if (id == "GT" || type == "Genotype") {
    if (number != "." && number != "1") {
      throw BadArgumentError(function, "Number=" + number,
                             "\"Number\" of GT field must be encoded as . or 1 in metadata.");
    }
    if (type != "String" && type != "Genotype") {
      throw BadArgumentError(function, "spec",
                             "\"Type\" of the genotype field " + id + " must be String or Genotype, not " + type);
    }
    return UniquePtr(new GenotypeCallVCFEntryType());
  }
  if (id == "GP") {
    if (number == "A" || number == "R") {
      throw BadArgumentError(function, "Number=" + number,
                             "\"Number\" of GP field must be encoded as ., G, or a number in metadata (ideally G).");
    }
    if (type != "Float" && type != "Integer") {
      throw BadArgumentError(function, "spec", "\"Type\" of GP field must be Float or Integer, not " + type);
    }
    // Number is not kept for GP: the count comes from the alleles and the ploidy at each parse.
    // Even with Number=3, a sample of ploidy 2 at a variant with 3 alleles needs 6 values.
    return UniquePtr(new OnePerGenotypeVCFEntryType(SimpleType::create("Probability", "identity")));
  }
  SimpleType::UniquePtr simple_type = SimpleType::create(type, "identity");
  if (number == "A") {
    return UniquePtr(new OnePerAlternateAlleleVCFEntryType(std::move(simple_type)));
  } else if (number == "R") {
    return UniquePtr(new OnePerAlleleVCFEntryType(std::move(simple_type)));
  } else if (number == "G") {
    return UniquePtr(new OnePerGenotypeVCFEntryType(std::move(simple_type)));
  } else if (number == ".") {
    return UniquePtr(new DynamicNumberVCFEntryType(std::move(simple_type)));
  }
  // Number=0 passes here and gives a field that takes an empty value or a lone ".", both of which
  // deliver no entries.
  std::uint64_t count = 0;
  if (!impl::parse_number_of_values(number, &count)) {
    throw BadArgumentError(
        function, "Number=" + number,
        "\"Number\" must be A, R, G, . or a whole number from 0 to " + std::to_string(max_number_of_values) + ".");
  }
  return UniquePtr(new FixedNumberVCFEntryType(count, std::move(simple_type)));
}

// List types

void ListVCFEntryType::parse(string_utils::slice const& value, std::size_t number_of_alleles, std::size_t ploidy,
                             EntriesSetter& setter) const {
  parse_in_range(value, get_value_count_range(number_of_alleles, ploidy), setter);
}

void ListVCFEntryType::parse(string_utils::slice const& value, std::size_t number_of_alleles,
                             EntriesSetter& setter) const {
  parse_in_range(value, get_value_count_range(number_of_alleles), setter);
}

// Does the work of lex() and parse_elts() without building a vector, by walking the text twice:
// once to count the commas, once to feed the elements. The count is checked before the first call
// on the setter.
void ListVCFEntryType::parse_in_range(string_utils::slice const& value, ValueCountRange const& range,
                                      EntriesSetter& setter) const {
  std::uint64_t const count = impl::count_elements(value);
  if (count < range.first || count > range.second) {
    // A lone "." stands for the whole field being missing, as writers put
    // it for a sample that has no values of a multi-valued field.
    if (impl::is_missing(value)) {
      // With Number=3, "." counts as 1 value, falls outside the range and becomes three missing
      // values. Where 1 is within the range, "." takes the ordinary way below and gives one
      // missing value.
      feed_missing(range, setter);
      return;
    }
    impl::fail_count("genfile::vcf::ListVCFEntryType::lex()", value, count, range.first, range.second);
  }
  setter.set_number_of_entries(count);
  set_types(setter);
  SimpleType const& type = *m_type;
  impl::for_each_element(value, impl::IsComma(), [&type, &setter](string_utils::slice const& element) {
    impl::feed_element(element, type, setter);
  });
}

void ListVCFEntryType::get_missing_value(std::size_t number_of_alleles, std::size_t ploidy,
                                         EntriesSetter& setter) const {
  feed_missing(get_value_count_range(number_of_alleles, ploidy), setter);
}

void ListVCFEntryType::get_missing_value(std::size_t number_of_alleles, EntriesSetter& setter) const {
  feed_missing(get_value_count_range(number_of_alleles), setter);
}

// Delivers the smallest number of values that the range allows, so a field of open length gets
// none. No order type is announced on this path, and a setter must not count on one when all
// values are missing.
void ListVCFEntryType::feed_missing(ValueCountRange const& range, EntriesSetter& setter) const {
  setter.set_number_of_entries(range.first);
  for (std::uint64_t i = 0; i < range.first; ++i) {
    setter(MissingValue());
  }
}

std::vector<string_utils::slice> ListVCFEntryType::lex(string_utils::slice const& value, std::size_t number_of_alleles,
                                                       std::size_t ploidy) const {
  return lex_in_range(value, get_value_count_range(number_of_alleles, ploidy));
}

std::vector<string_utils::slice> ListVCFEntryType::lex(string_utils::slice const& value,
                                                       std::size_t number_of_alleles) const {
  return lex_in_range(value, get_value_count_range(number_of_alleles));
}

// Applies the same range as parse_in_range() but does not widen a lone ".": the result holds just
// the elements found in the text, so "." fails where 3 values are due.
std::vector<string_utils::slice> ListVCFEntryType::lex_in_range(string_utils::slice const& value,
                                                                ValueCountRange const& range) const {
  std::uint64_t const count = impl::count_elements(value);
  if (count < range.first || count > range.second) {
    impl::fail_count("genfile::vcf::ListVCFEntryType::lex()", value, count, range.first, range.second);
  }
  std::vector<string_utils::slice> result;
  // The count is at most one more than the length of the text, so this stays modest even when the
  // range has no upper limit.
  result.reserve(count);
  impl::for_each_element(value, impl::IsComma(),
                         [&result](string_utils::slice const& element) { result.push_back(element); });
  return result;
}

// By default the ploidy makes no difference. OnePerGenotypeVCFEntryType overrides this form, since
// its count depends on both numbers.
ListVCFEntryType::ValueCountRange ListVCFEntryType::get_value_count_range(std::size_t number_of_alleles,
                                                                          std::size_t) const {
  return get_value_count_range(number_of_alleles);
}

FixedNumberVCFEntryType::FixedNumberVCFEntryType(std::uint64_t number, SimpleType::UniquePtr type)
    : ListVCFEntryType(std::move(type)), m_number(number) {}

ListVCFEntryType::ValueCountRange FixedNumberVCFEntryType::get_value_count_range(std::size_t) const {
  return ValueCountRange(m_number, m_number);
}

void FixedNumberVCFEntryType::set_types(EntriesSetter& setter) const {
  setter.set_order_type(eOrderedList, m_type->genotype_value_type());
}

ListVCFEntryType::ValueCountRange DynamicNumberVCFEntryType::get_value_count_range(std::size_t) const {
  // With no upper limit parse_in_range() never refuses a count, and the lower bound of 0 makes a
  // missing field one without entries.
  return ValueCountRange(0, std::numeric_limits<std::uint64_t>::max());
}

void DynamicNumberVCFEntryType::set_types(EntriesSetter& setter) const {
  setter.set_order_type(eOrderedList, m_type->genotype_value_type());
}

ListVCFEntryType::ValueCountRange OnePerAlternateAlleleVCFEntryType::get_value_count_range(
    std::size_t number_of_alleles) const {
  // The reference allele has no value, so 3 alleles need 2 values. With 0 alleles the unsigned
  // subtraction below would wrap round to a huge count.
  GENFILE_CHECK(number_of_alleles > 0);
  return ValueCountRange(number_of_alleles - 1, number_of_alleles - 1);
}

void OnePerAlternateAlleleVCFEntryType::set_types(EntriesSetter& setter) const {
  setter.set_order_type(eOrderedList, m_type->genotype_value_type());
}

ListVCFEntryType::ValueCountRange OnePerAlleleVCFEntryType::get_value_count_range(std::size_t number_of_alleles) const {
  // The reference allele is counted too: 3 alleles need 3 values.
  return ValueCountRange(number_of_alleles, number_of_alleles);
}

void OnePerAlleleVCFEntryType::set_types(EntriesSetter& setter) const {
  setter.set_order_type(ePerAllele, m_type->genotype_value_type());
}

ListVCFEntryType::ValueCountRange OnePerGenotypeVCFEntryType::get_value_count_range(std::size_t number_of_alleles,
                                                                                    std::size_t ploidy) const {
  char const* const function = "genfile::vcf::OnePerGenotypeVCFEntryType::get_value_count_range()";
  // A sample of ploidy 0 has no genotypes, whatever the number of alleles, so this comes before
  // the test for 0 alleles.
  if (ploidy == 0) {
    return ValueCountRange(0, 0);
  }
  if (number_of_alleles == 0) {
    throw BadArgumentError(function, "number_of_alleles = 0", "");
  }
  // C(ploidy + n - 1, n - 1) as the running product C(ploidy + i, i) =
  // C(ploidy + i - 1, i - 1) * (ploidy + i) / i, each step exact.
  std::uint64_t count = 1;
  // For ploidy 2 and 3 alleles the count goes from 1 to 1 * 3 / 1 = 3 and then to 3 * 4 / 2 = 6.
  // For ploidy 1 it ends equal to the number of alleles.
  for (std::uint64_t i = 1; i < number_of_alleles; ++i) {
    std::uint64_t product = 0;
    // The overflow test must come first, as the quotient means nothing once the product has
    // wrapped. The limit applies to the quotient, the real count, and not to the product, which
    // may be larger. It also ends the loop early for a huge number of alleles, because the count
    // grows at each step.
    if (__builtin_mul_overflow(count, std::uint64_t(ploidy) + i, &product) || product / i > max_number_of_values) {
      throw BadArgumentError(
          function, "number_of_alleles = " + std::to_string(number_of_alleles) + ", ploidy = " + std::to_string(ploidy),
          "more than " + std::to_string(max_number_of_values) + " genotypes");
    }
    count = product / i;
  }
  return ValueCountRange(count, count);
}

// The forms of parse(), lex() and get_missing_value() without a ploidy lead here, so callers must
// use those with a ploidy for this type.
ListVCFEntryType::ValueCountRange OnePerGenotypeVCFEntryType::get_value_count_range(std::size_t) const {
  // The count of genotypes cannot be known without the ploidy.
  GENFILE_CHECK(false);
}

void OnePerGenotypeVCFEntryType::set_types(EntriesSetter& setter) const {
  setter.set_order_type(ePerUnorderedGenotype, m_type->genotype_value_type());
}

// GT

GenotypeCallVCFEntryType::GenotypeCallVCFEntryType() : VCFEntryType(SimpleType::create("Integer", "identity")) {}

void GenotypeCallVCFEntryType::parse(string_utils::slice const& value, std::size_t number_of_alleles,
                                     std::size_t ploidy, EntriesSetter& setter) const {
  // Called only for its check, the result being dropped: "0/1" with ploidy 1 throws here, before
  // the setter has been called.
  lex(value, number_of_alleles, ploidy);
  parse(value, number_of_alleles, setter);
}

void GenotypeCallVCFEntryType::parse(string_utils::slice const& value, std::size_t number_of_alleles,
                                     EntriesSetter& setter) const {
  // Without alleles no index can be valid, and even "." is refused; only an empty value goes on,
  // and it gives no entries.
  if (number_of_alleles == 0 && !value.empty()) {
    throw BadArgumentError("genfile::vcf::GenotypeCallVCFEntryType::parse()", impl::quoted_value(value), "");
  }
  char const* const data = value.begin();
  std::size_t const size = value.size();
  if (impl::has_fast_gt_form(value, number_of_alleles)) {
    // In this form each call is one character and calls stand at even positions, so "0|1" has (3 +
    // 1) / 2 = 2 entries and "1" has (1 + 1) / 2 = 1. The loop below does not check the indices
    // against the number of alleles; that rests on has_fast_gt_form(), which is given the number.
    setter.set_number_of_entries((size + 1) / 2);
    setter.set_order_type((size > 1 && data[1] == '|') ? ePerOrderedHaplotype : ePerUnorderedHaplotype, eAlleleIndex);
    for (std::size_t i = 0; i < size; i += 2) {
      if (data[i] == '.') {
        setter(MissingValue());
      } else {
        setter(EntrySetter::Integer(data[i] - '0'));
      }
    }
    return;
  }
  // One "|" anywhere makes the whole call phased, so "0/1|2" counts as ordered. On this path the
  // order type goes out before the number of entries, the reverse of the path above, so a setter
  // must take them in either order.
  bool const phased = (value.find('|') != std::string::npos);
  setter.set_order_type(phased ? ePerOrderedHaplotype : ePerUnorderedHaplotype, eAlleleIndex);
  std::vector<string_utils::slice> const elts = lex(value, number_of_alleles);
  setter.set_number_of_entries(elts.size());
  // The cast comes before the subtraction, so that 0 alleles give -1 and not a huge unsigned
  // number. With 2 alleles the bound is 1: indices 0 and 1 pass, and 2 is refused.
  impl::CheckedGTSetter checked(setter, std::int64_t(number_of_alleles) - 1);
  for (string_utils::slice const& element : elts) {
    impl::feed_element(element, *m_type, checked);
  }
}

void GenotypeCallVCFEntryType::get_missing_value(std::size_t, std::size_t ploidy, EntriesSetter& setter) const {
  setter.set_number_of_entries(ploidy);
  for (std::size_t i = 0; i < ploidy; ++i) {
    setter(MissingValue());
  }
}

void GenotypeCallVCFEntryType::get_missing_value(std::size_t, EntriesSetter& setter) const {
  // Without a ploidy the field counts as one missing call, the same number of entries that parse()
  // gives for ".".
  setter.set_number_of_entries(1);
  setter(MissingValue());
}

void GenotypeCallVCFEntryType::set_types(EntriesSetter&) const {
  // The order type of GT depends on the separators in the text, which this method is not given, so
  // parse() announces it itself and must not come through here.
  GENFILE_CHECK(false);
}

std::vector<string_utils::slice> GenotypeCallVCFEntryType::lex(string_utils::slice const& value,
                                                               std::size_t number_of_alleles,
                                                               std::size_t ploidy) const {
  std::vector<string_utils::slice> result = lex(value, number_of_alleles);
  // The number of calls must equal the ploidy exactly; a lone "." is one call and so fails for a
  // sample of ploidy 2.
  if (result.size() != ploidy) {
    impl::fail_count("genfile::vcf::GenotypeCallVCFEntryType::lex()", value, result.size(), ploidy, ploidy);
  }
  return result;
}

// The number of alleles is not used: this only cuts the text, and the indices are checked later,
// in CheckedGTSetter.
std::vector<string_utils::slice> GenotypeCallVCFEntryType::lex(string_utils::slice const& value, std::size_t) const {
  std::vector<string_utils::slice> result;
  impl::for_each_element(value, impl::IsGTSeparator(),
                         [&result](string_utils::slice const& element) { result.push_back(element); });
  return result;
}

// The table of a metadata key

std::unique_ptr<EntryTypes> get_entry_types(Metadata const& metadata, std::string const& key) {
  std::unique_ptr<EntryTypes> result(new EntryTypes());
  // A key can have many lines, one for each field defined. If it has none, the range is empty and
  // so is the table returned.
  auto const range = metadata.equal_range(key);
  for (auto where = range.first; where != range.second; ++where) {
    VCFEntryType::Spec const& spec = where->second;
    VCFEntryType::Spec::const_iterator const id = spec.find("ID");
    if (id == spec.end()) {
      throw BadArgumentError("genfile::vcf::get_specs()", "metadata", "");
    }
    VCFEntryType::UniquePtr type = VCFEntryType::create(spec);
    // insert() leaves the first definition in place and reports false for a second one with the
    // same ID, which is an error here. The table built so far is freed with the unique_ptr as the
    // exception leaves.
    if (!result->insert(std::make_pair(id->second, std::move(type))).second) {
      throw DuplicateKeyError("result of genfile::vcf::get_entry_types", key + " field with ID=\"" + id->second + "\"");
    }
  }
  return result;
}

namespace impl {
// Writes *result only on success, so a caller's variable keeps its old value when false comes
// back. Leading zeros are allowed, as in "007" for 7, but signs and spaces are not.
bool parse_number_of_values(std::string const& text, std::uint64_t* result) {
  if (text.empty() || text.size() > 20) {
    return false;
  }
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') {
      return false;
    }
    value = value * 10 + std::uint64_t(c - '0');
    // Testing after each digit keeps the next multiplication small. This holds as long as ten
    // times max_number_of_values plus 9 fits in 64 bits, which a change of that limit must
    // respect.
    if (value > max_number_of_values) {
      return false;
    }
  }
  *result = value;
  return true;
}

// Stands between the parser and the caller's setter for the length of one parse, and passes calls
// on unchanged except for allele indices out of range. The caller's setter must outlive it.
CheckedGTSetter::CheckedGTSetter(EntriesSetter& setter, std::int64_t max_allele_index)
    : m_setter(setter), m_max_allele_index(max_allele_index) {}

void CheckedGTSetter::set_number_of_entries(std::size_t n) {
  m_setter.set_number_of_entries(n);
}

void CheckedGTSetter::set_order_type(OrderType const order_type, ValueType const value_type) {
  // Only the order types of single allele calls make sense here, since the bound is on an allele
  // index and not on a genotype.
  GENFILE_CHECK(order_type == ePerOrderedHaplotype || order_type == ePerUnorderedHaplotype);
  m_setter.set_order_type(order_type, value_type);
}

void CheckedGTSetter::operator()(MissingValue const value) {
  m_setter(value);
}

void CheckedGTSetter::operator()(Integer const value) {
  // Negative numbers are tested as well because IntegerType converts any integer. The test is made
  // call by call: with 2 alleles, "0/5" has already delivered 0 when 5 throws.
  if (value < 0 || value > m_max_allele_index) {
    throw BadArgumentError("genfile::vcf::impl::CheckedGTSetter::operator()",
                           "value = \"" + std::to_string(value) + "\"", "");
  }
  m_setter(value);
}
}  // namespace impl
}  // namespace vcf
}  // namespace genfile
