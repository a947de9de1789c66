// Putting a genotype file's input stream back at its start, for the sources
// that read a file more than once (to count its variants, or to start over).
#ifndef GENFILE_IMPL_REWIND_INPUT_HPP
#define GENFILE_IMPL_REWIND_INPUT_HPP

#include <istream>
#include <memory>
#include <string>

#include "genfile/io/CompressionType.hpp"

namespace genfile {
namespace impl {
// Rewinds *stream, which reads filename: by seeking where the stream can,
// otherwise by opening the file again (a compressed stream cannot seek).
// Opening a pipe or a process substitution again would go on where the last
// read stopped, silently losing what was read, so such a file is an
// InputError saying it must be seekable. With can_reopen false (the stream
// was not opened from the file name) a stream that cannot seek is an
// OperationFailedError, as is a file that cannot be opened again: function,
// spec, "reset to start".
void rewind_input(std::unique_ptr<std::istream>* stream, std::string const& filename,
                  CompressionType const& compression_type, bool can_reopen, std::string const& function,
                  std::string const& spec);
}  // namespace impl
}  // namespace genfile

#endif
