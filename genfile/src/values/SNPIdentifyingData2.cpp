/*
 * Keeps a variant's rsid, two alleles and tab-separated alternative identifiers back to back in
 * one string, m_data, with offsets marking where each part starts and the position held
 * separately. Construction from values and the setters go through assign, which rebuilds the text
 * and the offsets together; clear_identifiers and add_identifier touch only the tail, so the
 * offsets stay valid. Ordering comes in two forms: operator< has a fixed field order, while
 * CompareFields walks a list of field codes parsed from text. Both rest on impl::three_way.
 */
#include "genfile/values/SNPIdentifyingData2.hpp"
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>
#include "genfile/string_utils/slice.hpp"
#include "genfile/values/SNPIdentifyingData.hpp"
#include "values/field_list.hpp"

namespace genfile {
namespace {
// The offsets are 32-bit, so every part, and the parts before the
// identifier section together, must stay below this.
std::size_t const MAX_SIZE = 4294967295u;
}  // namespace

SNPIdentifyingData2::SNPIdentifyingData2()
    : m_rsid_start(0), m_first_allele_start(0), m_second_allele_start(0), m_identifiers_start(0) {}

SNPIdentifyingData2::SNPIdentifyingData2(std::string const& rsid, GenomePosition const& position,
                                         std::string const& first_allele, std::string const& second_allele)
    : m_position(position) {
  assign(rsid, first_allele, second_allele, "");
}

SNPIdentifyingData2::SNPIdentifyingData2(std::string const& SNPID, std::string const& rsid,
                                         GenomePosition const& position, std::string const& first_allele,
                                         std::string const& second_allele)
    : m_position(position) {
  assign(rsid, first_allele, second_allele, SNPID);
}

SNPIdentifyingData2::SNPIdentifyingData2(SNPIdentifyingData const& data) : m_position(data.get_position()) {
  assign(data.get_rsid(), data.get_first_allele(), data.get_second_allele(), data.get_SNPID());
}

SNPIdentifyingData2& SNPIdentifyingData2::operator=(SNPIdentifyingData const& data) {
  // A SNPID equal to the rsid is dropped, so rsid "rs1" with SNPID "rs1" leaves an empty
  // identifier section.
  assign(data.get_rsid(), data.get_first_allele(), data.get_second_allele(),
         (data.get_SNPID() == data.get_rsid()) ? std::string() : data.get_SNPID());
  m_position = data.get_position();
  return *this;
}

// Lays the parts out in the order the offsets assume. For rsid "rs1", alleles "A" and "CT", and
// identifiers "x" and "y" joined by a tab, the buffer holds 9 characters and the offsets become 0,
// 3, 4 and 6. The caller sets m_position itself.
void SNPIdentifyingData2::assign(std::string const& rsid, std::string const& first_allele,
                                 std::string const& second_allele, std::string const& identifiers) {
  assert(rsid.size() < MAX_SIZE);
  assert(first_allele.size() < MAX_SIZE);
  assert(second_allele.size() < MAX_SIZE);
  assert(identifiers.size() < MAX_SIZE);
  // This sum is the largest offset, m_identifiers_start, so bounding it keeps the uint32_t casts
  // below exact. The identifiers are left out because no offset lies behind them.
  assert(rsid.size() + first_allele.size() + second_allele.size() < MAX_SIZE);
  std::string data;
  data.reserve(rsid.size() + first_allele.size() + second_allele.size() + identifiers.size());
  data.append(rsid).append(first_allele).append(second_allele).append(identifiers);
  // The new text is complete before the swap, so if building it throws, the record keeps its old
  // text and matching offsets.
  m_data.swap(data);
  m_rsid_start = 0;
  m_first_allele_start = uint32_t(rsid.size());
  m_second_allele_start = uint32_t(m_first_allele_start + first_allele.size());
  m_identifiers_start = uint32_t(m_second_allele_start + second_allele.size());
}

std::vector<SNPIdentifyingData2::slice> SNPIdentifyingData2::get_alternative_identifiers() const {
  std::vector<slice> result;
  if (m_identifiers_start < m_data.size()) {
    get_identifiers_section().split("\t", &result);
  }
  return result;
}

void SNPIdentifyingData2::get_alternative_identifiers(boost::function<void(slice)> const& callback) const {
  if (m_identifiers_start < m_data.size()) {
    get_identifiers_section().split("\t", boost::function<void(slice const&)>(callback));
  }
}

// The whole identifier section becomes the one SNPID, tabs included: identifiers "x" and "y"
// arrive as a single text.
SNPIdentifyingData2::operator SNPIdentifyingData() const {
  return SNPIdentifyingData(std::string(get_identifiers_section()), std::string(get_rsid()), m_position,
                            std::string(get_first_allele()), std::string(get_second_allele()));
}

// The setters copy every part out first: the new text may view this
// record's own buffer.
void SNPIdentifyingData2::set_rsid(slice const& rsid) {
  assign(std::string(rsid), std::string(get_first_allele()), std::string(get_second_allele()),
         std::string(get_identifiers_section()));
}

void SNPIdentifyingData2::set_first_allele(slice const& allele) {
  assign(std::string(get_rsid()), std::string(allele), std::string(get_second_allele()),
         std::string(get_identifiers_section()));
}

void SNPIdentifyingData2::set_second_allele(slice const& allele) {
  assign(std::string(get_rsid()), std::string(get_first_allele()), std::string(allele),
         std::string(get_identifiers_section()));
}

// Alleles of different lengths move the boundary between them, hence the full rebuild. With rsid
// "rs1", "A" and "CT" put the second allele at 4; after the swap it starts at 5, and the
// identifiers still start at 6.
void SNPIdentifyingData2::swap_alleles() {
  assign(std::string(get_rsid()), std::string(get_second_allele()), std::string(get_first_allele()),
         std::string(get_identifiers_section()));
}

void SNPIdentifyingData2::clear_identifiers() {
  // The identifiers are the last part, so cutting the buffer here removes them all and leaves the
  // offsets correct.
  m_data.resize(m_identifiers_start);
}

void SNPIdentifyingData2::add_identifier(slice const& id_slice) {
  // Copied because the slice may view m_data, which the appends below can reallocate.
  std::string const id(id_slice);
  assert(!id.empty());
  if (id.empty() || get_rsid() == id) {
    return;
  }
  std::vector<slice> const identifiers = get_alternative_identifiers();
  for (std::size_t i = 0; i < identifiers.size(); ++i) {
    if (identifiers[i] == id) {
      return;
    }
  }
  assert(m_data.size() - m_identifiers_start + 1 + id.size() < MAX_SIZE);
  // A tab goes only between identifiers, so the first gets none. Just the emptiness of the list is
  // used, since its slices may view the buffer being grown.
  if (!identifiers.empty()) {
    m_data.push_back('\t');
  }
  m_data.append(id);
}

// Equal text is not enough: alleles "A" and "CG" join to the same "ACG" as "AC" and "G", and only
// the second allele's offset tells them apart. The order of the identifiers counts too.
bool operator==(SNPIdentifyingData2 const& left, SNPIdentifyingData2 const& right) {
  return left.m_first_allele_start == right.m_first_allele_start &&
         left.m_second_allele_start == right.m_second_allele_start &&
         left.m_identifiers_start == right.m_identifiers_start && left.m_rsid_start == right.m_rsid_start &&
         left.m_position == right.m_position && left.m_data == right.m_data;
}

bool operator!=(SNPIdentifyingData2 const& left, SNPIdentifyingData2 const& right) {
  return !(left == right);
}

// A field is consulted only when the earlier ones tie. The identifiers come last and are compared
// as one text with its tabs, not identifier by identifier as in CompareFields.
bool operator<(SNPIdentifyingData2 const& left, SNPIdentifyingData2 const& right) {
  int order = impl::three_way(left.get_position(), right.get_position());
  if (order == 0) {
    order = impl::three_way(left.get_rsid(), right.get_rsid());
  }
  if (order == 0) {
    order = impl::three_way(left.get_first_allele(), right.get_first_allele());
  }
  if (order == 0) {
    order = impl::three_way(left.get_second_allele(), right.get_second_allele());
  }
  if (order == 0) {
    order = impl::three_way(left.get_identifiers_section(), right.get_identifiers_section());
  }
  return order < 0;
}

std::ostream& operator<<(std::ostream& stream, SNPIdentifyingData2 const& data) {
  stream << data.get_rsid();
  std::vector<SNPIdentifyingData2::slice> const identifiers = data.get_alternative_identifiers();
  if (!identifiers.empty()) {
    stream << " [" << string_utils::join(identifiers, ",") << "]";
  }
  return stream << ' ' << data.get_position().chromosome << ' ' << data.get_position().position << ' '
                << data.get_first_allele() << ' ' << data.get_second_allele();
}

std::ostream& operator<<(std::ostream& stream, std::vector<SNPIdentifyingData2> const& data) {
  for (std::size_t i = 0; i < data.size(); ++i) {
    stream << data[i] << '\n';
  }
  return stream;
}

namespace impl {
namespace {
// Links the names accepted in a field list to the codes compare_field switches on. A new row needs
// its own case there, or it would be compared as alleles.
FieldName const compact_compare_field_names[] = {{"IDs", SNPIdentifyingData2::CompareFields::eIDs},
                                                 {"rsid", SNPIdentifyingData2::CompareFields::eRSID},
                                                 {"position", SNPIdentifyingData2::CompareFields::ePosition},
                                                 {"alleles", SNPIdentifyingData2::CompareFields::eAlleles}};

// Lexicographic order of two lists of identifiers, each compared as a slice.
int compare_identifier_lists(SNPIdentifyingData2 const& a, SNPIdentifyingData2 const& b) {
  std::vector<SNPIdentifyingData2::slice> const a_ids = a.get_alternative_identifiers();
  std::vector<SNPIdentifyingData2::slice> const b_ids = b.get_alternative_identifiers();
  for (std::size_t i = 0; i < a_ids.size() && i < b_ids.size(); ++i) {
    int const order = three_way(a_ids[i], b_ids[i]);
    if (order != 0) {
      return order;
    }
  }
  // When one list begins the other, the shorter sorts first: {"x"} against {"x", "y"} gives -1.
  return three_way(a_ids.size(), b_ids.size());
}

// -1, 0 or 1 for the listed field of a against b.
int compare_field(int field, SNPIdentifyingData2 const& a, SNPIdentifyingData2 const& b) {
  switch (field) {
    case SNPIdentifyingData2::CompareFields::eIDs:
      return compare_identifier_lists(a, b);
    case SNPIdentifyingData2::CompareFields::eRSID:
      return three_way(a.get_rsid(), b.get_rsid());
    case SNPIdentifyingData2::CompareFields::ePosition:
      return three_way(a.get_position(), b.get_position());
    default: {
      int const order = three_way(a.get_first_allele(), b.get_first_allele());
      return (order != 0) ? order : three_way(a.get_second_allele(), b.get_second_allele());
    }
  }
}
}  // namespace
}  // namespace impl

// The order of the list is the priority of the comparison: "position,rsid" looks at the rsid only
// where the positions tie. An empty list or an unknown name throws from parse_field_list.
SNPIdentifyingData2::CompareFields::CompareFields(std::string const& field_list)
    : m_fields_to_compare(impl::parse_field_list(field_list, impl::compact_compare_field_names,
                                                 sizeof(impl::compact_compare_field_names) / sizeof(impl::FieldName),
                                                 "genfile::SNPIdentifyingData2::CompareFields::CompareFields()")) {}

bool SNPIdentifyingData2::CompareFields::operator()(SNPIdentifyingData2 const& a, SNPIdentifyingData2 const& b) const {
  for (std::size_t i = 0; i < m_fields_to_compare.size(); ++i) {
    int const order = impl::compare_field(m_fields_to_compare[i], a, b);
    if (order != 0) {
      return order < 0;
    }
  }
  return false;
}

// Shares compare_field with operator(), so it is true exactly when neither record orders before
// the other.
bool SNPIdentifyingData2::CompareFields::are_equal(SNPIdentifyingData2 const& a, SNPIdentifyingData2 const& b) const {
  for (std::size_t i = 0; i < m_fields_to_compare.size(); ++i) {
    if (impl::compare_field(m_fields_to_compare[i], a, b) != 0) {
      return false;
    }
  }
  return true;
}

// Alleles are the one field that can count as unknown, marked by "?". A field list without them
// gives true whatever the record holds.
bool SNPIdentifyingData2::CompareFields::check_if_comparable_fields_are_known(SNPIdentifyingData2 const& record) const {
  for (std::size_t i = 0; i < m_fields_to_compare.size(); ++i) {
    if (m_fields_to_compare[i] == eAlleles) {
      return record.get_first_allele() != "?" && record.get_second_allele() != "?";
    }
  }
  return true;
}
}  // namespace genfile
