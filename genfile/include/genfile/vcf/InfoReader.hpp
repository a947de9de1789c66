// Reader of the INFO column of one VCF data line: its items, separated by
// ";", as a map from key to value.
#ifndef GENFILE_VCF_INFOREADER_HPP
#define GENFILE_VCF_INFOREADER_HPP

#include <cstddef>
#include <map>
#include <string>
#include "genfile/vcf/Types.hpp"

namespace genfile {
namespace vcf {
class InfoReader {
public:
  // Parses info with impl::parse_data and keeps the INFO types, which must
  // outlive the reader. Throws parse_data's error.
  InfoReader(std::size_t number_of_alleles, std::string const& info, EntryTypes const& entry_types);
  InfoReader(InfoReader const&) = delete;
  InfoReader& operator=(InfoReader const&) = delete;

  std::map<std::string, std::string> const& get_data() const { return m_data; }

private:
  std::size_t const m_number_of_alleles;
  std::map<std::string, std::string> const m_data;
  EntryTypes const& m_entry_types;
};

namespace impl {
// The items of info (split at ";"; an empty text gives none): key=value
// pairs split at the first "=", a key met again taking the new value, and
// flags without "=" stored with the value "(no value supplied)". An item
// that is already a key (a flag given twice, say) throws
// genfile::BadArgumentError (function
// "genfile::vcf::InfoReader::parse_data()", arguments "data = \"<info>\"").
std::map<std::string, std::string> parse_data(std::string const& info);
}  // namespace impl
}  // namespace vcf
}  // namespace genfile

#endif
