// The identity of one variant in a single text buffer: rsid, first allele,
// second allele and any further identifiers (tab-separated) stored back to
// back behind four 32-bit offsets, with the genome position beside them. The
// run driver makes one per variant read; the tests and outputters read its
// parts as views into the buffer, valid while the record is unchanged.
#ifndef GENFILE_SNP_IDENTIFYING_DATA2_HPP
#define GENFILE_SNP_IDENTIFYING_DATA2_HPP

#include <boost/function.hpp>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>
#include "genfile/string_utils/slice.hpp"
#include "genfile/values/GenomePosition.hpp"
#include "genfile/values/SNPIdentifyingData.hpp"

namespace genfile {
class SNPIdentifyingData2 {
public:
  typedef string_utils::slice slice;

  // A policy comparing records on a list of fields, in list order.
  struct CompareFields {
    enum { eIDs = 0x1, eRSID = 0x2, ePosition = 0x4, eAlleles = 0x8 };

    // field_list: names "IDs", "rsid", "position", "alleles" separated by
    // "," (blanks around names ignored; repetitions kept). Throws
    // genfile::BadArgumentError for an empty list or another name.
    explicit CompareFields(std::string const& field_list);

    // Strict weak ordering over the listed fields: true when a comes before
    // b. "IDs" compares the lists of further identifiers lexicographically.
    bool operator()(SNPIdentifyingData2 const& a, SNPIdentifyingData2 const& b) const;
    // True when a and b agree in every listed field.
    bool are_equal(SNPIdentifyingData2 const& a, SNPIdentifyingData2 const& b) const;
    // False when alleles are compared and the record lacks one ("?").
    bool check_if_comparable_fields_are_known(SNPIdentifyingData2 const& record) const;

  private:
    std::vector<int> m_fields_to_compare;
  };

public:
  // Empty parts, no further identifiers, the missing position (eUnknown, 0).
  SNPIdentifyingData2();
  // No further identifiers.
  SNPIdentifyingData2(std::string const& rsid, GenomePosition const& position, std::string const& first_allele,
                      std::string const& second_allele);
  // The SNPID becomes the single further identifier, even when it equals
  // the rsid; an empty SNPID leaves none.
  SNPIdentifyingData2(std::string const& SNPID, std::string const& rsid, GenomePosition const& position,
                      std::string const& first_allele, std::string const& second_allele);
  // As the five-text constructor with the record's fields.
  explicit SNPIdentifyingData2(SNPIdentifyingData const& data);
  // Takes the record's fields; its SNPID is kept as a further identifier
  // only when it differs from the rsid.
  SNPIdentifyingData2& operator=(SNPIdentifyingData const& data);

  slice get_rsid() const { return slice(m_data, m_rsid_start, m_first_allele_start); }
  slice get_first_allele() const { return slice(m_data, m_first_allele_start, m_second_allele_start); }
  slice get_second_allele() const { return slice(m_data, m_second_allele_start, m_identifiers_start); }
  GenomePosition const& get_position() const { return m_position; }

  // The further identifiers in stored order; empty when there are none.
  std::vector<slice> get_alternative_identifiers() const;
  // Calls callback once per further identifier, in stored order.
  void get_alternative_identifiers(boost::function<void(slice)> const& callback) const;

  // SNPID = the whole identifier section (tab-separated when it holds
  // several; empty when none), with the rsid, position and alleles.
  explicit operator SNPIdentifyingData() const;

  // The buffer's length plus a fixed 56 bytes for the rest of the record.
  std::size_t get_estimated_bytes_used() const { return m_data.size() + 56; }

  // Replace one part with the viewed characters (which may lie in this
  // record's own buffer).
  void set_rsid(slice const& rsid);
  void set_first_allele(slice const& allele);
  void set_second_allele(slice const& allele);
  void swap_alleles();
  // Removes every further identifier.
  void clear_identifiers();
  // Appends id as a further identifier unless it equals the rsid or is
  // already present. id must not be empty (asserted).
  void add_identifier(slice const& id);

private:
  std::string m_data;
  uint32_t m_rsid_start;
  uint32_t m_first_allele_start;
  uint32_t m_second_allele_start;
  uint32_t m_identifiers_start;
  GenomePosition m_position;

  void assign(std::string const& rsid, std::string const& first_allele, std::string const& second_allele,
              std::string const& identifiers);
  slice get_identifiers_section() const { return slice(m_data, m_identifiers_start, m_data.size()); }

  friend bool operator==(SNPIdentifyingData2 const& left, SNPIdentifyingData2 const& right);
  friend bool operator<(SNPIdentifyingData2 const& left, SNPIdentifyingData2 const& right);
};

// Equal buffers, offsets and positions.
bool operator==(SNPIdentifyingData2 const& left, SNPIdentifyingData2 const& right);
bool operator!=(SNPIdentifyingData2 const& left, SNPIdentifyingData2 const& right);
// Lexicographic over (position, rsid, first allele, second allele, identifier section).
bool operator<(SNPIdentifyingData2 const& left, SNPIdentifyingData2 const& right);

// "rs1 [SNP1] 01 1000 A G": the rsid, the further identifiers joined by ","
// in brackets when there are any, the chromosome, position and alleles.
std::ostream& operator<<(std::ostream& stream, SNPIdentifyingData2 const& data);
// Each record followed by a newline.
std::ostream& operator<<(std::ostream& stream, std::vector<SNPIdentifyingData2> const& data);
}  // namespace genfile

#endif
