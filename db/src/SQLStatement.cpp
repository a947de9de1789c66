/*
 * Reduces C strings, slices and genfile's variant values to the plain types that a concrete
 * statement such as SQLite3Statement binds, so each overload here ends in another bind or in
 * bind_NULL.
 */
#include "db/SQLStatement.hpp"

#include <boost/variant/get.hpp>

#include "genfile/string_utils/slice.hpp"
#include "genfile/values/VariantEntry.hpp"

namespace db {
SQLStatement& SQLStatement::bind(std::size_t i, char const* text) {
  return bind(i, std::string(text));
}

SQLStatement& SQLStatement::bind(std::size_t i, genfile::string_utils::slice const& value) {
  return bind(i, std::string(value.begin(), value.end()));
}

SQLStatement& SQLStatement::bind(std::size_t i, genfile::VariantEntry const& value) {
  genfile::VariantEntry::EntryData const& data = value.get_data();
  switch (value.kind()) {
    case genfile::VariantEntry::eMissing:
      return bind_NULL(i);
    case genfile::VariantEntry::eString:
      return bind(i, boost::get<std::string>(data));
    case genfile::VariantEntry::eInteger:
      return bind(i, int64_t(boost::get<genfile::VariantEntry::Integer>(data)));
    case genfile::VariantEntry::eDouble:
      return bind(i, boost::get<double>(data));
    case genfile::VariantEntry::eChromosome:
      return bind(i, std::string(boost::get<genfile::Chromosome>(data)));
    case genfile::VariantEntry::eGenomePosition: {
      genfile::GenomePosition const& position = boost::get<genfile::GenomePosition>(data);
      std::string const number = std::to_string(position.position);
      // With a chromosome the result is text such as 01:4000000000. Without one it is the number
      // alone, still bound as text, so 7 is stored as '7'.
      return bind(i, position.chromosome.is_missing() ? number : std::string(position.chromosome) + ":" + number);
    }
  }
  // Reached only for a kind outside the cases above, which is then stored as NULL.
  return bind_NULL(i);
}
}  // namespace db
