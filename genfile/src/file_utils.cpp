/*
 * Opens files as Boost filtering streams that compress or decompress gzip on the way, and adds
 * helpers for line counts, filename extensions, temporary files and chromosome codes in names. The
 * public open functions fix the mode and pass on to one internal function for input and one for
 * output; overloads without a compression type first derive it from the filename suffix. Gzip
 * input runs through a filter that turns decompression failures into errors naming the file, and
 * the streams throw on badbit so that these errors reach the reader. The line counter relies on
 * this and catches them.
 */
#include "genfile/file_utils.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <vector>

#include <boost/iostreams/device/file.hpp>
#include <boost/iostreams/filter/gzip.hpp>
#include <boost/iostreams/filtering_stream.hpp>

#include "genfile/Error.hpp"

namespace genfile {

namespace impl {
  namespace io = boost::iostreams;

  // The gzip decompressor, with its failures turned into an error that names
  // the file and says what is wrong. Without this a damaged file would only
  // set badbit, which a reader can take for the end of the data.
  class NamedGzipDecompressor {
   public:
    typedef char char_type;
    // Boost picks the calls it makes from these tags: block reads through read(), and close() when
    // the chain is closed.
    struct category : io::multichar_input_filter_tag, io::closable_tag {};

    explicit NamedGzipDecompressor(std::string const& filename) : m_filename(filename) {}

    template <typename Source>
    std::streamsize read(Source& source, char* s, std::streamsize n) {
      try {
        return m_decompressor.read(source, s, n);
      } catch (io::gzip_error const& e) {
        // Thrown inside a stream buffer, so an istream turns it into badbit and passes it on only
        // if its exception mask includes badbit.
        throw InputError(m_filename, describe(e));
      }
    }

    template <typename Source>
    void close(Source& source) {
      // Nothing read can be lost by closing an input; an error here only
      // repeats one that reading has reported.
      try {
        m_decompressor.close(source, std::ios::in);
      } catch (io::gzip_error const&) {
      }
    }

   private:
    static std::string describe(io::gzip_error const& e) {
      switch (e.error()) {
        case io::gzip::bad_header:
          return "the gzip data is damaged: a gzip header is missing or invalid (the file is empty, is not gzip, "
                 "or has bytes that are not gzip after its end)";
        case io::gzip::bad_footer:
          return "the gzip data is truncated: it ends before the trailer of its last member";
        case io::gzip::bad_crc:
          return "the gzip data is damaged: its checksum does not match";
        case io::gzip::zlib_error:
          // zlib gives buf_error when it can make no progress, which here means that the input ran
          // out before the compressed data did.
          if (e.zlib_error_code() == io::zlib::buf_error) {
            return "the gzip data is truncated: it ends inside compressed data";
          }
          if (e.zlib_error_code() == io::zlib::data_error) {
            return "the gzip data is damaged: the compressed data is invalid";
          }
          return "the gzip data cannot be decompressed (zlib error " + std::to_string(e.zlib_error_code()) + ")";
        default:
          return "the gzip data is damaged (error " + std::to_string(e.error()) + ")";
      }
    }

    std::string m_filename;
    io::gzip_decompressor m_decompressor;
  };

  static bool is_gzip(CompressionType const& compression_type) {
    return compression_type == CompressionType("gzip_compression");
  }

  static std::unique_ptr<std::istream> open_file_for_input(std::string const& filename,
                                                           CompressionType const& compression_type,
                                                           std::ios::openmode mode) {
    std::unique_ptr<io::filtering_istream> stream(new io::filtering_istream);
    if (is_gzip(compression_type)) {
      // Filters must go in before the file, because pushing a device completes the chain. Reads
      // then pull bytes from the file through the decompressor.
      stream->push(NamedGzipDecompressor(filename));
    }
    io::file_source file(filename, mode);
    if (!file.is_open()) {
      throw ResourceNotOpenedError(filename);
    }
    stream->push(file);
    // Without this mask the stream would swallow the filter's InputError, and a damaged file would
    // look like a short one.
    stream->exceptions(std::ios::badbit);
    return stream;
  }

