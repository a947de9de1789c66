/*
 * Splits a list file with stream extraction, so runs of blanks, tabs and line ends count as one
 * separator.
 */
#include "read_words.hpp"

#include <fstream>

#include "genfile/Error.hpp"

namespace core {
namespace impl {

bool read_words(std::string const& filename, std::vector<std::string>* words) {
  std::ifstream file(filename.c_str());
  if (!file.is_open()) {
    return false;
  }
  std::string word;
  while (file >> word) {
    words->push_back(word);
  }
  // End of file also stops the loop but does not set badbit.
  if (file.bad()) {
    throw genfile::InputError(filename, "the file could not be read to its end");
  }
  return true;
}

}  // namespace impl
}  // namespace core
