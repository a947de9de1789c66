// The text a results outputter prints for a failure it cannot throw (in a
// destructor).
#ifndef KELSO_DESCRIBE_ERROR_HPP
#define KELSO_DESCRIBE_ERROR_HPP

#include <exception>
#include <string>

namespace kelso {
namespace impl {
// The error's full message where it has one (file errors, database errors),
// else its class name.
std::string describe_error(std::exception const& e);
}  // namespace impl
}  // namespace kelso

#endif
