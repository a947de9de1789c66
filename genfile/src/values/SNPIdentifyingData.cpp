/*
 * Holds the identifiers, position and two alleles of a variant, and compares such records in two
 * ways. The free operators use all the fields in a fixed order. CompareFields instead takes a list
 * of field names, turns it into codes once at construction, and goes through those codes for each
 * comparison, optionally treating swapped alleles as the same. Its ordering and its equality test
 * are separate loops over the same list and must agree.
 */
#include "genfile/values/SNPIdentifyingData.hpp"
#include <algorithm>
#include <ostream>
#include <string>
#include <utility>
#include <vector>
#include "genfile/Error.hpp"
#include "genfile/values/GenomePosition.hpp"
#include "values/field_list.hpp"

namespace genfile {
// "?" marks an allele that is not known; check_if_comparable_fields_are_known looks for exactly
// this text.
SNPIdentifyingData::SNPIdentifyingData() : m_first_allele("?"), m_second_allele("?") {}

SNPIdentifyingData::SNPIdentifyingData(std::string const& SNPID, std::string const& rsid,
                                       GenomePosition const& position, std::string const& first_allele,
                                       std::string const& second_allele)
    : m_SNPID(SNPID),
      m_rsid(rsid),
      m_position(position),
      m_first_allele(first_allele),
      m_second_allele(second_allele) {}

SNPIdentifyingData::SNPIdentifyingData(std::string const& SNPID, std::string const& rsid,
                                       GenomePosition const& position, char first_allele, char second_allele)
    : m_SNPID(SNPID),
      m_rsid(rsid),
      m_position(position),
      m_first_allele(1, first_allele),
      m_second_allele(1, second_allele) {}

void SNPIdentifyingData::swap_alleles() {
  m_first_allele.swap(m_second_allele);
}

bool operator==(SNPIdentifyingData const& left, SNPIdentifyingData const& right) {
  return left.get_SNPID() == right.get_SNPID() && left.get_rsid() == right.get_rsid() &&
         left.get_position() == right.get_position() && left.get_first_allele() == right.get_first_allele() &&
         left.get_second_allele() == right.get_second_allele();
}

bool operator!=(SNPIdentifyingData const& left, SNPIdentifyingData const& right) {
  return !(left == right);
}

// Position decides first, then rsid, SNPID and the alleles, the order of the default CompareFields
// list. All the fields that == looks at take part, so records that differ are always ordered one
// way or the other.
bool operator<(SNPIdentifyingData const& left, SNPIdentifyingData const& right) {
  if (left.get_position() != right.get_position()) {
    return left.get_position() < right.get_position();
  }
  if (left.get_rsid() != right.get_rsid()) {
    return left.get_rsid() < right.get_rsid();
  }
  if (left.get_SNPID() != right.get_SNPID()) {
    return left.get_SNPID() < right.get_SNPID();
  }
  if (left.get_first_allele() != right.get_first_allele()) {
    return left.get_first_allele() < right.get_first_allele();
  }
  return left.get_second_allele() < right.get_second_allele();
}

std::ostream& operator<<(std::ostream& stream, SNPIdentifyingData const& data) {
  return stream << data.get_SNPID() << ' ' << data.get_rsid() << ' ' << data.get_position() << ' '
                << data.get_first_allele() << ' ' << data.get_second_allele();
}

// Writes one record per line, with a newline after the last one too.
std::ostream& operator<<(std::ostream& stream, std::vector<SNPIdentifyingData> const& data) {
  for (std::size_t i = 0; i < data.size(); ++i) {
    stream << data[i] << '\n';
  }
  return stream;
}

namespace impl {
namespace {
// The names accepted in a field list and the codes they stand for, used for parsing and for the
// summary. A field added here also needs a case in both switches below; without one it would count
// as equal in every comparison.
FieldName const compare_field_names[] = {{"SNPID", SNPIdentifyingData::CompareFields::eSNPID},
                                         {"rsid", SNPIdentifyingData::CompareFields::eRSID},
                                         {"position", SNPIdentifyingData::CompareFields::ePosition},
                                         {"alleles", SNPIdentifyingData::CompareFields::eAlleles}};

// Gives the smaller allele first, so G/A and A/G both come out as A, G. The pointers lead into
// data and are valid only while it lives unchanged; the strings are not copied.
std::pair<std::string const*, std::string const*> ordered_alleles(SNPIdentifyingData const& data) {
  std::string const* first = &data.get_first_allele();
  std::string const* second = &data.get_second_allele();
  if (*second < *first) {
    std::swap(first, second);
  }
  return std::make_pair(first, second);
}
}  // namespace
}  // namespace impl

SNPIdentifyingData::CompareFields::CompareFields()
    : m_fields_to_compare(parse_fields_to_compare("position,rsid,SNPID,alleles")), m_flip_alleles_if_necessary(false) {}

SNPIdentifyingData::CompareFields::CompareFields(std::string const& field_list, bool flip_alleles_if_necessary)
    : m_fields_to_compare(parse_fields_to_compare(field_list)),
      m_flip_alleles_if_necessary(flip_alleles_if_necessary) {}

std::vector<int> SNPIdentifyingData::CompareFields::parse_fields_to_compare(std::string const& field_list) {
  return impl::parse_field_list(field_list, impl::compare_field_names,
                                sizeof(impl::compare_field_names) / sizeof(impl::FieldName),
                                "genfile::SNPIdentifyingData::CompareFields::parse_fields_to_compare()");
}

// The first listed field that differs decides, so the order of the names in the list sets the sort
// order: "rsid,position" sorts by rsid and uses the position only between equal rsids.
bool SNPIdentifyingData::CompareFields::operator()(SNPIdentifyingData const& a, SNPIdentifyingData const& b) const {
  for (std::size_t i = 0; i < m_fields_to_compare.size(); ++i) {
    int order = 0;
    switch (m_fields_to_compare[i]) {
      case eSNPID:
        order = impl::three_way(a.get_SNPID(), b.get_SNPID());
        break;
      case eRSID:
        order = impl::three_way(a.get_rsid(), b.get_rsid());
        break;
      case ePosition:
        order = impl::three_way(a.get_position(), b.get_position());
        break;
      case eAlleles:
        // Both records are put into the same allele order before comparing, so A/G and G/A tie
        // here. Comparing the alleles as stored would place one before the other, although
        // are_equal calls them equal.
        if (m_flip_alleles_if_necessary) {
          std::pair<std::string const*, std::string const*> const a_alleles = impl::ordered_alleles(a);
          std::pair<std::string const*, std::string const*> const b_alleles = impl::ordered_alleles(b);
          order = impl::three_way(*a_alleles.first, *b_alleles.first);
          if (order == 0) {
            order = impl::three_way(*a_alleles.second, *b_alleles.second);
          }
        } else {
          order = impl::three_way(a.get_first_allele(), b.get_first_allele());
          if (order == 0) {
            order = impl::three_way(a.get_second_allele(), b.get_second_allele());
          }
        }
        break;
    }
    // order is negative when a comes first; zero passes the decision on to the next field.
    if (order != 0) {
      return order < 0;
    }
  }
  // Records equal in all listed fields must give false both ways round, as std::sort and the
  // ordered containers require of a comparison.
  return false;
}

// Needs no particular field order, since one difference is enough to return false. With an empty
// list nothing could differ, and the result would be true.
bool SNPIdentifyingData::CompareFields::are_equal(SNPIdentifyingData const& a, SNPIdentifyingData const& b) const {
  for (std::size_t i = 0; i < m_fields_to_compare.size(); ++i) {
    bool equal = true;
    switch (m_fields_to_compare[i]) {
      case eSNPID:
        equal = (a.get_SNPID() == b.get_SNPID());
        break;
      case eRSID:
        equal = (a.get_rsid() == b.get_rsid());
        break;
      case ePosition:
        equal = (a.get_position() == b.get_position());
        break;
      case eAlleles:
        // If the first alleles differ, only a crossed match is left: A/G equals G/A. If they
        // agree, the second alleles must agree as well, so A/A and A/G stay different.
        if (m_flip_alleles_if_necessary && a.get_first_allele() != b.get_first_allele()) {
          equal = a.get_first_allele() == b.get_second_allele() && a.get_second_allele() == b.get_first_allele();
        } else {
          equal = a.get_first_allele() == b.get_first_allele() && a.get_second_allele() == b.get_second_allele();
        }
        break;
    }
    if (!equal) {
      return false;
    }
  }
  return true;
}

std::string SNPIdentifyingData::CompareFields::get_summary() const {
  return "comparing " + impl::format_field_list(m_fields_to_compare, impl::compare_field_names,
                                                sizeof(impl::compare_field_names) / sizeof(impl::FieldName));
}

// Only alleles can make a record unfit for comparison here: when they are not in the list, "?"
// does no harm and the answer is true. When they are, both must be known, since a "?" would be
// compared like any other text and two unknown alleles would match.
bool SNPIdentifyingData::CompareFields::check_if_comparable_fields_are_known(SNPIdentifyingData const& record) const {
  if (std::find(m_fields_to_compare.begin(), m_fields_to_compare.end(), int(eAlleles)) == m_fields_to_compare.end()) {
    return true;
  }
  return record.get_first_allele() != "?" && record.get_second_allele() != "?";
}
}  // namespace genfile
