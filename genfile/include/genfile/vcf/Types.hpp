// Entry types of VCF INFO and FORMAT fields. A definition in the metadata
// (ID, Number, Type) becomes a genfile::vcf::VCFEntryType that knows how many
// values the field holds for a variant (and, for per-genotype fields, a
// ploidy), splits the field's text into elements, parses each element with a
// scalar genfile::vcf::SimpleType and feeds the values to a
// genfile::vcf::EntriesSetter. GT has a type of its own with a fast parser for
// one-digit allele forms. Readers of other formats reuse these types and the
// setters they feed.
#ifndef GENFILE_VCF_TYPES_HPP
#define GENFILE_VCF_TYPES_HPP

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "genfile/string_utils/slice.hpp"
#include "genfile/values/ValueType.hpp"
#include "genfile/vcf/EntriesSetter.hpp"

namespace genfile {
namespace vcf {
// Key of each metadata line ("fileformat", "INFO", "FORMAT", ...) to the
// fields of that line; equal keys keep the order of their lines.
typedef std::multimap<std::string, std::map<std::string, std::string>> Metadata;

// The largest count of values that a field may declare or that a variant's
// alleles and ploidy may imply. It lies far above any field in use and keeps
// a damaged definition or call from asking for billions of values.
std::uint64_t const max_number_of_values = 100000;

// A scalar value type: parses one element of a field's text and makes
// exactly one value call on the setter.
class SimpleType {
public:
  typedef std::unique_ptr<SimpleType> UniquePtr;

  // type_name is "String", "Integer", "Float", "Probability", "Character" or
  // "Flag"; any other throws genfile::BadArgumentError (function
  // "genfile::vcf::types::SimpleType::create()", arguments
  // "spec = \"<type_name>\""). scale must be "identity" (internal check).
  static UniquePtr create(std::string const& type_name, std::string const& scale);

  SimpleType() {}
  SimpleType(SimpleType const&) = delete;
  SimpleType& operator=(SimpleType const&) = delete;
  virtual ~SimpleType();

  // Parses one element and passes its value on. Throws
  // genfile::BadArgumentError (arguments "value = \"<element>\"") when the
  // element is not a value of the type.
  virtual void parse(string_utils::slice const& value, EntrySetter& setter) const = 0;
  // The type's name as written in the metadata ("Integer", "Probability"...).
  virtual std::string to_string() const = 0;
  // What the values mean as genotype data: eProbability for "Probability",
  // eUnspecifiedValueType for every other type.
  virtual ValueType genotype_value_type() const;
};

// The element's text, as a string.
class StringType : public SimpleType {
public:
  void parse(string_utils::slice const& value, EntrySetter& setter) const override;
  std::string to_string() const override { return "String"; }
};

// A whole base-10 number with an optional sign, as an Integer.
class IntegerType : public SimpleType {
public:
  void parse(string_utils::slice const& value, EntrySetter& setter) const override;
  std::string to_string() const override { return "Integer"; }
};

// A decimal number (or nan, inf), as a double.
class FloatType : public SimpleType {
public:
  void parse(string_utils::slice const& value, EntrySetter& setter) const override;
  std::string to_string() const override { return "Float"; }
};

// A FloatType whose values are genotype probabilities.
class ProbabilityType : public FloatType {
public:
  std::string to_string() const override { return "Probability"; }
  ValueType genotype_value_type() const override { return eProbability; }
};

// Exactly one character, as a one-character string.
class CharacterType : public SimpleType {
public:
  void parse(string_utils::slice const& value, EntrySetter& setter) const override;
  std::string to_string() const override { return "Character"; }
};

// A flag carries no value text, so it has nothing to parse: parse throws
// genfile::BadArgumentError.
class FlagType : public SimpleType {
public:
  void parse(string_utils::slice const& value, EntrySetter& setter) const override;
  std::string to_string() const override { return "Flag"; }
};

// The type of one INFO or FORMAT field.
//
// Every operation that feeds a setter announces the number of values with
// set_number_of_entries(count) and, except when feeding missing values, the
// order and value type with set_order_type(), then makes exactly count value
// calls. Errors are genfile::BadArgumentError; nothing is fed after an error,
// values already fed stay fed.
class VCFEntryType {
public:
  typedef std::unique_ptr<VCFEntryType> UniquePtr;
  // One definition of the metadata: key ("ID", "Number", "Type", ...) to value.
  typedef std::map<std::string, std::string> Spec;

