// Wall-clock time stamps for analysis names and result records.
#ifndef APPCONTEXT_GET_CURRENT_TIME_AS_STRING_HPP
#define APPCONTEXT_GET_CURRENT_TIME_AS_STRING_HPP

#include <ctime>
#include <string>

namespace appcontext {
// The current local time as "YYYY-MM-DD HH:MM:SS" (19 characters). Never throws
// beyond memory exhaustion.
std::string get_current_time_as_string();

// The local time of `time` in the same format; the function above applied to now.
std::string format_time_as_string(std::time_t time);
}  // namespace appcontext

#endif
