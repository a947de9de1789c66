#include "genfile/vcf/CallReader.hpp"
#include <algorithm>
#include <cstring>
#include <numeric>
#include <set>
#include <string>
#include "check.hpp"
#include "genfile/Error.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "genfile/vcf/GenotypeSetter.hpp"

namespace genfile {
namespace vcf {
namespace impl {
namespace {
char const* const data_source = "(data)";

[[noreturn]] void fail_sample(std::size_t sample, std::string const& message) {
  throw MalformedInputError(data_source, message, 0, int(sample));
}

[[noreturn]] void fail_line(std::string const& message) {
  throw MalformedInputError(data_source, message, 0, -1);
}

// Runs feed(), which delivers sample i's values of field, turning a value
// that does not parse, or that the setter refuses, into an error naming
// the sample (in strict mode). A setter that cannot take the field at all
// concerns no one sample: its error passes on as it is.
template <typename Feed>
void guard_sample(bool strict, std::size_t i, std::string const& field, Feed feed) {
  try {
    feed();
  } catch (NotGenotypesError const&) {
    throw;
  } catch (BadArgumentError const& e) {
    if (!strict) {
      throw;
    }
    fail_sample(i, "field \"" + field + "\": " + e.format_message());
  } catch (string_utils::StringConversionError const&) {
    if (!strict) {
      throw;
    }
    fail_sample(i, "field \"" + field + "\": a value is not a number");
  }
}

// What a character of a plain GT value stands for: the copies of allele 1
// that "0" and "1" carry, 4 for "." so that a genotype with a missing
// allele sums to 4 or more, and 16 for any other character.
struct PlainAlleles {
  unsigned char code[256];
  constexpr PlainAlleles() : code() {
    for (unsigned char& c : code) {
      c = 16;
    }
    code['0'] = 0;
    code['1'] = 1;
    code['.'] = 4;
  }
};
constexpr PlainAlleles plain_alleles;
int const missing_plain_allele = 4;

// The row (AA, AB, BB) of a plain GT value by the sum of its two allele
// codes (a haploid call counted twice, as its homozygote): a genotype up to
// 2, or missing.
double const plain_genotype_rows[9][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0},
                                          {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};

// The row (AA, AB, BB) that the genotype setter stores for a sample of one
// or two allele calls (-1 missing) of 0 and 1: the genotype, a haploid call
// as the homozygote of its allele, nothing where a call is missing. Returns
// false for any other sample, which needs the setter's own checks.
bool plain_call_row(std::int64_t const* call, std::uint64_t ploidy, double* row) {
  if ((ploidy != 1 && ploidy != 2) || call[0] > 1 || call[ploidy - 1] > 1) {
    return false;
  }
  auto code = [](std::int64_t allele) { return allele < 0 ? missing_plain_allele : int(allele); };
  double const* const plain = plain_genotype_rows[code(call[0]) + code(call[ploidy - 1])];
  std::copy(plain, plain + 3, row);
  return true;
}

// The three probabilities of a value "p,q,r" of plain decimals (as
// string_utils::strtod reads them) that pass the genotype setter's checks,
// which then stores them as they stand. Returns false for any other value,
// which needs the value type's parsing and the setter's checks.
bool plain_probability_row(string_utils::slice const& value, double* row) {
  char const* p = value.begin();
  char const* const end = value.end();
  for (int k = 0; k < 3; ++k) {
    // Calls written as probabilities are single digits, taken here.
    if (p < end && (*p == '0' || *p == '1') && (p + 1 == end || p[1] == ',')) {
      row[k] = double(*p++ - '0');
    } else {
      p = string_utils::parse_plain_decimal(p, end, &row[k]);
    }
    if (!p || (k < 2 && (p == end || *p++ != ','))) {
      return false;
    }
  }
  return p == end && GenotypeSetterBase::passes_probability_checks(row[0], row[1], row[2]);
}
}  // namespace

std::vector<std::string> parse_format(std::string const& format) {
  std::vector<std::string> result = string_utils::split(format, ":");
  std::set<std::string> seen;
  for (std::size_t i = 0; i < result.size(); ++i) {
    if (!seen.insert(result[i]).second || (result[i] == "GT" && i > 0)) {
      throw BadArgumentError("genfile::vcf::impl::parse_format()", "format = \"" + format + "\"", "");
    }
  }
  return result;
}

std::vector<VCFEntryType const*> get_entries_by_position(std::vector<std::string> const& format_elts,
                                                         EntryTypes const& entry_types) {
  std::vector<VCFEntryType const*> result;
  result.reserve(format_elts.size());
  for (std::string const& name : format_elts) {
    EntryTypes::const_iterator const where = entry_types.find(name);
    if (where == entry_types.end()) {
      throw BadArgumentError("genfile::vcf::impl::get_entries_in_format()", "format_elts",
                             "FORMAT field \"" + name + "\" is not defined in the metadata");
    }
    result.push_back(where->second.get());
  }
  return result;
}

CallReaderGenotypeSetter::CallReaderGenotypeSetter(std::vector<std::int64_t>& entries,
                                                   std::vector<std::uint64_t>& ploidies)
    : m_entries(entries), m_ploidies(ploidies), m_sample(0), m_order_type(ePerUnorderedHaplotype) {}

bool CallReaderGenotypeSetter::set_sample(std::size_t i) {
  GENFILE_CHECK(i < m_ploidies.size());
  m_sample = i;
  m_order_type = ePerUnorderedHaplotype;
  return true;
}

void CallReaderGenotypeSetter::set_number_of_entries(std::size_t n) {
  m_ploidies[m_sample] = n;
}

void CallReaderGenotypeSetter::set_order_type(OrderType const order_type, ValueType const value_type) {
  char const* const function = "genfile::vcf::impl::CallReaderGenotypeSetter::set_order_type()";
  if (order_type != ePerOrderedHaplotype && order_type != ePerUnorderedHaplotype) {
    throw BadArgumentError(function, "order_type",
                           "Expected order_type = ePerOrderedHaplotype or ePerUnorderedHaplotype for genotype field.");
  }
  if (value_type != eAlleleIndex) {
    throw BadArgumentError(function, "value_type", "Expected value_type = eAlleleIndex for genotype field.");
  }
  m_order_type = order_type;
}

void CallReaderGenotypeSetter::operator()(MissingValue const) {
  m_entries.push_back(-1);
}

void CallReaderGenotypeSetter::operator()(Integer const value) {
  m_entries.push_back(value);
}
}  // namespace impl

CallReader::CallReader(std::size_t number_of_samples, std::size_t number_of_alleles, std::string const& format,
                       std::string data, EntryTypes const& entry_types)
    : m_number_of_samples(number_of_samples),
      m_number_of_alleles(number_of_alleles),
      m_format_elts(impl::parse_format(format)),
      m_owned_data(std::move(data)),
      m_data(m_owned_data),
      m_entry_types(entry_types),
      m_entries_by_position(impl::get_entries_by_position(m_format_elts, entry_types)),
      m_owned_workspace(new Workspace()),
      m_workspace(*m_owned_workspace),
      m_strict_mode(true),
      m_split(false),
      m_genotypes_loaded(false),
      m_entries_without_field(0) {
  check_counts();
}

CallReader::CallReader(std::size_t number_of_samples, std::size_t number_of_alleles, std::string const& format,
                       string_utils::slice const& data, EntryTypes const& entry_types, Workspace& workspace)
    : m_number_of_samples(number_of_samples),
      m_number_of_alleles(number_of_alleles),
      m_format_elts(impl::parse_format(format)),
      m_data(data),
      m_entry_types(entry_types),
      m_entries_by_position(impl::get_entries_by_position(m_format_elts, entry_types)),
      m_workspace(workspace),
      m_strict_mode(true),
      m_split(false),
      m_genotypes_loaded(false),
      m_entries_without_field(0) {
  check_counts();
}

void CallReader::check_counts() const {
  char const* const function = "genfile::vcf::CallReader::CallReader()";
  if (m_number_of_alleles == 0) {
    throw BadArgumentError(function, "number_of_alleles = " + std::to_string(m_number_of_alleles), "");
  }
  if (m_number_of_samples == 0) {
    throw BadArgumentError(function, "number_of_samples = " + std::to_string(m_number_of_samples), "");
  }
}

CallReader& CallReader::get(std::string const& spec, Setter& setter) {
  m_entries_without_field = 0;
  if (m_entry_types.find(spec) == m_entry_types.end()) {
    throw BadArgumentError("genfile::vcf::CallReader::operator()", "spec = \"" + spec + "\"", "");
  }
  // GT is first wherever FORMAT has it. A line of plain calls into the
  // genotype matrix is read in one pass, without the lists; any other line
  // is read again by the general path below.
  if (spec == "GT" && !m_genotypes_loaded && !m_format_elts.empty() && m_format_elts.front() == "GT" &&
      get_plain_genotypes(setter)) {
    return *this;
  }
  if (!m_split) {
    split_data();
  }
  std::vector<std::string>::const_iterator const where = std::find(m_format_elts.begin(), m_format_elts.end(), spec);
  if (where == m_format_elts.end()) {
    return *this;
  }
  std::size_t const position = std::size_t(where - m_format_elts.begin());
  bool const genotypes = (spec == "GT");
  if ((genotypes || m_entries_by_position[position]->check_if_requires_ploidy()) && !m_genotypes_loaded) {
    load_genotypes();
  }
  if (genotypes) {
    get_genotypes(setter);
  } else {
    m_entries_without_field = get_field(position, setter);
  }
  return *this;
}

void CallReader::check_number_of_columns(std::uint64_t columns) const {
  if (columns != m_number_of_samples) {
    impl::fail_line("the line has " + std::to_string(columns) + " sample columns, expected " +
                    std::to_string(m_number_of_samples));
  }
}

void CallReader::split_data() {
  std::size_t const format_size = m_format_elts.size();
  std::vector<string_utils::slice>& components = m_workspace.components;
  std::vector<std::uint32_t>& counts = m_workspace.component_counts;
  std::vector<std::uint64_t>& starts = m_workspace.component_starts;
  components.clear();
  counts.clear();
  starts.clear();
  components.reserve(m_number_of_samples * std::max<std::size_t>(format_size, 1));
  counts.reserve(m_number_of_samples);
  starts.reserve(m_number_of_samples + 1);
  // One pass over the characters: fields are a few characters long, too
  // short for a library search to pay for its call.
  char const* const data = m_data.begin();
  std::size_t const size = m_data.size();
  std::size_t sample = 0;
  std::size_t sample_start = 0, component_start = 0;
  std::uint32_t count = 0;
  starts.push_back(0);
  for (std::size_t i = 0; i <= size; ++i) {
    char const c = (i == size) ? '\t' : data[i];
    if (c != ':' && c != '\t') {
      continue;
    }
    // An empty sample column has no components at all.
    if (c == ':' || i > sample_start) {
      if (count == format_size) {
        // The columns are counted as the line is split; a line with the
        // wrong number of them is reported as that, whatever else is wrong.
        check_number_of_columns(1 + std::uint64_t(std::count(m_data.begin(), m_data.end(), '\t')));
        impl::fail_sample(sample,
                          "the sample has more values than FORMAT has names (" + std::to_string(format_size) + ")");
      }
      components.push_back(string_utils::slice(m_data, component_start, i));
      ++count;
    }
    component_start = i + 1;
    if (c == '\t') {
      counts.push_back(count);
      starts.push_back(components.size());
      count = 0;
      sample_start = i + 1;
      ++sample;
    }
  }
  check_number_of_columns(sample);
  m_split = true;
}

void CallReader::load_genotypes() {
  if (m_format_elts.empty() || m_format_elts.front() != "GT") {
    impl::fail_line("the ploidy of the samples is needed, but FORMAT has no GT field");
  }
  std::size_t const N = m_number_of_samples;
  // Every sample's entries are written below. Plain pointers: the stores
  // into the lists would otherwise make every member be read again for
  // each sample.
  m_workspace.ploidy.resize(N);
  m_workspace.order_types.resize(N);
  std::uint64_t* const ploidy = m_workspace.ploidy.data();
  OrderType* const order_types = m_workspace.order_types.data();
  std::vector<std::int64_t>& calls = m_workspace.genotype_calls;
  // Room for every sample to be diploid; the calls are written at
  // calls[used], and the list grows only for a sample of more alleles.
  calls.resize(2 * N);
  std::size_t used = 0;
  std::uint32_t const* const counts = m_workspace.component_counts.data();
  std::uint64_t const* const starts = m_workspace.component_starts.data();
  string_utils::slice const* const components = m_workspace.components.data();
  std::size_t const number_of_alleles = m_number_of_alleles;
  impl::CallReaderGenotypeSetter setter(calls, m_workspace.ploidy);
  for (std::size_t i = 0; i < N; ++i) {
    if (counts[i] == 0) {
      impl::fail_sample(i, "the sample column is empty");
    }
    string_utils::slice const& call = components[starts[i]];
    // Most calls have the type's fast form, which is taken here without a
    // setter call per allele.
    if (impl::has_fast_gt_form(call, number_of_alleles)) {
      char const* const text = call.begin();
      std::size_t const size = call.size();
      std::size_t const alleles = (size + 1) / 2;
      if (used + alleles > calls.size()) {
        calls.resize(used + alleles + 2 * (N - i - 1));
      }
      ploidy[i] = alleles;
      order_types[i] = (size > 1 && text[1] == '|') ? ePerOrderedHaplotype : ePerUnorderedHaplotype;
      for (std::size_t k = 0; k < size; k += 2) {
        calls[used++] = (text[k] == '.') ? -1 : text[k] - '0';
      }
      continue;
    }
    // The setter appends to the list, which is cut to the calls so far.
    calls.resize(used);
    ploidy[i] = 0;
    setter.set_sample(i);
    impl::guard_sample(true, i, "GT", [&]() { m_genotype_entry_type.parse(call, number_of_alleles, setter); });
    order_types[i] = setter.order_type();
    used = calls.size();
    calls.resize(used + 2 * (N - i - 1));
  }
  calls.resize(used);
  GENFILE_CHECK(std::accumulate(m_workspace.ploidy.begin(), m_workspace.ploidy.end(), std::uint64_t(0)) ==
                m_workspace.genotype_calls.size());
  m_genotypes_loaded = true;
}

void CallReader::start_variant(Setter& setter) const {
  setter.set_number_of_samples(m_number_of_samples);
  setter.set_number_of_alleles(m_number_of_alleles);
}

void CallReader::get_genotypes(Setter& setter) const {
  std::size_t const N = m_number_of_samples;
  start_variant(setter);
  // The genotype matrix setter takes plain calls straight into its matrix;
  // the others, and the last sample, whose calls leave the setter as the
  // calls for every sample would, go through its ordinary calls.
  Eigen::MatrixXd* const matrix = GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::direct_probability_matrix(setter);
  std::int64_t const* call = m_workspace.genotype_calls.data();
  for (std::size_t i = 0; i < N; ++i) {
    std::uint64_t const ploidy = m_workspace.ploidy[i];
    double row[3];
    if (matrix && i + 1 < N && impl::plain_call_row(call, ploidy, row)) {
      (*matrix)(Eigen::Index(i), 0) = row[0];
      (*matrix)(Eigen::Index(i), 1) = row[1];
      (*matrix)(Eigen::Index(i), 2) = row[2];
      call += ploidy;
      continue;
    }
    feed_calls(i, call, ploidy, m_workspace.order_types[i], setter);
    call += ploidy;
  }
}

bool CallReader::get_plain_genotypes(Setter& setter) const {
  Eigen::MatrixXd* matrix = GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::direct_probability_matrix(setter);
  // A call of allele 1 is plain only where the variant has that allele.
  if (!matrix || m_number_of_alleles < 2) {
    return false;
  }
  std::size_t const N = m_number_of_samples;
  std::size_t const format_size = m_format_elts.size();
  unsigned char const* const alleles = impl::plain_alleles.code;
  // The whole line is read before the setter hears of it, so that a line
  // left to the general path finds the setter as it was.
  m_workspace.plain_genotypes.resize(N);
  std::uint8_t* const genotypes = m_workspace.plain_genotypes.data();
  char const* p = m_data.begin();
  char const* const end = m_data.end();
  std::int64_t last_calls[2] = {0, 0};
  std::uint64_t last_ploidy = 0;
  bool last_phased = false;
  for (std::size_t i = 0; i < N; ++i) {
    // GT: one allele, or two separated by "/" or "|".
    if (p == end) {
      return false;
    }
    unsigned const first = alleles[static_cast<unsigned char>(*p++)];
    unsigned second = first;
    std::uint64_t ploidy = 1;
    bool const phased = (p < end && *p == '|');
    if (p < end && (phased || *p == '/')) {
      if (++p == end) {
        return false;
      }
      second = alleles[static_cast<unsigned char>(*p++)];
      ploidy = 2;
    }
    unsigned const genotype = first + second;
    if (genotype >= 16) {
      return false;
    }
    // The fields after GT are not read, but a sample must not have more
    // of them than FORMAT names.
    if (p < end && *p == ':') {
      std::size_t components = 1;
      for (; p < end && *p != '\t'; ++p) {
        components += (*p == ':');
      }
      if (components > format_size) {
        return false;
      }
    }
    // Every sample but the last ends at a tab, and the last at the end of
    // the line; the general path reports a wrong number of columns.
    if (i + 1 < N) {
      if (p == end || *p++ != '\t') {
        return false;
      }
      genotypes[i] = std::uint8_t(genotype);
    } else {
      if (p != end) {
        return false;
      }
      last_calls[0] = (first == impl::missing_plain_allele) ? -1 : std::int64_t(first);
      last_calls[1] = (second == impl::missing_plain_allele) ? -1 : std::int64_t(second);
      last_ploidy = ploidy;
      last_phased = phased;
    }
  }
  start_variant(setter);
  // Asked for again after set_number_of_samples, which sizes the matrix and
  // expects its rows to come through the calls unless they are taken here.
  matrix = GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::direct_probability_matrix(setter);
  double* const AA = matrix->col(0).data();
  double* const AB = matrix->col(1).data();
  double* const BB = matrix->col(2).data();
  for (std::size_t i = 0; i + 1 < N; ++i) {
    double const* const row = impl::plain_genotype_rows[genotypes[i]];
    AA[i] = row[0];
    AB[i] = row[1];
    BB[i] = row[2];
  }
  // The last sample leaves the setter as the calls for every sample would,
  // so it goes through the ordinary calls.
  feed_calls(N - 1, last_calls, last_ploidy, last_phased ? ePerOrderedHaplotype : ePerUnorderedHaplotype, setter);
  return true;
}

void CallReader::feed_calls(std::size_t i, std::int64_t const* calls, std::uint64_t ploidy, OrderType order_type,
                            Setter& setter) const {
  setter.set_sample(i);
  impl::guard_sample(m_strict_mode, i, "GT", [&]() {
    setter.set_number_of_entries(ploidy);
    setter.set_order_type(order_type, eAlleleIndex);
    for (std::uint64_t j = 0; j < ploidy; ++j) {
      if (calls[j] < 0) {
        setter(MissingValue());
      } else {
        setter(EntrySetter::Integer(calls[j]));
      }
    }
  });
}

std::uint64_t CallReader::get_field(std::size_t position, Setter& setter) const {
  std::size_t const N = m_number_of_samples;
  VCFEntryType const& type = *m_entries_by_position[position];
  start_variant(setter);
  // The genotype matrix setter takes plain probabilities of diploid
  // samples of a bi-allelic variant straight into its matrix; the others,
  // and the last sample, go through its ordinary calls (as for GT).
  bool const genotype_probabilities = type.check_if_requires_ploidy() &&
                                      type.get_type().genotype_value_type() == eProbability && m_number_of_alleles == 2;
  Eigen::MatrixXd* const matrix =
      genotype_probabilities ? GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::direct_probability_matrix(setter)
                             : nullptr;
  std::uint64_t without_field = 0;
  for (std::size_t i = 0; i < N; ++i) {
    double row[3];
    if (matrix && i + 1 < N && m_workspace.ploidy[i] == 2 && m_workspace.component_counts[i] > position &&
        impl::plain_probability_row(m_workspace.components[m_workspace.component_starts[i] + position], row)) {
      (*matrix)(Eigen::Index(i), 0) = row[0];
      (*matrix)(Eigen::Index(i), 1) = row[1];
      (*matrix)(Eigen::Index(i), 2) = row[2];
      continue;
    }
    setter.set_sample(i);
    without_field += (m_workspace.component_counts[i] <= position);
    impl::guard_sample(m_strict_mode, i, m_format_elts[position], [&]() { feed_sample(i, type, position, setter); });
  }
  return without_field;
}

void CallReader::feed_sample(std::size_t i, VCFEntryType const& type, std::size_t position, Setter& setter) const {
  bool const needs_ploidy = type.check_if_requires_ploidy();
  if (m_workspace.component_counts[i] <= position) {
    if (needs_ploidy) {
      type.get_missing_value(m_number_of_alleles, m_workspace.ploidy[i], setter);
    } else {
      type.get_missing_value(m_number_of_alleles, setter);
    }
    return;
  }
  string_utils::slice const& value = m_workspace.components[m_workspace.component_starts[i] + position];
  if (needs_ploidy) {
    type.parse(value, m_number_of_alleles, m_workspace.ploidy[i], setter);
  } else {
    type.parse(value, m_number_of_alleles, setter);
  }
}
}  // namespace vcf
}  // namespace genfile