  // The text of a missing element: ".".
  static std::string const m_missing_value;

  // Builds the type of a definition, which must hold "ID", "Number" and
  // "Type". GT, and any field of Type "Genotype", gets a
  // GenotypeCallVCFEntryType (Number "." or "1", Type "String" or
  // "Genotype"); GP a OnePerGenotypeVCFEntryType of probabilities (Type
  // "Float" or "Integer", any Number but "A" and "R"); every other field
  // the list type of its Number: "A", "R", "G", "." or a whole number from
  // 0 to max_number_of_values. Throws genfile::BadArgumentError (function
  // "genfile::vcf::VCFEntryType::create()") for a definition that breaks
  // these rules, and SimpleType::create's error for an unknown Type.
  static UniquePtr create(Spec const& spec);

  // Takes over the simple type (not null).
  explicit VCFEntryType(SimpleType::UniquePtr type);
  VCFEntryType(VCFEntryType const&) = delete;
  VCFEntryType& operator=(VCFEntryType const&) = delete;
  virtual ~VCFEntryType();

  // Lexes the value (the field's text of one sample or variant) and feeds
  // its elements: "." as a missing value, every other element through the
  // simple type. The first form is for types that need the ploidy.
  virtual void parse(string_utils::slice const& value, std::size_t number_of_alleles, std::size_t ploidy,
                     EntriesSetter& setter) const;
  virtual void parse(string_utils::slice const& value, std::size_t number_of_alleles, EntriesSetter& setter) const;
  // Feeds the field's missing value: the smallest count of values the field
  // may hold, each missing; no order type is announced.
  virtual void get_missing_value(std::size_t number_of_alleles, std::size_t ploidy, EntriesSetter& setter) const = 0;
  virtual void get_missing_value(std::size_t number_of_alleles, EntriesSetter& setter) const = 0;
  // Whether the count of values depends on the ploidy (per-genotype fields).
  virtual bool check_if_requires_ploidy() const = 0;
  SimpleType const& get_type() const { return *m_type; }
  // Announces the order and value type of the values.
  virtual void set_types(EntriesSetter& setter) const = 0;
  // The elements of the value, as views into it. Throws
  // genfile::BadArgumentError when their number does not fit the variant.
  virtual std::vector<string_utils::slice> lex(string_utils::slice const& value, std::size_t number_of_alleles,
                                               std::size_t ploidy) const = 0;
  virtual std::vector<string_utils::slice> lex(string_utils::slice const& value,
                                               std::size_t number_of_alleles) const = 0;

protected:
  // Feeds the elements: count, order type, then the values.
  void parse_elts(std::vector<string_utils::slice> const& elts, EntriesSetter& setter) const;

  std::shared_ptr<SimpleType const> const m_type;
};

// A comma-separated list of values whose count depends on the variant.
class ListVCFEntryType : public VCFEntryType {
public:
  // (minimum, maximum) number of values.
  typedef std::pair<std::uint64_t, std::uint64_t> ValueCountRange;

  explicit ListVCFEntryType(SimpleType::UniquePtr type) : VCFEntryType(std::move(type)) {}

  // As VCFEntryType::parse. A lone "." where the field holds other than
  // exactly one value is the field's missing value, as get_missing_value
  // feeds it; any other count outside the range throws
  // genfile::BadArgumentError (function
  // "genfile::vcf::ListVCFEntryType::lex()").
  void parse(string_utils::slice const& value, std::size_t number_of_alleles, std::size_t ploidy,
             EntriesSetter& setter) const override;
  void parse(string_utils::slice const& value, std::size_t number_of_alleles, EntriesSetter& setter) const override;
  void get_missing_value(std::size_t number_of_alleles, std::size_t ploidy, EntriesSetter& setter) const override;
  void get_missing_value(std::size_t number_of_alleles, EntriesSetter& setter) const override;
  // An empty value has no elements; otherwise the value splits at every ","
  // (empty elements kept).
  std::vector<string_utils::slice> lex(string_utils::slice const& value, std::size_t number_of_alleles,
                                       std::size_t ploidy) const override;
  std::vector<string_utils::slice> lex(string_utils::slice const& value, std::size_t number_of_alleles) const override;

