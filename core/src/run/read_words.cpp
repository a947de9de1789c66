/*
 * Reads a whole text file into a vector word by word, reporting a failed read as an error on the
 * named file.
 */
#include "run/read_words.hpp"

#include <istream>
#include <memory>

#include "genfile/Error.hpp"
#include "genfile/io/file_utils.hpp"

namespace core {
namespace impl {

void read_words(std::string const& filename, std::vector<std::string>* words) {
  std::unique_ptr<std::istream> file = genfile::open_text_file_for_input(filename);
  std::string word;
  try {
    while (*file >> word) {
      words->push_back(word);
    }
  } catch (std::ios_base::failure const&) {
    throw genfile::InputError(filename, "the file could not be read to its end");
  }
  // A stream that does not throw shows a read failure here; an ordinary end of file does not set
  // bad.
  if (file->bad()) {
    throw genfile::InputError(filename, "the file could not be read to its end");
  }
}

}  // namespace impl
}  // namespace core
