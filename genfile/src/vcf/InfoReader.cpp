/*
 * Splits the text of an INFO column at semicolons into a map from key to raw value, which the
 * constructor keeps beside the allele count and the entry types.
 */
#include "genfile/vcf/InfoReader.hpp"
#include <string>
#include <vector>
#include "genfile/Error.hpp"
#include "genfile/string_utils/string_utils.hpp"

namespace genfile {
namespace vcf {
InfoReader::InfoReader(std::size_t number_of_alleles, std::string const& info, EntryTypes const& entry_types)
    : m_number_of_alleles(number_of_alleles), m_data(impl::parse_data(info)), m_entry_types(entry_types) {}

namespace impl {
std::map<std::string, std::string> parse_data(std::string const& info) {
  std::map<std::string, std::string> result;
  for (std::string const& item : string_utils::split(info, ";")) {
    if (result.count(item) > 0) {
      throw BadArgumentError("genfile::vcf::InfoReader::parse_data()", "data = \"" + info + "\"", "");
    }
    // Only the first equals sign splits, so a value may hold more: "A=b=c" gives "A" the value
    // "b=c".
    std::size_t const equals = item.find('=');
    if (equals == std::string::npos) {
      result[item] = "(no value supplied)";
    } else {
      result[item.substr(0, equals)] = item.substr(equals + 1);
    }
  }
  return result;
}
}  // namespace impl
}  // namespace vcf
}  // namespace genfile