  // The number of values for a variant of n alleles (reference included)
  // and the given ploidy; the two-argument form forwards to the other.
  virtual ValueCountRange get_value_count_range(std::size_t number_of_alleles, std::size_t ploidy) const;
  virtual ValueCountRange get_value_count_range(std::size_t number_of_alleles) const = 0;

private:
  void parse_in_range(string_utils::slice const& value, ValueCountRange const& range, EntriesSetter& setter) const;
  std::vector<string_utils::slice> lex_in_range(string_utils::slice const& value, ValueCountRange const& range) const;
  void feed_missing(ValueCountRange const& range, EntriesSetter& setter) const;
};

// Number k: exactly k values, in file order.
class FixedNumberVCFEntryType : public ListVCFEntryType {
public:
  FixedNumberVCFEntryType(std::uint64_t number, SimpleType::UniquePtr type);
  using ListVCFEntryType::get_value_count_range;
  ValueCountRange get_value_count_range(std::size_t number_of_alleles) const override;
  bool check_if_requires_ploidy() const override { return false; }
  void set_types(EntriesSetter& setter) const override;

private:
  std::uint64_t const m_number;
};

// Number ".": any number of values, in file order.
class DynamicNumberVCFEntryType : public ListVCFEntryType {
public:
  explicit DynamicNumberVCFEntryType(SimpleType::UniquePtr type) : ListVCFEntryType(std::move(type)) {}
  using ListVCFEntryType::get_value_count_range;
  ValueCountRange get_value_count_range(std::size_t number_of_alleles) const override;
  bool check_if_requires_ploidy() const override { return false; }
  void set_types(EntriesSetter& setter) const override;
};

// Number "A": one value per alternate allele.
class OnePerAlternateAlleleVCFEntryType : public ListVCFEntryType {
public:
  explicit OnePerAlternateAlleleVCFEntryType(SimpleType::UniquePtr type) : ListVCFEntryType(std::move(type)) {}
  using ListVCFEntryType::get_value_count_range;
  ValueCountRange get_value_count_range(std::size_t number_of_alleles) const override;
  bool check_if_requires_ploidy() const override { return false; }
  void set_types(EntriesSetter& setter) const override;
};

// Number "R": one value per allele, reference allele first.
class OnePerAlleleVCFEntryType : public ListVCFEntryType {
public:
  explicit OnePerAlleleVCFEntryType(SimpleType::UniquePtr type) : ListVCFEntryType(std::move(type)) {}
  using ListVCFEntryType::get_value_count_range;
  ValueCountRange get_value_count_range(std::size_t number_of_alleles) const override;
  bool check_if_requires_ploidy() const override { return false; }
  void set_types(EntriesSetter& setter) const override;
};

// Number "G" (and GP): one value per unordered genotype, whose count
// depends on the ploidy.
class OnePerGenotypeVCFEntryType : public ListVCFEntryType {
public:
  explicit OnePerGenotypeVCFEntryType(SimpleType::UniquePtr type) : ListVCFEntryType(std::move(type)) {}
  // The number of unordered genotypes, C(ploidy + n - 1, n - 1), computed
  // exactly: (0, 0) for ploidy 0, (1, 1) for one allele. Throws
  // genfile::BadArgumentError for zero alleles (arguments
  // "number_of_alleles = 0") and for a count above max_number_of_values.
  ValueCountRange get_value_count_range(std::size_t number_of_alleles, std::size_t ploidy) const override;
  // Needs the ploidy: an internal check fails.
  ValueCountRange get_value_count_range(std::size_t number_of_alleles) const override;
  bool check_if_requires_ploidy() const override { return true; }
  void set_types(EntriesSetter& setter) const override;
};

// The GT field: allele indices separated by "|" (phased) or "/".
class GenotypeCallVCFEntryType : public VCFEntryType {
public:
  GenotypeCallVCFEntryType();

