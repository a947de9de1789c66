/*
 * Refuses values by default: each of the four value overloads throws BadArgumentError through
 * refuse(), so a value kind that a derived setter does not override ends as an error and is not
 * silently dropped.
 */
#include "genfile/vcf/EntrySetter.hpp"
#include <string>
#include "genfile/Error.hpp"

namespace genfile {
namespace vcf {
namespace impl {
namespace {
void refuse(std::string const& kind, std::string const& value) {
  throw genfile::BadArgumentError("genfile::vcf::EntrySetter::operator()", "value=" + value,
                                  "this setter does not accept a " + kind + " value");
}
}  // namespace
}  // namespace impl

EntrySetter::~EntrySetter() {}

void EntrySetter::operator()(MissingValue const) {
  impl::refuse("missing", "NA");
}

// The quotes keep an empty or blank text visible in the message.
void EntrySetter::operator()(std::string& value) {
  impl::refuse("text", "\"" + value + "\"");
}

void EntrySetter::operator()(Integer const value) {
  impl::refuse("integer", std::to_string(value));
}

void EntrySetter::operator()(double const value) {
  impl::refuse("floating-point", std::to_string(value));
}
}  // namespace vcf
}  // namespace genfile
