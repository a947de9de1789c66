/*
 * Exercises the genfile file functions on real files: opening with and without compression,
 * reporting failures, replacing a file in one step, seeking, counting lines and working out file
 * names. The fixture gives each of its tests a folder of its own, and small helpers read and write
 * raw bytes without genfile, so that one side of a comparison does not depend on the code under
 * test. Attempts that might hang, or that change signal handling, run in a forked child which
 * sends back its outcome as a string for the parent to compare. Many tests are tables of cases run
 * through one loop, with the case name added to a failure.
 */
#include "genfile/io/file_utils.hpp"
#include "test_support/full_device.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "genfile/Error.hpp"

namespace {

// A file that cannot be opened also gives an empty string, so an empty result does not show that
// the file is there; exists() answers that.
std::string read_bytes(std::string const& filename) {
  std::ifstream file(filename, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// An existing file is cut to nothing first. The stream closes on return, so the bytes can be read
// as soon as the call is over.
void write_bytes(std::string const& filename, std::string const& bytes) {
  std::ofstream file(filename, std::ios::binary);
  file << bytes;
}

// stat() follows symbolic links, so a link whose target is missing counts as not existing.
bool exists(std::string const& filename) {
  struct stat info;
  return ::stat(filename.c_str(), &info) == 0;
}

// Writes the lowest byte first: 0x1234 with size 2 gives 0x34, 0x12. The size must not exceed 4,
// since shifting a 32-bit value by 32 or more is undefined.
void append_little_endian(std::string* bytes, std::uint32_t value, int size) {
  for (int k = 0; k < size; ++k) {
    bytes->push_back(char((value >> (8 * k)) & 0xff));
  }
}

// Writes text as blocked gzip (BGZF), as bgzip does but with members of at
// most member_text bytes of text each, and the empty member that ends it.
std::string bgzf(std::string const& text, std::size_t member_text) {
  std::string result;
  // Appends one complete gzip member to the result. The piece is taken by value because zlib's
  // input pointer is not const.
  auto const member = [&result](std::string piece) {
    z_stream stream{};
    // Negative window bits ask zlib for raw deflate data with no wrapper, since the gzip header
    // and trailer are written by hand below.
    if (deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
      throw std::runtime_error("deflateInit2");
    }
    // With deflateBound() bytes of room, a single deflate() call with Z_FINISH can complete the
    // stream, so anything but Z_STREAM_END is an error and no loop is needed.
    std::string body(deflateBound(&stream, uLong(piece.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(&piece[0]);
    stream.avail_in = uInt(piece.size());
    stream.next_out = reinterpret_cast<Bytef*>(&body[0]);
    stream.avail_out = uInt(body.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
      throw std::runtime_error("deflate");
    }
    body.resize(stream.total_out);
    deflateEnd(&stream);
    // Extra field only; in it the subfield "BC" with the member's size less one.
    result += std::string("\x1f\x8b\x08\x04\0\0\0\0\0\xff\x06\0BC\x02\0", 16);
    // Whole member less one: 18 bytes of header, the body and 8 bytes of trailer. The empty member
    // has a body of 2 bytes, so its field holds 18 + 2 + 8 - 1 = 27. Two bytes can describe a
    // member of at most 65536 bytes.
    append_little_endian(&result, std::uint32_t(18 + body.size() + 8 - 1), 2);
    result += body;
    // The trailer is the CRC-32 and then the length, both of the uncompressed text and 4 bytes
    // each. The damage tests count back from a member's end by 8 and by 4 to hit them.
    append_little_endian(&result,
                         std::uint32_t(crc32(0, reinterpret_cast<Bytef const*>(piece.data()), uInt(piece.size()))), 4);
    append_little_endian(&result, std::uint32_t(piece.size()), 4);
  };
  // A text of 2500 bytes with member_text 1000 gives pieces of 1000, 1000 and 500. Empty text
  // skips the loop and leaves only the end member. A member_text of 0 would never advance.
  for (std::size_t at = 0; at < text.size(); at += member_text) {
    member(text.substr(at, member_text));
  }
  member("");
  return result;
}

// Where each member of a BGZF file starts, and where the last one ends.
std::vector<std::size_t> bgzf_member_starts(std::string const& bytes) {
  // The list begins with 0 and gains one entry per member, so it is one longer than the number of
  // members, and member k lies between entries k and k + 1.
  std::vector<std::size_t> starts(1, 0);
  while (starts.back() < bytes.size()) {
    std::size_t const at = starts.back();
    // Reads the size field at offsets 16 and 17 of the member, low byte first, and adds the one
    // that was taken off: bytes 27 and 0 mean a step of 28. Going through uint8_t keeps bytes
    // above 127 from turning negative.
    starts.push_back(at + 1 +
                     (std::size_t(std::uint8_t(bytes[at + 16])) | std::size_t(std::uint8_t(bytes[at + 17])) << 8));
  }
  return starts;
}

// Runs a shell command of the test itself (fixed text and our own paths).
int run(std::string const& command) {
  // The value is the wait status from system(), not the plain exit code, so callers only ask
  // whether it is 0.
  return std::system(command.c_str());
}

// Reads a whole stream line by line, the way the text readers do.
std::string read_lines(std::istream& stream) {
  // Each line gets a newline back, the last one too, so a missing final newline does not show in
  // the result. An exception from the stream passes through to the caller.
  std::string result, line;
  while (std::getline(stream, line)) {
    result += line + "\n";
  }
  return result;
}

// Runs attempt in a child process and returns what it returned. A call that
// never returns (a retry loop on a full disk) is ended by an alarm and shows
// as "hung" instead of stopping the whole test program.
std::string run_in_child(std::function<std::string()> const& attempt) {
  int channel[2];
  if (::pipe(channel) != 0) {
    return "no pipe";
  }
  // The child works on a copy of the memory, so attempt may use variables captured by reference,
  // but nothing it changes there reaches the parent. Only the string sent through the pipe does.
  pid_t const child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    ::alarm(60);
    std::string result;
    try {
      result = attempt();
    } catch (...) {
      // An exception must not leave the child's branch: it would unwind into the test framework,
      // and a second copy of the test program would run on.
      result = "unexpected exception";
    }
    // The child leaves by _exit(), which runs no exit handlers and does not flush stdio buffers
    // copied from the parent, whose content would otherwise be printed twice.
    ssize_t const written = ::write(channel[1], result.data(), result.size());
    ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
  }
  ::close(channel[1]);
  std::string result;
  char buffer[256];
  ssize_t n;
  // Reading ends when no write end is open any more, which is why the parent closes its own first.
  // Reading comes before waitpid() because a child with more text than the pipe holds would block
  // in write() and never exit.
  while ((n = ::read(channel[0], buffer, sizeof(buffer))) > 0) {
    result.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A signal overrides whatever was read. Only SIGALRM, due after 60 seconds, counts as hanging;
  // other signals are given by number so that a crash is not mistaken for it.
  if (WIFSIGNALED(status)) {
    return WTERMSIG(status) == SIGALRM ? "hung" : "killed by signal " + std::to_string(WTERMSIG(status));
  }
  return result;
}

// Gives each test a new, empty folder and removes it with its content afterwards, so tests may
// reuse file names without meeting each other's files.
class FileUtilsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // mkdtemp() writes the final name over the six X characters, so this has to be a writable
    // array and not a pointer to a literal.
    char name[] = "/tmp/genfile_test_XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    m_dir = name;
  }
  void TearDown() override { run("rm -rf '" + m_dir + "'"); }
  std::string path(std::string const& name) const { return m_dir + "/" + name; }

  // Many lines, so that the compressed file spans several buffers.
  static std::string numbered_lines(int first, int last) {
    // Both ends are included, and no two lines are alike, so a block lost, repeated or moved shows
    // in a comparison. Adjoining ranges join up: 1 to 40000 followed by 40001 to 40010 equals 1 to
    // 40010.
    std::string result;
    for (int i = first; i <= last; ++i) {
      result += "line " + std::to_string(i) + "\n";
    }
    return result;
  }

  std::string m_dir;
};

TEST(CompressionTypeTest, FromNameAndFromFilename) {
  EXPECT_TRUE(genfile::CompressionType("gzip_compression") ==
              genfile::CompressionType(std::string("gzip_compression")));
  EXPECT_FALSE(genfile::CompressionType("gzip_compression") == genfile::CompressionType("no_compression"));
  // Near misses: a shortened name, an empty one, the wrong case and a trailing space. The
  // constructor has to refuse them itself, and the error has to quote the name as given.
  for (std::string const bad : {"gzip", "", "GZIP_COMPRESSION", "no_compression "}) {
    try {
      genfile::CompressionType type(bad);
      ADD_FAILURE() << "accepted " << bad;
    } catch (genfile::BadArgumentError const& e) {
      EXPECT_EQ(e.function(), "CompressionType::check_type()");
      EXPECT_EQ(e.arguments(), "type==\"" + bad + "\".");
    }
  }
  struct Case {
    std::string filename;
    std::string expected;
  };
  // The ending decides, in lower case and with something before it: "a.gz" counts, ".gz" alone
  // does not, and neither does a ".gz" in a folder's name.
  std::vector<Case> const cases = {
      {"data.gen.gz", "gzip_compression"},
      {"a.gz", "gzip_compression"},
      {"dir.gz/data.gen", "no_compression"},
      {"data.gen", "no_compression"},
      {"data.GZ", "no_compression"},
      {".gz", "no_compression"},
      {"gz", "no_compression"},
      {"", "no_compression"},
  };
  for (auto const& c : cases) {
    EXPECT_TRUE(genfile::get_compression_type_indicated_by_filename(c.filename) == genfile::CompressionType(c.expected))
        << c.filename;
  }
}

TEST_F(FileUtilsTest, GzipOutputIsReadableBySystemGzip) {
  std::string const content = numbered_lines(1, 50000);
  std::string const filename = path("out.txt.gz");
  {
    auto out = genfile::open_text_file_for_output(filename);
    *out << content;
    // Closing writes what is still buffered and the gzip trailer, after which the file is whole
    // even though the stream object still exists.
    genfile::close_output_file(*out);
    // Nothing more is taken once the file is complete.
    EXPECT_THROW(*out << "more" << std::flush, genfile::InputError);
  }
  std::string const bytes = read_bytes(filename);
  // The smallest gzip frame is a 10-byte header and an 8-byte trailer. The check is an ASSERT
  // because the lines below index into these bytes.
  ASSERT_GE(bytes.size(), 18u);
  EXPECT_EQ(bytes.substr(0, 3), std::string("\x1f\x8b\x08", 3));  // gzip magic, deflate
  EXPECT_EQ(bytes[3], '\0');                                      // no file name, no comment
  EXPECT_EQ(bytes.substr(4, 4), std::string(4, '\0'));            // modification time 0
  EXPECT_LT(bytes.size(), content.size());

  // The system's gzip checks the checksum and length in the trailer, so this judges the output
  // without relying on genfile's own reader, which comes next.
  ASSERT_EQ(run("gzip -dc '" + filename + "' > '" + path("system.txt") + "'"), 0);
  EXPECT_EQ(read_bytes(path("system.txt")), content);

  auto in = genfile::open_text_file_for_input(filename);
  EXPECT_EQ(read_lines(*in), content);

  // An empty output is still a whole gzip file.
  auto empty = genfile::open_text_file_for_output(path("empty.gz"));
  // With nothing written, closing still has to produce header and trailer, since a file of zero
  // bytes is not valid gzip.
  genfile::close_output_file(*empty);
  ASSERT_EQ(run("gzip -dc '" + path("empty.gz") + "' > '" + path("empty.txt") + "'"), 0);
  EXPECT_EQ(read_bytes(path("empty.txt")), "");
}

TEST_F(FileUtilsTest, FailedWritesAreErrorsNamingTheFile) {
  SKIP_WITHOUT_FULL_DEVICE();
  // Writes to /dev/full fail with ENOSPC. Its text is taken from strerror() rather than spelled
  // out, so the comparison holds whatever wording the system uses.
  std::string const reason = std::strerror(ENOSPC);
  // Text that compresses poorly, so that much of it reaches the file.
  std::string large;
  // A linear congruential generator makes the same digits on each run. Unsigned arithmetic wraps
  // by definition, and the shift drops the low bits, which repeat soonest in such a generator. The
  // loop ends once there is at least 1 MiB.
  for (unsigned x = 1; large.size() < (1u << 20);) {
    x = x * 1103515245u + 12345u;
    large += std::to_string(x >> 8) + "\n";
  }
  struct Case {
    std::string name;
    bool binary;
    std::string compression;
    std::string data;
    std::string expected;  // where the error shows, and what it says
  };
  std::vector<Case> const cases = {
      // Small outputs fail only when the data are flushed, or the trailer
      // written, at close.
      {"small plain", false, "no_compression", "x\n", "close: /dev/full: " + reason + "; again"},
      {"small gzip", false, "gzip_compression", "x\n", "close: /dev/full: " + reason + "; again"},
      {"empty gzip", true, "gzip_compression", "", "close: /dev/full: " + reason + "; again"},
      {"large plain", false, "no_compression", large, "write: /dev/full: " + reason + "; again"},
      {"large gzip", false, "gzip_compression", large, "write: /dev/full: " + reason + "; again"},
      {"large binary gzip", true, "gzip_compression", large, "write: /dev/full: " + reason + "; again"},
  };
  for (auto const& c : cases) {
    std::string const result = run_in_child([&c]() -> std::string {
      auto out = c.binary ? genfile::open_binary_file_for_output("/dev/full", c.compression)
                          : genfile::open_text_file_for_output("/dev/full", c.compression);
      // Remembers which call was under way, so the handler can tell a failure in write() from one
      // that shows only at close.
      std::string stage = "write";
      std::string result;
      try {
        out->write(c.data.data(), static_cast<std::streamsize>(c.data.size()));
        stage = "close";
        genfile::close_output_file(*out);
        return "no error";
      } catch (genfile::InputError const& e) {
        // The system's reason may stand inside a longer message. If found, only the reason goes
        // into the result; otherwise the whole message does, and the failed comparison prints it.
        bool const has_reason = e.message().find(std::strerror(ENOSPC)) != std::string::npos;
        result = stage + ": " + e.source() + ": " + (has_reason ? std::strerror(ENOSPC) : e.message());
      }
      // The failure is never forgotten: closing again is an error too.
      try {
        genfile::close_output_file(*out);
      } catch (genfile::InputError const&) {
        result += "; again";
      }
      return result;
    });
    EXPECT_EQ(result, c.expected) << c.name;
  }
}

TEST_F(FileUtilsTest, AClosedPipeIsAnErrorNamingIt) {
  std::string const result = run_in_child([]() -> std::string {
    // As a program does that wants the error rather than the signal.
    std::signal(SIGPIPE, SIG_IGN);
    int ends[2];
    if (::pipe(ends) != 0) {
      return "no pipe";
    }
    ::close(ends[0]);
    // Names the pipe's write end as a file, so the ordinary open function can be used on it. The
    // read end was closed above, which makes a write fail with EPIPE.
    std::string const name = "/dev/fd/" + std::to_string(ends[1]);
    for (std::string const compression : {"no_compression", "gzip_compression"}) {
      auto out = genfile::open_text_file_for_output(name, compression);
      try {
        *out << "x\n";
        genfile::close_output_file(*out);
        return compression + ": no error";
      } catch (genfile::InputError const& e) {
        // Both the source and the reason must be right before the next compression is tried;
        // otherwise the details go back to the parent as the result.
        if (e.source() != name || e.message().find(std::strerror(EPIPE)) == std::string::npos) {
          return compression + ": " + e.source() + ": " + e.message();
        }
      }
    }
    return "both reported";
  });
  EXPECT_EQ(result, "both reported");
}

// No close is called here, so the destructor is the last place where the failure can be noticed,
// and it has no caller to throw to. The message is expected on standard error, naming the file.
TEST_F(FileUtilsTest, AFailureFoundWhenAStreamIsDestroyedGoesToStandardError) {
  SKIP_WITHOUT_FULL_DEVICE();
  for (std::string const compression : {"no_compression", "gzip_compression"}) {
    std::string const result = run_in_child([&compression]() -> std::string {
      testing::internal::CaptureStderr();
      try {
        // The stream belongs to the try block, so it is destroyed at that block's end, before the
        // captured text is collected.
        auto out = genfile::open_text_file_for_output("/dev/full", compression);
        *out << "x\n";
      } catch (...) {
        // Capturing is ended on this path as well. "thrown" contains neither of the expected
        // texts, so the parent's checks fail and print it.
        testing::internal::GetCapturedStderr();
        return "thrown";
      }
      return testing::internal::GetCapturedStderr();
    });
    EXPECT_NE(result.find("!! Error"), std::string::npos) << compression << ": " << result;
    EXPECT_NE(result.find("\"/dev/full\""), std::string::npos) << compression << ": " << result;
  }
}

TEST_F(FileUtilsTest, ReadsSystemGzipAndMultipleMembersToTheEnd) {
  write_bytes(path("a.txt"), numbered_lines(1, 40000));
  write_bytes(path("b.txt"), numbered_lines(40001, 40010));
  // Gzip files joined end to end are one valid gzip file. A reader that stopped after the first
  // member would return 40000 of the 40010 lines.
  ASSERT_EQ(run("cd '" + m_dir + "' && gzip -k a.txt b.txt && cat a.txt.gz b.txt.gz > both.txt.gz"), 0);

  auto single = genfile::open_text_file_for_input(path("a.txt.gz"));
  EXPECT_EQ(read_lines(*single), numbered_lines(1, 40000));
  auto both = genfile::open_text_file_for_input(path("both.txt.gz"));
  EXPECT_EQ(read_lines(*both), numbered_lines(1, 40010));
  // Reaching the end sets eof but must not set bad, which would mark the read as failed.
  EXPECT_TRUE(both->eof());
  EXPECT_FALSE(both->bad());
}

TEST_F(FileUtilsTest, DamagedGzipIsAnErrorNotAShorterFile) {
  std::string const content = numbered_lines(1, 40000);
  write_bytes(path("good.txt"), content);
  ASSERT_EQ(run("gzip -c '" + path("good.txt") + "' > '" + path("good.txt.gz") + "'"), 0);
  std::string const good = read_bytes(path("good.txt.gz"));
  std::string bad_crc = good;
  // The last 8 bytes are the trailer, so this flips one bit in the stored checksum and leaves the
  // compressed data intact.
  bad_crc[good.size() - 8] ^= 0x01;
  std::string corrupt = good;
  // A third of the way in lies well inside the compressed data, away from header and trailer.
  corrupt[good.size() / 3] ^= 0x7f;

  struct Case {
    std::string name;
    std::string bytes;
  };
  std::vector<Case> const cases = {
      {"truncated", good.substr(0, good.size() / 2)},
      {"no trailer", good.substr(0, good.size() - 8)},
      {"half a trailer", good.substr(0, good.size() - 4)},
      {"trailing garbage", good + "garbage\n"},
      {"trailing zeros", good + std::string(4, '\0')},
      {"checksum mismatch", bad_crc},
      {"corrupt compressed data", corrupt},
      {"header only", good.substr(0, 10)},
      {"not gzip at all", content},
      {"empty", ""},
  };
  for (auto const& c : cases) {
    std::string const filename = path("damaged.gz");
    write_bytes(filename, c.bytes);
    auto in = genfile::open_text_file_for_input(filename);
    try {
      // The lines are thrown away; what counts is that reaching the damage throws instead of
      // ending the loop like a normal end of file.
      read_lines(*in);
      ADD_FAILURE() << c.name << ": read as a file of its own";
    } catch (genfile::InputError const& e) {
      EXPECT_EQ(e.source(), filename) << c.name;
      EXPECT_NE(e.format_message().find("gzip data"), std::string::npos) << c.name << ": " << e.format_message();
    }
    // Line counting reports the damage with the lines counted so far.
    auto again = genfile::open_text_file_for_input(filename);
    // A new stream is needed because the first has already met the damage. Counting is expected to
    // raise the narrower MalformedInputError, which can carry a line number.
    EXPECT_THROW(genfile::count_lines_left_in_stream(*again, false), genfile::MalformedInputError) << c.name;
    // A binary reader is told the same.
    auto binary = genfile::open_binary_file_for_input(filename);
    // The buffer is larger than the content, so even where all the text is intact, as with a
    // missing trailer, the read has to go on into the damage.
    std::vector<char> buffer(content.size() + 100);
    EXPECT_THROW(binary->read(buffer.data(), static_cast<std::streamsize>(buffer.size())), genfile::InputError)
        << c.name;
  }
}

TEST_F(FileUtilsTest, DamagedGzipIsMetAfterEveryByteBeforeIt) {
  // Several blocks of the reader's buffer, so that the damage lies past the
  // first block read.
  std::string const content = numbered_lines(1, 200000);
  write_bytes(path("good.txt"), content);
  ASSERT_EQ(run("gzip -c '" + path("good.txt") + "' > '" + path("good.txt.gz") + "'"), 0);
  std::string const good = read_bytes(path("good.txt.gz"));
  struct Case {
    std::string name;
    std::string bytes;
    // How much of the content is known to precede the damage.
    std::size_t at_least;
    std::string reason;
  };
  std::string const not_gzip = "a gzip header is missing or invalid";
  // The first row asks for only half of the text although three quarters of the file remain,
  // because compressed and plain sizes do not advance in step. In the others the damage follows
  // the last data byte, so the whole content is due.
  std::vector<Case> const cases = {
      {"truncated at 3/4", good.substr(0, good.size() * 3 / 4), content.size() / 2, "it ends inside compressed data"},
      {"no trailer", good.substr(0, good.size() - 8), content.size(), "before the trailer of its last member"},
      // Fewer bytes than a header, but not the start of one.
      {"trailing garbage", good + "garbage\n", content.size(), not_gzip},
      {"trailing zeros", good + std::string(4, '\0'), content.size(), not_gzip},
      {"a second member cut in its header", good + "\x1f\x8b\x08", content.size(), not_gzip},
  };
  for (auto const& c : cases) {
    std::string const filename = path("damaged.gz");
    write_bytes(filename, c.bytes);
    auto in = genfile::open_text_file_for_input(filename);
    std::string delivered;
    std::string line;
    try {
      // A line is added only once getline() has returned it whole, so a line that the damage cuts
      // in two is not counted as delivered.
      while (std::getline(*in, line)) {
        delivered += line + "\n";
      }
      ADD_FAILURE() << c.name << ": read as a file of its own";
    } catch (genfile::InputError const& e) {
      EXPECT_NE(e.format_message().find(c.reason), std::string::npos) << c.name << ": " << e.format_message();
    }
    EXPECT_GE(delivered.size(), c.at_least) << c.name;
    // What was delivered must be an exact beginning of the content, so a reader may stop early but
    // may not skip, repeat or invent text.
    EXPECT_EQ(delivered, content.substr(0, delivered.size())) << c.name;
  }
}

TEST_F(FileUtilsTest, BlockedGzipReadsLikeAnyGzip) {
  std::string const content = numbered_lines(1, 60000);
  std::string const tail = numbered_lines(60001, 60100);
  write_bytes(path("tail.txt"), tail);
  // gzip replaces tail.txt by tail.txt.gz, an ordinary member without the size field, for the
  // mixed cases below.
  ASSERT_EQ(run("gzip '" + path("tail.txt") + "'"), 0);
  std::string const plain_tail = read_bytes(path("tail.txt.gz"));
  std::string const blocked = bgzf(content, 65280);
  // A member that holds 64 KiB of text fills the room kept for one.
  std::string const largest = bgzf(content, 65536);
  // The members' sizes are hints that zlib never needs: one that is wrong is
  // read past, and so is every member after it.
  auto const resized = [&blocked](int change) {
    std::string bytes = blocked;
    std::uint32_t const size = std::uint8_t(bytes[16]) | std::uint32_t(std::uint8_t(bytes[17])) << 8;
    bytes.replace(16, 2, std::string(1, char((size + change) & 0xff)) + char(((size + change) >> 8) & 0xff));
    return bytes;
  };
  struct Case {
    std::string name;
    std::string bytes;
    std::string expected;
  };
  // The expected text is the same for the full, small and wrongly sized members: how the file is
  // divided must not show in what is read.
  std::vector<Case> const cases = {
      {"bgzip's members", blocked, content},
      {"small members", bgzf(content, 1000), content},
      {"members of 64 KiB", largest, content},
      {"only the end member", bgzf("", 1), ""},
      {"then plain gzip", blocked + plain_tail, content + tail},
      {"plain gzip, then blocked", plain_tail + blocked, tail + content},
      {"a member's size too small", resized(-1), content},
      {"a member's size too large", resized(1), content},
  };
  for (auto const& c : cases) {
    write_bytes(path("blocked.gz"), c.bytes);
    auto in = genfile::open_text_file_for_input(path("blocked.gz"));
    EXPECT_EQ(read_lines(*in), c.expected) << c.name;
    EXPECT_FALSE(in->bad()) << c.name;
  }
}

TEST_F(FileUtilsTest, DamagedBlockedGzipIsReportedAsZlibReportsIt) {
  std::string const content = numbered_lines(1, 60000);
  std::string const good = bgzf(content, 65280);
  std::vector<std::size_t> const starts = bgzf_member_starts(good);
  // Guards the fixed indexes 5 and 6 below. The content is 648894 bytes, which at 65280 per member
  // makes 10 members and the end member, so 12 entries.
  ASSERT_GT(starts.size(), 8u);
  // The first member, and one that lies past the first block of the reader.
  std::size_t const middle = starts[5], middle_end = starts[6];
  // Works on a copy, so each case starts from the undamaged file. XOR with nonzero bits is certain
  // to change the byte.
  auto const flipped = [&good](std::size_t at, char bits) {
    std::string bytes = good;
    bytes[at] = char(bytes[at] ^ bits);
    return bytes;
  };
  struct Case {
    std::string name;
    std::string bytes;
    std::string reason;
  };
  std::string const not_gzip = "a gzip header is missing or invalid";
  // Offsets count back from the member's end: 8 reaches the checksum and 4 the length, while 3
  // cuts inside the length. The end member's last 10 bytes are its 2 bytes of data and its
  // trailer, so cutting them leaves just a header.
  std::vector<Case> const cases = {
      {"cut in the first member", good.substr(0, starts[1] / 2), "it ends inside compressed data"},
      {"cut in a member", good.substr(0, middle + 100), "it ends inside compressed data"},
      {"cut in a trailer", good.substr(0, middle_end - 3), "before the trailer of its last member"},
      {"cut in the end member", good.substr(0, good.size() - 10), "it ends inside compressed data"},
      {"corrupt data", flipped((middle + middle_end) / 2, 0x7f), "the gzip data is damaged"},
      {"checksum mismatch", flipped(middle_end - 8, 0x01), "its checksum does not match"},
      {"length mismatch", flipped(middle_end - 4, 0x01), "its length does not match"},
      {"trailing garbage", good + "garbage\n", not_gzip},
  };
  // Every variant is written to the same path, so messages that name the file can be compared with
  // each other. The lines read before the error go to delivered.
  auto const read = [this](std::string const& bytes, std::string* delivered) {
    write_bytes(path("damaged.gz"), bytes);
    auto in = genfile::open_text_file_for_input(path("damaged.gz"));
    std::string line;
    try {
      while (std::getline(*in, line)) {
        *delivered += line + "\n";
      }
    } catch (genfile::InputError const& e) {
      return e.format_message();
    }
    return std::string("no error");
  };
  for (auto const& c : cases) {
    // The same bytes, but with the first member's size field renamed: not
    // blocked gzip, so zlib reads it all.
    std::string twin = c.bytes;
    // Byte 12 is the "B" of the "BC" subfield, after 10 bytes of fixed header and 2 for the length
    // of the extra field. zlib skips extra fields it does not know, so the data stays valid.
    twin[12] = 'X';
    std::string delivered, delivered_by_zlib;
    std::string const message = read(c.bytes, &delivered);
    EXPECT_NE(message.find(c.reason), std::string::npos) << c.name << ": " << message;
    // Both ways of reading must agree on the message and on the lines handed over before it, so a
    // caller cannot tell which one was used.
    EXPECT_EQ(message, read(twin, &delivered_by_zlib)) << c.name;
    EXPECT_EQ(delivered, delivered_by_zlib) << c.name;
  }
}

TEST_F(FileUtilsTest, PlainFilesSeekAcrossBlocks) {
  // 2288895 bytes, so that the place chosen below is byte 1144450 and the read of 400000 bytes
  // ends at 1544450, far from both ends of the file.
  std::string const content = numbered_lines(1, 200000);
  write_bytes(path("plain.txt"), content);
  auto in = genfile::open_binary_file_for_input(path("plain.txt"));
  in->seekg(0, std::ios::end);
  EXPECT_EQ(std::size_t(in->tellg()), content.size());
  // Reading on from a place, past a block boundary, and stepping back.
  std::size_t const place = content.size() / 2 + 3;
  in->seekg(std::streamoff(place));
  std::string got(400000, '\0');
  in->read(&got[0], std::streamsize(got.size()));
  EXPECT_EQ(got, content.substr(place, got.size()));
  EXPECT_EQ(std::size_t(in->tellg()), place + got.size());
  // Steps back over the last byte read, so get() returns it again and leaves the position where it
  // was before.
  in->unget();
  EXPECT_EQ(in->get(), content[place + got.size() - 1]);
  // Counted from the end of the large read, since unget() and get() cancel out. The position has
  // to be that of the next byte the caller would get, not of how far the buffer was filled.
  in->seekg(-5, std::ios::cur);
  EXPECT_EQ(std::size_t(in->tellg()), place + got.size() - 5);
  EXPECT_EQ(in->get(), content[place + got.size() - 5]);
  in->seekg(0);
  EXPECT_EQ(read_lines(*in), content);
}

TEST_F(FileUtilsTest, BinaryRoundTrip) {
  std::string bytes;
  // All 256 byte values, ten times over, so that a conversion of line ends or special treatment of
  // a zero byte would change the data.
  for (int i = 0; i < 256 * 10; ++i) {
    bytes.push_back(static_cast<char>(i % 256));
  }
  for (std::string const name : {"data.bin", "data.bin.gz"}) {
    {
      auto out = genfile::open_binary_file_for_output(path(name));
      out->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    auto in = genfile::open_binary_file_for_input(path(name));
    // One byte more than was written: the read must come up short, and gcount() then proves that
    // nothing follows the data.
    std::string read_back(bytes.size() + 1, 'x');
    in->read(&read_back[0], static_cast<std::streamsize>(read_back.size()));
    EXPECT_EQ(in->gcount(), static_cast<std::streamsize>(bytes.size())) << name;
    read_back.resize(bytes.size());
    EXPECT_EQ(read_back, bytes) << name;
  }
  // The compression argument overrides the name.
  {
    auto out = genfile::open_text_file_for_output(path("plain.gz"), "no_compression");
    *out << "text\n";
  }
  EXPECT_EQ(read_bytes(path("plain.gz")), "text\n");
  // The name still says gzip, so reading needs the same override as writing did.
  auto in = genfile::open_text_file_for_input(path("plain.gz"), "no_compression");
  EXPECT_EQ(read_lines(*in), "text\n");
}

TEST_F(FileUtilsTest, FilesThatCannotBeOpenedAreErrorsWithTheReason) {
  std::string const missing = path("missing.gen");
  std::string const missing_gz = path("missing.gen.gz");
  std::string const no_dir = path("no/such/dir.txt");
  std::string const folder = path("folder");
  // A real folder, so that opening it as a file can be tested for reading, writing and replacing.
  ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
  std::string const not_there = "\" cannot be opened: it does not exist.";
  std::string const no_folder =
      "\" cannot be opened for writing: the folder \"" + path("no/such") + "\" does not exist.";
  std::string const is_folder = "it is a folder, not a file.";
  struct Case {
    std::string name;
    std::function<void()> open;
    std::string message;
  };
  // If the folder is missing, the message is expected to name that folder rather than the file,
  // for input as well as output. Replacement has to report this on opening, before any data is
  // written.
  std::vector<Case> const cases = {
      {missing, [&] { genfile::open_text_file_for_input(missing); }, "The input file \"" + missing + not_there},
      {missing_gz, [&] { genfile::open_text_file_for_input(missing_gz); },
       "The input file \"" + missing_gz + not_there},
      {missing, [&] { genfile::open_binary_file_for_input(missing); }, "The input file \"" + missing + not_there},
      {missing_gz, [&] { genfile::open_binary_file_for_input(missing_gz, "gzip_compression"); },
       "The input file \"" + missing_gz + not_there},
      {no_dir, [&] { genfile::open_text_file_for_input(no_dir); },
       "The input file \"" + no_dir + "\" cannot be opened: the folder \"" + path("no/such") + "\" does not exist."},
      {folder, [&] { genfile::open_text_file_for_input(folder); },
       "The input file \"" + folder + "\" cannot be opened: " + is_folder},
      {no_dir, [&] { genfile::open_text_file_for_output(no_dir); }, "The output file \"" + no_dir + no_folder},
      {no_dir, [&] { genfile::open_binary_file_for_output(no_dir, "gzip_compression"); },
       "The output file \"" + no_dir + no_folder},
      {no_dir, [&] { genfile::open_text_file_for_replacement(no_dir, "no_compression"); },
       "The output file \"" + no_dir + no_folder},
      {folder, [&] { genfile::open_text_file_for_output(folder); },
       "The output file \"" + folder + "\" cannot be opened for writing: " + is_folder},
      {folder, [&] { genfile::open_text_file_for_replacement(folder, "no_compression"); },
       "The output file \"" + folder + "\" cannot be opened for writing: " + is_folder},
  };
  for (auto const& c : cases) {
    try {
      // The returned stream is dropped at once, since only the attempt to open matters. An
      // exception of another type would escape the handler and fail the test.
      c.open();
      ADD_FAILURE() << "opened " << c.name;
    } catch (genfile::ResourceNotOpenedError const& e) {
      EXPECT_EQ(e.source(), c.name);
      EXPECT_EQ(e.format_message(), c.message);
    }
  }
}

TEST_F(FileUtilsTest, AReplacementKeepsTheOldFileUntilItIsClosed) {
  std::string const file = path("results.txt");
  // Gives 0 when some name in the folder contains "tmp-", because a pipeline's status is that of
  // its last command. Below, EXPECT_EQ with 0 thus means a temporary file is there, and EXPECT_NE
  // that none is.
  auto const leftovers = [this]() { return run("ls '" + m_dir + "' | grep -q tmp-"); };
  struct Case {
    char const* name;
    std::function<void(std::ostream&)> finish;
    std::string expected;
  };
  // Closing and plain destruction both put the new text in place; only an explicit discard keeps
  // the old. Code that leaves early and wants the old file must therefore discard the stream.
  std::vector<Case> const cases = {
      {"closed", [](std::ostream& out) { genfile::close_output_file(out); }, "new\n"},
      {"destroyed", [](std::ostream&) {}, "new\n"},
      {"discarded", [](std::ostream& out) { genfile::discard_output_file(out); }, "old\n"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(file, "old\n");
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    {
      auto out = genfile::open_text_file_for_replacement(file, "no_compression");
      *out << "new\n";
      // Flushing pushes the text out of the stream's buffer, so the old content seen next is not
      // just the effect of buffering.
      out->flush();
      EXPECT_EQ(read_bytes(file), "old\n");
      EXPECT_EQ(leftovers(), 0) << "no temporary file while writing";
      c.finish(*out);
    }
    EXPECT_EQ(read_bytes(file), c.expected);
    EXPECT_NE(leftovers(), 0) << "a temporary file was left behind";
    struct stat status;
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << "the replaced file's permissions are kept";
  }

  // A new file appears only when complete; a link is written through.
  std::string const fresh = path("fresh.txt.gz");
  std::string const target = path("target.txt");
  std::string const link = path("link.txt");
  write_bytes(target, "old\n");
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  {
    auto out = genfile::open_text_file_for_replacement(fresh, "gzip_compression");
    auto through = genfile::open_text_file_for_replacement(link, "no_compression");
    *out << "compressed\n";
    *through << "new\n";
    // Text has been written to the stream, yet the final name must not exist, so nobody can read a
    // half-finished file under it.
    EXPECT_FALSE(exists(fresh));
    genfile::close_output_file(*out);
    genfile::close_output_file(*through);
  }
  ASSERT_EQ(run("gzip -dc '" + fresh + "' > '" + path("fresh.txt") + "'"), 0);
  EXPECT_EQ(read_bytes(path("fresh.txt")), "compressed\n");
  EXPECT_EQ(read_bytes(target), "new\n");
  struct stat status;
  // lstat() looks at the link itself. Renaming a temporary file onto the link's own name would
  // have turned it into a regular file and left the target with the old text.
  ASSERT_EQ(::lstat(link.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
}

// A name that the file system takes but that leaves no room for
// ".tmp-XXXXXX" is replaced as any other, through a temporary file that takes
// as much of the name as fits (cut before a character, never inside a UTF-8
// sequence), which a run that stops keeps and names.
TEST_F(FileUtilsTest, NamesAsLongAsTheFileSystemTakesAreReplacedToo) {
  if (::pathconf(m_dir.c_str(), _PC_NAME_MAX) != 255) {
    GTEST_SKIP() << "the cases are made for names of at most 255 bytes";
  }
  std::string const two_bytes = "\xc3\xa9";  // é
  std::string wide = "x";
  // One byte and then 127 pairs make 255 bytes. Each pair starts at an odd offset, so the one at
  // 243 also covers byte 244.
  while (wide.size() < 255) {
    wide += two_bytes;
  }
  // ".tmp-" and six characters take 11 bytes, which leaves 255 - 11 = 244 for the stem. Names of
  // up to 244 bytes are kept whole and longer ones are cut.
  struct Case {
    std::string name, stem;
  } const cases[] = {
      {std::string(244, 'a'), std::string(244, 'a')},
      {std::string(245, 'b'), std::string(244, 'b')},
      {std::string(250, 'c'), std::string(244, 'c')},
      {std::string(255, 'd'), std::string(244, 'd')},
      // Byte 244 continues a character: the stem ends before it.
      {wide, wide.substr(0, 243)},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name.size());
    std::string const file = path(c.name);
    write_bytes(file, "old\n");
    // The first pass closes the stream normally. The second sets it aside, which must leave the
    // old file alone and return the name of the temporary file that holds the new text.
    for (bool const completed : {true, false}) {
      std::string holder;
      {
        auto out = genfile::open_text_file_for_replacement(file, "no_compression");
        *out << "new\n";
        if (completed) {
          genfile::close_output_file(*out);
        } else {
          holder = genfile::set_aside_output_file(*out);
        }
      }
      if (completed) {
        EXPECT_EQ(read_bytes(file), "new\n");
        // Restores the old content, which the second pass expects to find untouched.
        write_bytes(file, "old\n");
        continue;
      }
      EXPECT_EQ(read_bytes(file), "old\n");
      std::string const prefix = path(c.stem + ".tmp-");
      // The length is checked first, so that the prefix comparison below leaves exactly six
      // characters for the varying part.
      ASSERT_EQ(holder.size(), prefix.size() + 6) << holder;
      EXPECT_EQ(holder.compare(0, prefix.size(), prefix), 0) << holder;
      EXPECT_EQ(read_bytes(holder), "new\n");
      ::unlink(holder.c_str());
    }
    EXPECT_NE(run("ls '" + m_dir + "' | grep -q tmp-"), 0) << "a temporary file was left";
    ::unlink(file.c_str());
  }
}

TEST_F(FileUtilsTest, DashIsStandardOutputForTextOnly) {
  char original[4096];
  ASSERT_NE(::getcwd(original, sizeof(original)), nullptr);
  // "-" is a relative name, so the test moves into its own folder, where a file of that name can
  // do no harm and is removed at the end.
  ASSERT_EQ(::chdir(m_dir.c_str()), 0);
  testing::internal::CaptureStdout();
  {
    auto out = genfile::open_text_file_for_output("-");
    *out << "to the screen\n";
  }
  // Text may still be waiting in the buffer of std::cout and has to be flushed before the capture
  // ends.
  std::cout.flush();
  std::string const captured = testing::internal::GetCapturedStdout();
  // Recorded now because the binary stream opened next does create a file called "-".
  bool const dash_after_text = exists("-");
  {
    auto out = genfile::open_binary_file_for_output("-");
    *out << "bytes";
  }
  std::string const dash_file = read_bytes("-");
  // The old folder is restored before the results are checked. TearDown removes the current one,
  // and later tests would otherwise run from a folder that is gone.
  ASSERT_EQ(::chdir(original), 0);

  EXPECT_EQ(captured, "to the screen\n");
  EXPECT_FALSE(dash_after_text);
  EXPECT_EQ(dash_file, "bytes");
}

TEST(CountLinesTest, Counts) {
  struct Case {
    std::string text;
    int expected;
  };
  // A last line without a newline counts like any other, so "a\nb" and "a\nb\n" both give 2, while
  // an empty stream has none.
  std::vector<Case> const cases = {
      {"a\nb\n", 2}, {"a\nb", 2}, {"", 0}, {"\n", 1}, {"a", 1}, {"\n\na\n", 3}, {"a\n\nb\n", 3},
  };
  for (auto const& c : cases) {
    std::istringstream stream(c.text);
    EXPECT_EQ(genfile::count_lines_left_in_stream(stream, false), c.expected) << c.text;
    EXPECT_TRUE(stream.eof());
  }
  std::istringstream after_header("header\na\nb\n");
  std::string header;
  // Counting starts at the stream's current position, so a header that was already read is left
  // out.
  std::getline(after_header, header);
  EXPECT_EQ(genfile::count_lines_left_in_stream(after_header, false), 2);
}

TEST(CountLinesTest, TwoTrailingNewlines) {
  std::istringstream strict("a\nb\n\n");
  try {
    genfile::count_lines_left_in_stream(strict, false);
    FAIL() << "two trailing newlines accepted";
  } catch (genfile::FileHasTwoTrailingNewlinesError const& e) {
    EXPECT_EQ(e.source(), "(stream)");
    // Positions are stored from 0: "a", "b" and the empty line are 0, 1 and 2, and 3 is the number
    // of lines counted by then.
    EXPECT_EQ(e.line(), 3);
    EXPECT_EQ(e.column(), -1);
  }
  std::istringstream allowed("a\nb\n\n");
  // With the flag set, the same text is accepted and its empty last line is counted.
  EXPECT_EQ(genfile::count_lines_left_in_stream(allowed, true), 3);
}

TEST(CountLinesTest, AcrossChunks) {
  std::size_t const mib = 1024 * 1024;
  // An empty line early in a stream of more than 1 MiB is an ordinary line.
  std::string text = "a\n\n" + std::string(mib, 'x') + "\nlast\n";
  std::istringstream long_stream(text);
  // The lines are "a", an empty one, the long one and "last". The pair of newlines near the start
  // must be forgotten by the time the end is reached.
  EXPECT_EQ(genfile::count_lines_left_in_stream(long_stream, false), 4);
  // A length of exactly 2 MiB whose last line has no newline.
  std::string exact(2 * mib, 'y');
  // One newline at offset 10 and an unfinished line after it make 2. Because the length is a whole
  // number of MiB, the last chunk can be full, with no short read to mark the end.
  exact[10] = '\n';
  std::istringstream exact_stream(exact);
  EXPECT_EQ(genfile::count_lines_left_in_stream(exact_stream, false), 2);
  // Two trailing newlines split across the chunk boundary.
  std::string split(mib - 1, 'z');
  // The first newline is the last byte of the first MiB and the second is the first byte of the
  // next, so the end of one chunk has to be remembered while reading the following one.
  split += "\n\n";
  std::istringstream split_stream(split);
  EXPECT_THROW(genfile::count_lines_left_in_stream(split_stream, false), genfile::FileHasTwoTrailingNewlinesError);
}

TEST(FileNameTest, ReplaceOrAddExtension) {
  struct Case {
    std::string filename, extension, expected;
  };
  // Only the last extension is replaced, so "data.gen.gz" keeps its ".gen". The new extension may
  // come with or without its dot, and an empty one removes the old together with its dot.
  std::vector<Case> const cases = {
      {"data.gen", "bgen", "data.bgen"},
      {"data", ".bgen", "data.bgen"},
      {"data", "bgen", "data.bgen"},
      {"data.gen", "", "data"},
      {"data.gen.gz", "txt", "data.gen.txt"},
      {"run.1/data", "gen", "run.1/data.gen"},  // a "." in a directory is not an extension
      {"run.1/data.x", "gen", "run.1/data.gen"},
      {"./data", "gen", "./data.gen"},
      {"", "gen", ".gen"},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(genfile::replace_or_add_extension(c.filename, c.extension), c.expected) << c.filename;
  }
}

TEST(FileNameTest, GenFileExtensions) {
  struct Case {
    std::string filename, extension, stripped;
  };
  // Stripped name and extension always join to the original name. Matching respects case, takes
  // ".gen.gz" as a single extension, and leaves a name alone that would otherwise become empty.
  std::vector<Case> const cases = {
      {"x.vcf.gz", ".vcf.gz", "x"}, {"x.bgen", ".bgen", "x"},     {"x.gen", ".gen", "x"},
      {"x.gen.gz", ".gen.gz", "x"}, {"x.vcf", ".vcf", "x"},       {".gen", "", ".gen"},
      {"x.GEN", "", "x.GEN"},       {"x.txt.gz", "", "x.txt.gz"}, {"", "", ""},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(genfile::get_gen_file_extension_if_present(c.filename), c.extension) << c.filename;
    EXPECT_EQ(genfile::strip_gen_file_extension_if_present(c.filename), c.stripped) << c.filename;
  }
}

TEST(FileNameTest, ChromosomeIndicatedByFilename) {
  struct Case {
    std::string filename;
    int expected;
  };
  std::vector<Case> const cases = {
      {"chr07.gen", 7},
      {"data/chr22.bgen", 22},
      {"chrXY.gen", genfile::Chromosome::eXY},
      {"chrMT.vcf.gz", genfile::Chromosome::eMT},
      {"chr7.gen", genfile::Chromosome::eUnknown},        // no two-digit form
      {"chr10_2012.gen", genfile::Chromosome::eUnknown},  // 10, 20, 01 and 12 all occur
      {"chr0X.gen", genfile::Chromosome::eUnknown},       // X is not looked for
      {"chr07_MT.gen", genfile::Chromosome::eUnknown},    // two chromosomes
      {"", genfile::Chromosome::eUnknown},
  };
  for (auto const& c : cases) {
    // Both sides are compared as int, so that plain numbers and the named chromosomes can share
    // one table.
    EXPECT_EQ(int(genfile::get_chromosome_indicated_by_filename(c.filename)), c.expected) << c.filename;
  }
}

TEST_F(FileUtilsTest, FreeFileStemsNameNoFileAndCanBeWritten) {
  // With names of at most 255 bytes, 250 + 4 for ".txt" fits, while 250 + 6 for "_2.txt" is one
  // too many.
  std::string const long_stem = path(std::string(250, 'x'));  // room for ".txt", not for "_2.txt"
  std::string const too_long = path(std::string(256, 'y'));
  for (std::string const& name : {path("study.txt"), path("study_2.log"), path("short.txt"), long_stem + ".txt"}) {
    std::ofstream(name) << "";
  }
  // The link's target does not exist, so stat() reports nothing there, yet the name is taken.
  ASSERT_EQ(::symlink("nowhere", path("dangling.txt").c_str()), 0);
  struct Case {
    std::string stem;
    std::string short_name;
    std::vector<std::string> endings;
    boost::optional<std::string> expected;
  };
  // The result depends on the endings asked for: study_2.log does not block "study_2" for ".txt"
  // alone, but with ".log" added the number moves on to 3. The fallback name is numbered in the
  // same way, giving "short_2" because short.txt exists.
  std::vector<Case> const cases = {
      {path("fresh"), "short", {".txt"}, path("fresh")},
      {path("study"), "short", {".txt"}, path("study_2")},
      {path("study"), "short", {".txt", ".log"}, path("study_3")},  // any ending takes a name
      {path("dangling"), "short", {".txt"}, path("dangling_2")},    // writing would create its target
      {too_long, "short", {".txt"}, path("short_2")},               // too long: the short name in its folder
      {long_stem, "fresh", {".txt"}, path("fresh")},                // "_2" would make it too long
      {too_long, std::string(256, 'z'), {".txt"}, boost::none},
      {path("study.txt/inside"), "x", {".txt"}, boost::none},  // a file stands where a folder must
  };
  for (Case const& c : cases) {
    // A missing result becomes "(none)" on both sides, so a failure prints readable text and
    // neither optional is read while empty.
    EXPECT_EQ(genfile::free_file_stem(c.stem, c.short_name, c.endings).value_or("(none)"),
              c.expected.value_or("(none)"))
        << c.stem;
  }
}

TEST(FileNameTest, TemporaryFilenamesAreFreshFiles) {
  std::string const first = genfile::create_temporary_filename();
  std::string const second = genfile::create_temporary_filename();
  EXPECT_NE(first, second);
  for (auto const& name : {first, second}) {
    // The call has to create the file and not just think of a name, since a name without a file
    // could be handed out again.
    ASSERT_TRUE(exists(name)) << name;
    EXPECT_EQ(read_bytes(name), "");
    // These files lie outside a fixture's folder, so the test removes them itself.
    std::remove(name.c_str());
  }
}

}  // namespace
