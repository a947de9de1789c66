// Reading a list file: identifiers separated by any white space.
#ifndef CORE_READ_WORDS_HPP
#define CORE_READ_WORDS_HPP

#include <string>
#include <vector>

namespace core {
namespace impl {

// Appends every white-space-separated word of the file to words, in file
// order, repeats included. Returns false, reading nothing, when the file
// cannot be opened; throws genfile::InputError naming the file when it
// cannot be read to its end.
bool read_words(std::string const& filename, std::vector<std::string>* words);

}  // namespace impl
}  // namespace core

#endif
