/*
 * Puts a stream back at its first byte in two stages: a seek on the existing object, then, if that
 * fails or the data is compressed, a newly opened stream in its place.
 */
#include "io/rewind_input.hpp"

#include <sys/stat.h>

#include "genfile/Error.hpp"
#include "genfile/io/file_utils.hpp"

namespace genfile {
namespace impl {
void rewind_input(std::unique_ptr<std::istream>* stream, std::string const& filename,
                  CompressionType const& compression_type, bool can_reopen, std::string const& function,
                  std::string const& spec) {
  if (compression_type == CompressionType("no_compression")) {
    // A read that hit the end leaves failbit set, and seekg does nothing while it is set, so clear
    // comes first.
    try {
      (*stream)->clear();
      (*stream)->seekg(0);
      if (!(*stream)->fail()) {
        return;
      }
    } catch (std::exception const&) {
      // A stream that cannot seek may say so by throwing.
    }
  }
  if (!can_reopen) {
    throw OperationFailedError(function, spec, "reset to start");
  }
  struct stat status;
  // When stat itself fails, control goes on to the open below, which reports the failure.
  if (::stat(filename.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    throw InputError(filename,
                     "the file must be seekable, since it is read more than once, but it is a pipe or a process "
                     "substitution, which can be read only once; write it to a file first");
  }
  // Success destroys the old stream, so references to it dangle; a throw leaves it in place.
  try {
    *stream = open_text_file_for_input(filename, compression_type);
  } catch (ResourceNotOpenedError const&) {
    throw OperationFailedError(function, spec, "reset to start");
  }
}
}  // namespace impl
}  // namespace genfile
