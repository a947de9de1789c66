/*
 * Gives the base reader a per-variant get() that reads nothing and throws an
 * OperationUnsupportedError quoting the requested spec.
 */
#include "genfile/sources/VariantDataReader.hpp"
#include <string>
#include "genfile/Error.hpp"

namespace genfile {
VariantDataReader::~VariantDataReader() {}

VariantDataReader& VariantDataReader::get(std::string const& spec, PerVariantSetter&) {
  throw genfile::OperationUnsupportedError("genfile::VariantDataReader::get()",
                                           "get per-variant field \"" + spec + "\"", "(variant data reader)");
}
}  // namespace genfile
