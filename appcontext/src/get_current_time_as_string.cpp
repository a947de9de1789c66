/*
 * Turns a time into local date and time text, using the length returned by strftime to size the
 * string.
 */
#include "appcontext/get_current_time_as_string.hpp"

namespace appcontext {
std::string format_time_as_string(std::time_t time) {
  std::tm local = {};
  localtime_r(&time, &local);
  char buffer[64];
  std::size_t const length = std::strftime(buffer, sizeof(buffer), "%Y-%m-%d %H:%M:%S", &local);
  return std::string(buffer, length);
}

std::string get_current_time_as_string() {
  return format_time_as_string(std::time(nullptr));
}
}  // namespace appcontext
