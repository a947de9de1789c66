/*
 * Turns a caught exception into text by testing its runtime type against the two error families
 * that format their own message, and falls back to what().
 */
#include "describe_error.hpp"

#include "db/Error.hpp"
#include "genfile/Error.hpp"

namespace kelso {
namespace impl {
std::string describe_error(std::exception const& e) {
  if (genfile::InputError const* input_error = dynamic_cast<genfile::InputError const*>(&e)) {
    return input_error->format_message();
  }
  if (db::Error const* db_error = dynamic_cast<db::Error const*>(&e)) {
    return db_error->format_message();
  }
  return e.what();
}
}  // namespace impl
}  // namespace kelso