  // Checks that the value holds ploidy alleles, then parses it as below.
  void parse(string_utils::slice const& value, std::size_t number_of_alleles, std::size_t ploidy,
             EntriesSetter& setter) const override;
  // Feeds the alleles as allele indices (eAlleleIndex), "." as a missing
  // value. A value of single digits below the number of alleles and "."
  // separated by "|" or "/" is taken on a fast path: count first, then
  // ePerOrderedHaplotype when its first separator is "|", else
  // ePerUnorderedHaplotype. Any other value announces the order type first
  // (ordered when it holds a "|" anywhere) and then the count, and each
  // allele must be an integer from 0 to number_of_alleles - 1. An empty
  // value gives zero alleles. Throws genfile::BadArgumentError.
  void parse(string_utils::slice const& value, std::size_t number_of_alleles, EntriesSetter& setter) const override;
  // ploidy missing values.
  void get_missing_value(std::size_t number_of_alleles, std::size_t ploidy, EntriesSetter& setter) const override;
  // What "." gives: one missing allele.
  void get_missing_value(std::size_t number_of_alleles, EntriesSetter& setter) const override;
  bool check_if_requires_ploidy() const override { return false; }
  // GT values announce their own order type: an internal check fails.
  void set_types(EntriesSetter& setter) const override;
  // The value split at every "|" and "/" (none for an empty value); the
  // first form requires exactly ploidy elements.
  std::vector<string_utils::slice> lex(string_utils::slice const& value, std::size_t number_of_alleles,
                                       std::size_t ploidy) const override;
  std::vector<string_utils::slice> lex(string_utils::slice const& value, std::size_t number_of_alleles) const override;
};

// ID to the owned type of every field defined under one metadata key.
typedef std::map<std::string, VCFEntryType::UniquePtr> EntryTypes;

// The types of every definition under key ("INFO" or "FORMAT") in the
// metadata. Throws genfile::BadArgumentError (function
// "genfile::vcf::get_specs()") for a definition without ID,
// genfile::DuplicateKeyError for an ID defined twice, and the errors of
// VCFEntryType::create.
std::unique_ptr<EntryTypes> get_entry_types(Metadata const& metadata, std::string const& key);

namespace impl {
// The count of a definition's Number when it is a whole number of plain
// decimal digits from 0 to max_number_of_values; false otherwise (a sign,
// a blank, anything but digits, or an absurd count).
bool parse_number_of_values(std::string const& text, std::uint64_t* result);

// Whether a GT value has the form that GenotypeCallVCFEntryType::parse
// takes on its fast path: an odd length, with single-digit alleles below
// number_of_alleles or "." at even positions and "|" or "/" at odd ones.
// Such a value holds (size + 1) / 2 alleles, is phased when its first
// separator is "|", and each "." is a missing allele. Inline, as readers
// ask it of every sample.
inline bool has_fast_gt_form(string_utils::slice const& value, std::size_t number_of_alleles) {
  char const* const data = value.begin();
  std::size_t const size = value.size();
  // Only digits count as alleles, so that no other character is read as an
  // index above 9.
  auto const accepted = [number_of_alleles](char c) {
    return c == '.' || (c >= '0' && c <= '9' && std::size_t(c - '0') < number_of_alleles);
  };
  auto const separator = [](char c) { return c == '|' || c == '/'; };
  if (size == 3) {
    return accepted(data[0]) && separator(data[1]) && accepted(data[2]);
  }
  bool fast = (size % 2 == 1);
  for (std::size_t i = 0; fast && i < size; ++i) {
    fast = (i % 2 == 0) ? accepted(data[i]) : separator(data[i]);
  }
  return fast;
}

// Passes allele indices on to another setter after checking that each lies
// from 0 to the largest allowed index; accepts only allele-index layouts,
// missing values and Integers.
class CheckedGTSetter : public EntriesSetter {
public:
  CheckedGTSetter(EntriesSetter& setter, std::int64_t max_allele_index);
  void set_number_of_entries(std::size_t n) override;
  void set_order_type(OrderType const order_type, ValueType const value_type) override;
  void operator()(MissingValue const value) override;
  // Throws genfile::BadArgumentError (function
  // "genfile::vcf::impl::CheckedGTSetter::operator()") for an index out of range.
  void operator()(Integer const value) override;
  using EntriesSetter::operator();

private:
  EntriesSetter& m_setter;
  std::int64_t const m_max_allele_index;
};
}  // namespace impl
}  // namespace vcf
}  // namespace genfile

#endif
