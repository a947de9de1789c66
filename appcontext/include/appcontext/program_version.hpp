// The version of the program, shown in the banner and recorded with every
// analysis written to a results database.
#ifndef APPCONTEXT_PROGRAM_VERSION_HPP
#define APPCONTEXT_PROGRAM_VERSION_HPP

namespace appcontext {
constexpr char const* program_version = "1.0.0";
}  // namespace appcontext

#endif
