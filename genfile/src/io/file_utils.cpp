#include "genfile/io/file_utils.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <vector>

#include <boost/iostreams/categories.hpp>
#include <boost/iostreams/filter/gzip.hpp>

#include "genfile/Error.hpp"
#include "io/InputFileBuffer.hpp"

namespace genfile {

namespace impl {
namespace {
namespace io = boost::iostreams;

// True when filename ends in suffix and has something before it.
bool has_suffix_after_a_name(std::string const& filename, std::string const& suffix) {
  return filename.size() > suffix.size() &&
         filename.compare(filename.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool is_gzip(CompressionType const& compression_type) {
  return compression_type == CompressionType("gzip_compression");
}

// The folder part of filename: "." for a bare name, "/" for a file in the root.
std::string folder_of(std::string const& filename) {
  std::size_t const slash = filename.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : filename.substr(0, slash);
}

// Why a file could not be opened, from the system's error code: the
// folder that is missing is named, since "No such file or directory" does
// not say which of the two is meant.
std::string describe_open_failure(std::string const& filename, int error) {
  struct stat status;
  if (error == ENOENT) {
    std::string const folder = folder_of(filename);
    if (::stat(folder.c_str(), &status) != 0) {
      return "the folder \"" + folder + "\" does not exist";
    }
    return "it does not exist";
  }
  if (error == EISDIR) {
    return "it is a folder, not a file";
  }
  if (error == ENOTDIR) {
    return "a part of its folder path is not a folder";
  }
  return std::strerror(error);
}

// What a temporary output file adds to the name of the file it stands for;
// mkostemp replaces the six Xs.
char const temporary_suffix[] = ".tmp-XXXXXX";

// The longest start of name that leaves room for temporary_suffix within
// the longest name that the file system of folder takes, cut before a
// character (never inside a UTF-8 sequence).
std::string stem_that_fits(std::string const& folder, std::string const& name) {
  long const longest = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  std::size_t const room = std::size_t(longest > 0 ? longest : NAME_MAX);
  std::size_t const suffix = sizeof(temporary_suffix) - 1;
  std::size_t end = room > suffix ? std::min(name.size(), room - suffix) : 0;
  while (end > 0 && end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
    --end;
  }
  return name.substr(0, end);
}

// Throws ResourceNotOpenedError with the reason why filename cannot be read.
[[noreturn]] void throw_unreadable(std::string const& filename) {
  int const descriptor = ::open(filename.c_str(), O_RDONLY | O_CLOEXEC);
  int const error = errno;
  if (descriptor >= 0) {
    ::close(descriptor);
  }
  throw ResourceNotOpenedError(filename, ResourceNotOpenedError::eInput,
                               descriptor >= 0 ? "it could not be read" : describe_open_failure(filename, error));
}

// An input file as a standard stream, over a buffer that reads the file
// (and inflates gzip) in large blocks. A damaged or unreadable file throws
// genfile::InputError naming it: badbit is set to throw, so the error
// reaches the reader instead of looking like the end of the data.
class InputFileStream : public std::istream {
public:
  InputFileStream(std::string const& filename, int descriptor, bool gzip)
      : std::istream(nullptr), m_buffer(filename, descriptor, gzip) {
    rdbuf(&m_buffer);
    exceptions(std::ios::badbit);
  }

private:
  InputFileBuffer m_buffer;
};

std::unique_ptr<std::istream> open_file_for_input(std::string const& filename,
                                                  CompressionType const& compression_type) {
  // A folder opens like a file on this system and then reads as empty.
  struct stat status;
  if (::stat(filename.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
    throw ResourceNotOpenedError(filename, ResourceNotOpenedError::eInput, describe_open_failure(filename, EISDIR));
  }
  int const descriptor = ::open(filename.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    throw_unreadable(filename);
  }
  return std::unique_ptr<std::istream>(new InputFileStream(filename, descriptor, is_gzip(compression_type)));
}

// An output file, as the buffer of a standard stream. Boost's own output
// streams are not used here: its file device reports a failed write as a
// short count, which its gzip filter retries for ever, and its stream
// buffers swallow failures met while flushing or closing. Here Boost's gzip
// compressor writes straight into the file descriptor, and every failure
// is thrown as genfile::InputError naming the file.
class OutputFileBuffer : public std::streambuf {
public:
  // Opens filename (or takes the standard output, for to_stdout) and throws
  // ResourceNotOpenedError when it cannot be opened. With replace, a regular
  // file (or a new one) is written under a temporary name in its folder and
  // moved over filename when it is closed without a failure.
  OutputFileBuffer(std::string const& filename, bool gzip, bool to_stdout, bool replace)
      : m_filename(filename), m_descriptor(-1), m_owns_descriptor(!to_stdout), m_buffer(1 << 16), m_closed(false) {
    if (gzip) {
      m_compressor.reset(new io::gzip_compressor());
    }
    if (to_stdout) {
      // What was written to std::cout before goes first.
      std::cout.flush();
      m_descriptor = STDOUT_FILENO;
    } else if (!(replace && open_temporary())) {
      m_descriptor = ::open(filename.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (m_descriptor == -1) {
        throw ResourceNotOpenedError(filename, ResourceNotOpenedError::eOutput, describe_open_failure(filename, errno));
      }
    }
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
  }

  OutputFileBuffer(OutputFileBuffer const&) = delete;
  OutputFileBuffer& operator=(OutputFileBuffer const&) = delete;

  ~OutputFileBuffer() override {
    // Every failure recorded so far was thrown to the writer.
    bool const reported = !m_failure.empty();
    try {
      close();
    } catch (...) {
    }
    if (!reported && !m_failure.empty()) {
      try {
        std::cerr << "!! Error: the output file \"" << m_filename << "\" is incomplete: " << m_failure << ".\n";
      } catch (...) {
      }
    }
  }

  // See close_output_file.
  void close() { finish(true); }

  // See set_aside_output_file.
  std::string set_aside() {
    std::string const holder = m_temporary.empty() ? m_filename : m_temporary;
    finish(false);
    return holder;
  }

  // Completes the output; with a temporary file, moves it over the file it
  // replaces (when replace is set) or leaves it where it is.
  void finish(bool replace) {
    if (!m_closed) {
      if (m_failure.empty()) {
        try {
          write_buffer();
          if (m_compressor) {
            Device device{this};
            m_compressor->close(device, std::ios::out);
          }
        } catch (InputError const&) {
          // Recorded in m_failure.
        } catch (std::exception const& e) {
          record_failure(std::string("the data could not be compressed (") + e.what() + ")");
        }
      }
      release_descriptor();
      if (!m_temporary.empty()) {
        // An output that failed is not complete: the file it was to
        // replace keeps its contents.
        if (m_failure.empty() && replace && ::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
          record_failure("it could not be moved into place from \"" + m_temporary + "\" (" + std::strerror(errno) +
                         ")");
        }
        if (!m_failure.empty()) {
          ::unlink(m_temporary.c_str());
        }
        m_temporary.clear();
      }
    }
    if (!m_failure.empty()) {
      throw OutputError(m_filename, m_failure);
    }
  }

  // See discard_output_file.
  void discard() {
    if (m_closed) {
      return;
    }
    if (m_temporary.empty()) {
      // Written directly: there is nothing to go back to.
      try {
        close();
      } catch (InputError const&) {
      }
      return;
    }
    setp(m_buffer.data(), m_buffer.data());
    release_descriptor();
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
  }

protected:
  int_type overflow(int_type c) override {
    write_buffer();
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(c);
      pbump(1);
    }
    return traits_type::not_eof(c);
  }

  // Throws rather than returning -1, so that std::ostream::flush passes the
  // error that names the file on to the writer.
  int sync() override {
    write_buffer();
    return 0;
  }

private:
  // The end of the chain for the compressor.
  struct Device {
    typedef char char_type;
    typedef io::sink_tag category;
    OutputFileBuffer* file;
    std::streamsize write(char const* data, std::streamsize n) {
      file->write_to_descriptor(data, static_cast<std::size_t>(n));
      return n;
    }
  };

  // Creates the temporary file that stands in for filename until close(),
  // when filename is a regular file or does not exist yet; returns false
  // when filename is to be written directly (a device, a pipe, a dangling
  // link, or a file in a folder that only lets it be rewritten in place).
  bool open_temporary() {
    struct stat link_status, status;
    bool const exists = ::lstat(m_filename.c_str(), &link_status) == 0;
    bool const resolves = ::stat(m_filename.c_str(), &status) == 0;
    if (exists && !resolves) {
      return false;
    }
    if (exists && S_ISDIR(status.st_mode)) {
      throw ResourceNotOpenedError(m_filename, ResourceNotOpenedError::eOutput,
                                   describe_open_failure(m_filename, EISDIR));
    }
    if (exists && !S_ISREG(status.st_mode)) {
      return false;
    }
    m_target = m_filename;
    if (exists) {
      // A link is written through: the file it points to is replaced.
      std::unique_ptr<char, void (*)(void*)> const resolved(::realpath(m_filename.c_str(), nullptr), std::free);
      if (resolved) {
        m_target = resolved.get();
      }
      if (::access(m_target.c_str(), W_OK) != 0) {
        throw ResourceNotOpenedError(m_filename, ResourceNotOpenedError::eOutput,
                                     describe_open_failure(m_filename, errno));
      }
    }
    std::string const folder = folder_of(m_target);
    std::string const name = m_target.substr(m_target.rfind('/') == std::string::npos ? 0 : m_target.rfind('/') + 1);
    std::string const prefix = folder == "." ? "" : folder + "/";
    std::vector<char> name_template;
    auto const create = [&](std::string const& stem) {
      std::string const pattern = prefix + stem + temporary_suffix;
      name_template.assign(pattern.begin(), pattern.end());
      name_template.push_back('\0');
      return ::mkostemp(name_template.data(), O_CLOEXEC);
    };
    m_descriptor = create(name);
    if (m_descriptor == -1 && errno == ENAMETOOLONG) {
      // A name the file system takes may leave no room for the suffix:
      // the temporary file then takes as much of the name as fits.
      std::string const stem = stem_that_fits(folder, name);
      if (stem.size() < name.size()) {
        m_descriptor = create(stem);
      } else {
        errno = ENAMETOOLONG;
      }
    }
    if (m_descriptor == -1) {
      int const error = errno;
      if (exists && (error == EACCES || error == EPERM || error == EROFS)) {
        return false;
      }
      throw ResourceNotOpenedError(m_filename, ResourceNotOpenedError::eOutput, describe_open_failure(m_target, error));
    }
    m_temporary = name_template.data();
    // The permissions an ordinary new file, or the file replaced, would have.
    mode_t mode = status.st_mode & 07777;
    if (!exists) {
      mode_t const mask = ::umask(0);
      ::umask(mask);
      mode = 0666 & ~mask;
    }
    ::fchmod(m_descriptor, mode);
    return true;
  }

  void release_descriptor() {
    m_closed = true;
    setp(nullptr, nullptr);
    m_compressor.reset();
    if (m_owns_descriptor && m_descriptor != -1 && ::close(m_descriptor) != 0 && errno != EINTR) {
      record_failure(std::string("the file could not be closed (") + std::strerror(errno) + ")");
    }
    m_descriptor = -1;
  }

  // Hands the buffered bytes on, through the compressor when there is one.
  void write_buffer() {
    if (!m_failure.empty()) {
      throw OutputError(m_filename, m_failure);
    }
    if (m_closed) {
      fail("the file was written to after it was closed");
    }
    std::streamsize const n = pptr() - pbase();
    setp(m_buffer.data(), m_buffer.data() + m_buffer.size());
    if (!m_compressor) {
      write_to_descriptor(m_buffer.data(), static_cast<std::size_t>(n));
      return;
    }
    std::streamsize consumed = 0;
    try {
      Device device{this};
      consumed = m_compressor->write(device, m_buffer.data(), n);
    } catch (InputError const&) {
      throw;
    } catch (std::exception const& e) {
      fail(std::string("the data could not be compressed (") + e.what() + ")");
    }
    if (consumed != n) {
      fail("the compressor did not take all the data");
    }
  }

  void write_to_descriptor(char const* data, std::size_t n) {
    while (n > 0) {
      ssize_t const written = ::write(m_descriptor, data, n);
      if (written < 0 && errno == EINTR) {
        continue;
      }
      if (written < 0) {
        fail(std::strerror(errno));
      }
      if (written == 0) {
        fail("no byte was accepted");
      }
      data += written;
      n -= static_cast<std::size_t>(written);
    }
  }

  // The first failure is the one reported, also by every later operation.
  void record_failure(std::string const& what) {
    if (m_failure.empty()) {
      m_failure = what;
    }
  }

  [[noreturn]] void fail(std::string const& what) {
    record_failure(what);
    throw OutputError(m_filename, m_failure);
  }

  std::string const m_filename;
  // With a temporary file: its name, and the file it replaces when closed.
  std::string m_temporary;
  std::string m_target;
  int m_descriptor;
  bool const m_owns_descriptor;
  std::unique_ptr<io::gzip_compressor> m_compressor;
  std::vector<char> m_buffer;
  std::string m_failure;
  bool m_closed;
};

class OutputFileStream : public std::ostream {
public:
  OutputFileStream(std::string const& filename, bool gzip, bool to_stdout, bool replace)
      : std::ostream(nullptr), m_buffer(filename, gzip, to_stdout, replace) {
    rdbuf(&m_buffer);
    exceptions(std::ios::badbit);
  }
  void close() { m_buffer.close(); }
  std::string set_aside() { return m_buffer.set_aside(); }
  void discard() { m_buffer.discard(); }

private:
  OutputFileBuffer m_buffer;
};

std::unique_ptr<std::ostream> open_file_for_output(std::string const& filename, CompressionType const& compression_type,
                                                   bool dash_is_stdout, bool replace = false) {
  return std::unique_ptr<std::ostream>(
      new OutputFileStream(filename, is_gzip(compression_type), dash_is_stdout && filename == "-", replace));
}
}  // namespace
}  // namespace impl

CompressionType get_compression_type_indicated_by_filename(std::string const& filename) {
  if (impl::has_suffix_after_a_name(filename, ".gz")) {
    return CompressionType("gzip_compression");
  }
  return CompressionType("no_compression");
}

std::unique_ptr<std::istream> open_text_file_for_input(std::string const& filename,
                                                       CompressionType const& compression_type) {
  return impl::open_file_for_input(filename, compression_type);
}

std::unique_ptr<std::istream> open_text_file_for_input(std::string const& filename) {
  return open_text_file_for_input(filename, get_compression_type_indicated_by_filename(filename));
}

std::unique_ptr<std::istream> open_binary_file_for_input(std::string const& filename,
                                                         CompressionType const& compression_type) {
  return impl::open_file_for_input(filename, compression_type);
}

std::unique_ptr<std::istream> open_binary_file_for_input(std::string const& filename) {
  return open_binary_file_for_input(filename, get_compression_type_indicated_by_filename(filename));
}

std::unique_ptr<std::ostream> open_text_file_for_output(std::string const& filename,
                                                        CompressionType const& compression_type) {
  return impl::open_file_for_output(filename, compression_type, true);
}

std::unique_ptr<std::ostream> open_text_file_for_output(std::string const& filename) {
  return open_text_file_for_output(filename, get_compression_type_indicated_by_filename(filename));
}

std::unique_ptr<std::ostream> open_binary_file_for_output(std::string const& filename,
                                                          CompressionType const& compression_type) {
  return impl::open_file_for_output(filename, compression_type, false);
}

std::unique_ptr<std::ostream> open_binary_file_for_output(std::string const& filename) {
  return open_binary_file_for_output(filename, get_compression_type_indicated_by_filename(filename));
}

std::unique_ptr<std::ostream> open_text_file_for_replacement(std::string const& filename,
                                                             CompressionType const& compression_type) {
  return impl::open_file_for_output(filename, compression_type, true, true);
}

void discard_output_file(std::ostream& stream) {
  if (impl::OutputFileStream* file = dynamic_cast<impl::OutputFileStream*>(&stream)) {
    file->discard();
  }
}

std::string set_aside_output_file(std::ostream& stream) {
  if (impl::OutputFileStream* file = dynamic_cast<impl::OutputFileStream*>(&stream)) {
    return file->set_aside();
  }
  stream.flush();
  return "";
}

void close_output_file(std::ostream& stream) {
  if (impl::OutputFileStream* file = dynamic_cast<impl::OutputFileStream*>(&stream)) {
    file->close();
  } else {
    stream.flush();
  }
}

int count_lines_left_in_stream(std::istream& stream, bool allow_two_trailing_newlines) {
  std::size_t const buffer_size = 1024 * 1024;
  std::vector<char> buffer(buffer_size);
  std::int64_t lines = 0;
  std::uint64_t characters = 0;
  char last = '\0';
  char before_last = '\0';
  auto const check_count = [&lines]() {
    if (lines > std::numeric_limits<int>::max()) {
      throw MalformedInputError("(stream)", "too many lines to count", std::numeric_limits<int>::max(), -1);
    }
  };
  try {
    do {
      stream.read(buffer.data(), static_cast<std::streamsize>(buffer_size));
      std::size_t const n = static_cast<std::size_t>(stream.gcount());
      lines += std::count(buffer.data(), buffer.data() + n, '\n');
      check_count();
      if (n >= 2) {
        before_last = buffer[n - 2];
        last = buffer[n - 1];
      } else if (n == 1) {
        before_last = last;
        last = buffer[0];
      }
      characters += n;
    } while (stream);
  } catch (InputError const& e) {
    // A damaged compressed file, reported by the stream with its name.
    throw MalformedInputError(e.source(), e.message(), static_cast<int>(lines), -1);
  }
  if (!allow_two_trailing_newlines && characters >= 2 && last == '\n' && before_last == '\n') {
    throw FileHasTwoTrailingNewlinesError("(stream)", static_cast<int>(lines), -1);
  }
  if (characters > 0 && last != '\n') {
    ++lines;
    check_count();
  }
  if (!stream.eof() || stream.bad()) {
    throw MalformedInputError("(stream)", static_cast<int>(lines), -1);
  }
  return static_cast<int>(lines);
}

std::string replace_or_add_extension(std::string const& filename, std::string const& extension) {
  std::size_t const last_slash = filename.rfind('/');
  std::size_t const name_start = (last_slash == std::string::npos) ? 0 : last_slash + 1;
  std::size_t const last_dot = filename.rfind('.');
  std::size_t const stem_end = (last_dot == std::string::npos || last_dot < name_start) ? filename.size() : last_dot;
  std::string result = filename.substr(0, stem_end);
  if (!extension.empty() && extension[0] != '.') {
    result += ".";
  }
  return result + extension;
}

std::string get_gen_file_extension_if_present(std::string const& filename) {
  static char const* const candidates[] = {".gen", ".gen.gz", ".bgen", ".vcf", ".vcf.gz"};
  for (char const* const candidate : candidates) {
    if (impl::has_suffix_after_a_name(filename, candidate)) {
      return candidate;
    }
  }
  return "";
}

std::string strip_gen_file_extension_if_present(std::string const& filename) {
  return filename.substr(0, filename.size() - get_gen_file_extension_if_present(filename).size());
}

boost::optional<std::string> free_file_stem(std::string const& stem, std::string const& short_name,
                                            std::vector<std::string> const& endings) {
  std::size_t const slash = stem.rfind('/');
  std::string const folder = slash == std::string::npos ? std::string() : stem.substr(0, slash + 1);
  int const most_numbers = 1000;
  for (std::string const& wanted : {stem, folder + short_name}) {
    bool writable = true;
    for (int n = 1; n <= most_numbers && writable; ++n) {
      std::string const candidate = n == 1 ? wanted : wanted + "_" + std::to_string(n);
      bool taken = false;
      for (std::string const& ending : endings) {
        // A link that points nowhere is taken too: writing to it would
        // create the file it names.
        struct stat status;
        if (::lstat((candidate + ending).c_str(), &status) == 0) {
          taken = true;
        } else if (errno != ENOENT) {
          writable = false;
        }
      }
      if (writable && !taken) {
        return candidate;
      }
    }
  }
  return boost::none;
}

std::string create_temporary_filename() {
  // mkstemp creates the file atomically, so no other process can take the
  // name between choosing it and using it.
  std::string const directory = P_tmpdir;
  std::vector<char> name_template(directory.begin(), directory.end());
  std::string const pattern = "/genfile_XXXXXX";
  name_template.insert(name_template.end(), pattern.begin(), pattern.end());
  name_template.push_back('\0');
  int const fd = ::mkstemp(name_template.data());
  if (fd == -1) {
    throw OperationFailedError("genfile::create_temporary_filename()", directory,
                               std::string("create temporary file: ") + std::strerror(errno));
  }
  ::close(fd);
  return std::string(name_template.data());
}

Chromosome get_chromosome_indicated_by_filename(std::string const& filename) {
  std::vector<Chromosome> found;
  for (int code = 1; code <= 22; ++code) {
    std::string const text = (code < 10 ? "0" : "") + std::to_string(code);
    if (filename.find(text) != std::string::npos) {
      found.push_back(Chromosome(code));
    }
  }
  if (filename.find("XY") != std::string::npos) {
    found.push_back(Chromosome(Chromosome::eXY));
  }
  if (filename.find("MT") != std::string::npos) {
    found.push_back(Chromosome(Chromosome::eMT));
  }
  return found.size() == 1 ? found.front() : Chromosome();
}

}  // namespace genfile
