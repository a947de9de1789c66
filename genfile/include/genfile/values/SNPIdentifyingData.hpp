// The identity of one variant as a genotype file gives it: SNPID, rsid,
// genome position and two alleles. CompareFields orders and compares records
// on a chosen list of those fields, optionally letting the alleles match in
// either order; it decides whether variants from different sources are the same.
#ifndef GENFILE_SNP_IDENTIFYING_DATA_HPP
#define GENFILE_SNP_IDENTIFYING_DATA_HPP

#include <iosfwd>
#include <string>
#include <vector>
#include "genfile/values/GenomePosition.hpp"

namespace genfile {
class SNPIdentifyingData {
public:
  // A policy comparing records on a list of fields, in list order.
  struct CompareFields {
    enum { eSNPID = 0x1, eRSID = 0x2, ePosition = 0x4, eAlleles = 0x8 };

    // Compares "position,rsid,SNPID,alleles", alleles in order.
    CompareFields();
    // field_list: names "SNPID", "rsid", "position", "alleles" separated by
    // "," (blanks around names ignored; repetitions kept). An empty list or
    // another name is a programming error (asserted). flip_alleles_if_necessary:
    // the two alleles may match in either order.
    CompareFields(std::string const& field_list, bool flip_alleles_if_necessary = false);

    // The field codes of a field list, in order (see the constructor).
    static std::vector<int> parse_fields_to_compare(std::string const& field_list);

    // Strict weak ordering over the listed fields: true when a comes before b.
    bool operator()(SNPIdentifyingData const& a, SNPIdentifyingData const& b) const;
    // True when a and b agree in every listed field.
    bool are_equal(SNPIdentifyingData const& a, SNPIdentifyingData const& b) const;
    // "comparing " and the listed field names joined by ",".
    std::string get_summary() const;
    // False when alleles are compared and the record lacks one ("?").
    bool check_if_comparable_fields_are_known(SNPIdentifyingData const& record) const;

  private:
    std::vector<int> m_fields_to_compare;
    bool m_flip_alleles_if_necessary;
  };

public:
  // Empty identifiers, the missing position (eUnknown, 0), alleles "?" and "?".
  SNPIdentifyingData();
  SNPIdentifyingData(std::string const& SNPID, std::string const& rsid, GenomePosition const& position,
                     std::string const& first_allele, std::string const& second_allele);
  // Each allele becomes a one-character text.
  SNPIdentifyingData(std::string const& SNPID, std::string const& rsid, GenomePosition const& position,
                     char first_allele, char second_allele);

  std::string const& get_SNPID() const { return m_SNPID; }
  std::string const& get_rsid() const { return m_rsid; }
  GenomePosition const& get_position() const { return m_position; }
  std::string const& get_first_allele() const { return m_first_allele; }
  std::string const& get_second_allele() const { return m_second_allele; }

  void set_SNPID(std::string const& SNPID) { m_SNPID = SNPID; }
  void set_rsid(std::string const& rsid) { m_rsid = rsid; }
  void set_position(GenomePosition const& position) { m_position = position; }
  void set_first_allele(std::string const& allele) { m_first_allele = allele; }
  void set_second_allele(std::string const& allele) { m_second_allele = allele; }

  void swap_alleles();

private:
  std::string m_SNPID;
  std::string m_rsid;
  GenomePosition m_position;
  std::string m_first_allele;
  std::string m_second_allele;
};

// All five fields equal.
bool operator==(SNPIdentifyingData const& left, SNPIdentifyingData const& right);
bool operator!=(SNPIdentifyingData const& left, SNPIdentifyingData const& right);
// Lexicographic over (position, rsid, SNPID, first allele, second allele).
bool operator<(SNPIdentifyingData const& left, SNPIdentifyingData const& right);

// SNPID, rsid, position, first and second allele separated by single spaces.
std::ostream& operator<<(std::ostream& stream, SNPIdentifyingData const& data);
// Each record followed by a newline.
std::ostream& operator<<(std::ostream& stream, std::vector<SNPIdentifyingData> const& data);
}  // namespace genfile

#endif