  static std::unique_ptr<std::ostream> open_file_for_output(std::string const& filename,
                                                            CompressionType const& compression_type,
                                                            std::ios::openmode mode, bool dash_is_stdout) {
    std::unique_ptr<io::filtering_ostream> stream(new io::filtering_ostream);
    if (is_gzip(compression_type)) {
      // The gzip trailer is written when the chain is closed, so the output is complete only after
      // the returned stream is destroyed or reset.
      stream->push(io::gzip_compressor());
    }
    // Standard output is attached by reference and stays open after the returned stream is gone.
    // Binary output passes false here, so "-" then names an ordinary file.
    if (dash_is_stdout && filename == "-") {
      stream->push(std::cout);
    } else {
      // Existing contents are discarded as soon as the file opens, before anything is written.
      io::file_sink file(filename, mode | std::ios::trunc);
      if (!file.is_open()) {
        throw ResourceNotOpenedError(filename);
      }
      stream->push(file);
    }
    stream->exceptions(std::ios::badbit);
    return stream;
  }
}  // namespace impl

// Goes by the name alone, not the contents, and is case-sensitive. The name must be longer than
// the suffix, so a file called just ".gz" counts as uncompressed.
CompressionType get_compression_type_indicated_by_filename(std::string const& filename) {
  std::string const suffix = ".gz";
  if (filename.size() > suffix.size() && filename.compare(filename.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return CompressionType("gzip_compression");
  }
  return CompressionType("no_compression");
}

std::unique_ptr<std::istream> open_text_file_for_input(std::string const& filename,
                                                       CompressionType const& compression_type) {
  return impl::open_file_for_input(filename, compression_type, std::ios::in);
}

std::unique_ptr<std::istream> open_text_file_for_input(std::string const& filename) {
  return open_text_file_for_input(filename, get_compression_type_indicated_by_filename(filename));
}

std::unique_ptr<std::istream> open_binary_file_for_input(std::string const& filename,
                                                         CompressionType const& compression_type) {
  return impl::open_file_for_input(filename, compression_type, std::ios::in | std::ios::binary);
}

std::unique_ptr<std::istream> open_binary_file_for_input(std::string const& filename) {
  return open_binary_file_for_input(filename, get_compression_type_indicated_by_filename(filename));
}

std::unique_ptr<std::ostream> open_text_file_for_output(std::string const& filename,
                                                        CompressionType const& compression_type) {
  return impl::open_file_for_output(filename, compression_type, std::ios::out, true);
}

std::unique_ptr<std::ostream> open_text_file_for_output(std::string const& filename) {
  return open_text_file_for_output(filename, get_compression_type_indicated_by_filename(filename));
}

std::unique_ptr<std::ostream> open_binary_file_for_output(std::string const& filename,
                                                          CompressionType const& compression_type) {
  return impl::open_file_for_output(filename, compression_type, std::ios::out | std::ios::binary, false);
}

std::unique_ptr<std::ostream> open_binary_file_for_output(std::string const& filename) {
  return open_binary_file_for_output(filename, get_compression_type_indicated_by_filename(filename));
}

// Counts from the current position to the end and leaves the stream there. An unterminated last
// line counts too: "a\nb" gives 2, "a\nb\n" also gives 2, and an empty stream gives 0.
int count_lines_left_in_stream(std::istream& stream, bool allow_two_trailing_newlines) {
  std::size_t const buffer_size = 1024 * 1024;
  std::vector<char> buffer(buffer_size);
  std::int64_t lines = 0;
  std::uint64_t characters = 0;
  char last = '\0';
  char before_last = '\0';
  // The count is kept in 64 bits and tested after each block, so it is known to fit before the
  // final conversion to int.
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
      // The last two characters are carried across blocks, since two trailing newlines may be
      // split between reads. An empty final read, as when the size is an exact multiple of the
      // buffer, leaves them unchanged.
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
  // "a\n\n" is rejected here with a line number of 2, while a lone "\n" passes as one line.
  if (!allow_two_trailing_newlines && characters >= 2 && last == '\n' && before_last == '\n') {
    throw FileHasTwoTrailingNewlinesError("(stream)", static_cast<int>(lines), -1);
  }
  if (characters > 0 && last != '\n') {
    ++lines;
    check_count();
  }
  // The loop stops on any failed state, so only reaching the end without badbit shows that
  // everything was counted.
  if (!stream.eof() || stream.bad()) {
    throw MalformedInputError("(stream)", static_cast<int>(lines), -1);
  }
  return static_cast<int>(lines);
}

// Only a dot after the last slash starts an extension: "v1.2/data" with "gen" becomes
// "v1.2/data.gen", and "data.gen.gz" with "sample" becomes "data.gen.sample". An empty extension
// just removes the old one.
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

// No candidate is a suffix of another, so their order does not matter. Without a match the result
// is empty, which makes the stripping function below return the name unchanged.
std::string get_gen_file_extension_if_present(std::string const& filename) {
  static char const* const candidates[] = {".gen", ".gen.gz", ".bgen", ".vcf", ".vcf.gz"};
  for (std::string const candidate : candidates) {
    if (filename.size() > candidate.size() &&
        filename.compare(filename.size() - candidate.size(), candidate.size(), candidate) == 0) {
      return candidate;
    }
  }
  return "";
}

std::string strip_gen_file_extension_if_present(std::string const& filename) {
  return filename.substr(0, filename.size() - get_gen_file_extension_if_present(filename).size());
}

// The file exists and is empty on return, with its descriptor closed; removing it is left to the
// caller.
std::string create_temporary_filename() {
  // mkstemp creates the file atomically, so no other process can take the
  // name between choosing it and using it.
  std::string const directory = P_tmpdir;
  std::vector<char> name_template(directory.begin(), directory.end());
  std::string const pattern = "/genfile_XXXXXX";
  name_template.insert(name_template.end(), pattern.begin(), pattern.end());
  // mkstemp overwrites the six X characters in place, so it needs a writable, null-terminated
  // buffer.
  name_template.push_back('\0');
  int const fd = ::mkstemp(name_template.data());
  if (fd == -1) {
    throw OperationFailedError("genfile::create_temporary_filename()", directory,
                               std::string("create temporary file: ") + std::strerror(errno));
  }
  ::close(fd);
  return std::string(name_template.data());
}

// Searches the whole string, directories included, for two-digit codes "01" to "22", "XY" and
// "MT". "chr07.gen" gives 7, but "chr7.gen" has no match because the leading zero is required.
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
  // Several different matches are ambiguous and give the default Chromosome, as no match does:
  // "chr22_2012" contains "22", "20", "01" and "12". Repeats of one code count once.
  return found.size() == 1 ? found.front() : Chromosome();
}

}  // namespace genfile
