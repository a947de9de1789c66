// Text handling shared by the whole system (namespace genfile::string_utils):
// views of parts of strings, splitting, stripping, joining, case conversion,
// wrapping, and strict conversion between text and numbers.
#ifndef GENFILE_STRING_UTILS_HPP
#define GENFILE_STRING_UTILS_HPP

#include "genfile/string_utils/StringConversionError.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "genfile/string_utils/slice.hpp"
#include "genfile/string_utils/string_utils.hpp"

#endif
