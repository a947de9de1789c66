// Opening of plain and gzip-compressed files, and small file-name operations.
// Every file of the system is opened here: compression is decided by the name
// alone (".gz"), and the caller gets an owned standard stream that it reads or
// writes without regard to the compression.
#ifndef GENFILE_FILE_UTILS_HPP
#define GENFILE_FILE_UTILS_HPP

#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <boost/optional.hpp>

#include "genfile/io/CompressionType.hpp"
#include "genfile/values/Chromosome.hpp"

namespace genfile {

// "gzip_compression" when filename is longer than three characters and ends in
// ".gz" (case-sensitive), otherwise "no_compression". The content is never read.
CompressionType get_compression_type_indicated_by_filename(std::string const& filename);

// Opens filename for reading (text or binary mode), with a gzip decompressor in
// front for "gzip_compression"; without a compression argument it is taken from
// the name. The caller owns the stream; destroying it closes the file.
// Throws genfile::ResourceNotOpenedError (source: filename as given) when the
// file cannot be opened, with the reason: it does not exist, its folder does
// not exist, it is a folder, or the system's reason (such as "Permission
// denied").
// Damaged data never reads as a shorter file: the stream has badbit in its
// exceptions(), so a read that meets a truncated gzip member, a missing
// trailer, a checksum mismatch or trailing bytes that are not gzip throws
// genfile::InputError naming the file. A file of several gzip members (as
// made by concatenating .gz files) is read to its end.
std::unique_ptr<std::istream> open_text_file_for_input(std::string const& filename,
                                                       CompressionType const& compression_type);
std::unique_ptr<std::istream> open_text_file_for_input(std::string const& filename);
std::unique_ptr<std::istream> open_binary_file_for_input(std::string const& filename,
                                                         CompressionType const& compression_type);
std::unique_ptr<std::istream> open_binary_file_for_input(std::string const& filename);

// Opens filename for writing (created, or truncated when it exists), with a
// gzip compressor in front for "gzip_compression"; without a compression
// argument it is taken from the name. A text output named "-" is the standard
// output, which is flushed but never closed. The caller owns the stream.
// Throws genfile::ResourceNotOpenedError (source: filename as given, an
// output) when the file cannot be opened, with the reason (its folder does
// not exist, it is a folder, or the system's reason).
// Every failed write (a full disk, a closed pipe) throws genfile::OutputError
// naming the file and the system's reason, whether it happens while writing,
// flushing or closing;
// after one failure every later write and the close throw too. A writer calls
// close_output_file before it counts the output as complete: a gzip file only
// gets its trailer there. Destroying a stream that was not closed closes it
// without throwing, and a failure that shows only then is written to the
// standard error stream.
std::unique_ptr<std::ostream> open_text_file_for_output(std::string const& filename,
                                                        CompressionType const& compression_type);
std::unique_ptr<std::ostream> open_text_file_for_output(std::string const& filename);
std::unique_ptr<std::ostream> open_binary_file_for_output(std::string const& filename,
                                                          CompressionType const& compression_type);
std::unique_ptr<std::ostream> open_binary_file_for_output(std::string const& filename);

// Opens filename for writing as open_text_file_for_output does, except that
// a regular file (or a new one) is written under a temporary name in the
// same folder ("<name>.tmp-" and six characters; where that is longer than
// the file system takes, the name is cut short before ".tmp-"), which
// close_output_file (or destroying the stream) moves over filename once
// everything was written without a failure; until then filename keeps its
// old contents. A link is written through: the file it points to is
// replaced. The new file gets the permissions of the file it replaces, or
// those of an ordinary new file. The standard output ("-"), a device or a
// pipe is written directly. An existing file that is not writable, or a
// folder in which no file can be created, is refused now with
// genfile::ResourceNotOpenedError; a file that is writable in a folder that
// is not is rewritten in place.
std::unique_ptr<std::ostream> open_text_file_for_replacement(std::string const& filename,
                                                             CompressionType const& compression_type);

// Abandons a stream returned by open_text_file_for_replacement: removes its
// temporary file, so that the file it was to replace keeps its old contents.
// A stream written directly is closed; every other stream is left alone.
// Never throws; nothing may be written afterwards.
void discard_output_file(std::ostream& stream);

// Completes a stream returned by open_text_file_for_replacement as
// close_output_file does, except that a temporary file is left where it is,
// under its temporary name, and the file it was to replace keeps its old
// contents: for the output of a run that did not complete. Returns the name
// of the file that holds the output (the temporary name, or the name given
// when the stream was written directly; "" for any other stream). Throws as
// close_output_file does; the temporary file is then removed.
std::string set_aside_output_file(std::ostream& stream);

// Completes a stream returned by open_text_file_for_output or
// open_binary_file_for_output: writes what it holds and the gzip trailer,
// then closes the file (the standard output is flushed, not closed). Throws
// genfile::OutputError naming the file when this or any earlier write failed,
// also when called again. The stream takes no output afterwards. Any other
// stream is only flushed.
void close_output_file(std::ostream& stream);

// The number of lines from the current position to the end of stream: the
// newline bytes, plus one when the last byte is not a newline. Reads in 1 MiB
// chunks and leaves the stream at its end, failed. Unless
// allow_two_trailing_newlines, a stream ending in two newlines throws
// genfile::FileHasTwoTrailingNewlinesError (source "(stream)", line = the
// count). A read that stops before the end throws genfile::MalformedInputError
// (line = lines counted so far; source "(stream)", or the file name when the
// stream reported one).
int count_lines_left_in_stream(std::istream& stream, bool allow_two_trailing_newlines);

// filename up to its extension, then "." unless extension is empty or starts
// with ".", then extension. The extension of the name is the text from the last
// "." after the last "/"; a name without one gets the extension added.
std::string replace_or_add_extension(std::string const& filename, std::string const& extension);

// The first of ".gen", ".gen.gz", ".bgen", ".vcf", ".vcf.gz" that ends filename,
// provided filename is longer than it; otherwise "".
std::string get_gen_file_extension_if_present(std::string const& filename);

// filename without the extension found by get_gen_file_extension_if_present.
std::string strip_gen_file_extension_if_present(std::string const& filename);

// A stem for the files that a command given as advice writes: `stem`, or
// where no name made of it can be written, `short_name` in the folder of
// `stem`; as it is or followed by "_2", "_3" and so on up to "_1000", the
// first that names no file with any of `endings` (looked up from the current
// folder, as the user's shell would). Such a command never writes over a
// file of the user's. A name that cannot be looked up (longer than the
// system allows, or in a folder that cannot be searched) cannot be written
// either; none when neither stem leaves a name that can. Never throws.
boost::optional<std::string> free_file_stem(std::string const& stem, std::string const& short_name,
                                            std::vector<std::string> const& endings);

// Creates a new empty file in the system's temporary directory, with a name
// that no other file had, and returns its name; the caller removes it. Throws
// genfile::OperationFailedError when no file can be created.
std::string create_temporary_filename();

// The chromosome whose text form occurs in filename: the two-digit autosome
// forms "01" to "22", "XY" and "MT" are looked for anywhere in the name (X and
// Y are not). Exactly one found gives that chromosome; none or several give
// the missing chromosome, Chromosome::eUnknown.
Chromosome get_chromosome_indicated_by_filename(std::string const& filename);

}  // namespace genfile

#endif
