// The request to end the program with a given exit status once the reason has
// already been reported to the user. Program entry returns the code unchanged
// (-1 becomes exit status 255) and prints nothing more.
#ifndef APPCONTEXT_HALTPROGRAMWITHRETURNCODE_HPP
#define APPCONTEXT_HALTPROGRAMWITHRETURNCODE_HPP

#include <exception>

namespace appcontext {
class HaltProgramWithReturnCode : public std::exception {
public:
  explicit HaltProgramWithReturnCode(int return_code) : m_return_code(return_code) {}
  char const* what() const throw() { return "HaltProgramWithReturnCode"; }
  int return_code() const { return m_return_code; }

private:
  int m_return_code;
};
}  // namespace appcontext

#endif
