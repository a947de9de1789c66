// Reading a list file: identifiers separated by any white space.
#ifndef CORE_READ_WORDS_HPP
#define CORE_READ_WORDS_HPP

#include <string>
#include <vector>

namespace core {
namespace impl {

// Appends every white-space-separated word of the file (gzip when its name
// ends in ".gz") to words, in file order, repeats included. Throws
// genfile::ResourceNotOpenedError with the reason when the file cannot be
// opened, and genfile::InputError naming the file when it cannot be read to
// its end.
void read_words(std::string const& filename, std::vector<std::string>* words);

}  // namespace impl
}  // namespace core

#endif
