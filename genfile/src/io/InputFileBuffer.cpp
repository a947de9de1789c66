#include "io/InputFileBuffer.hpp"

#include <libdeflate.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "genfile/Error.hpp"
#include "genfile/io/endianness_utils.hpp"

namespace genfile {
namespace impl {
namespace {
// Blocks large enough that zlib inflates on its fast path (which needs room
// for a whole match in the output) nearly all the time and that a file
// takes few system calls, small enough to stay in the cache while a line is
// taken from them.
std::size_t const block_size = 256 * 1024;
std::size_t const input_size = 64 * 1024;
// Bytes of the block before that stay in front of the next one.
std::size_t const putback_size = 16;

// A BGZF member is a gzip member of at most 64 KiB, compressed and
// inflated, whose header has only the extra field, in which the subfield
// "BC" holds the member's size less one in two bytes.
std::size_t const largest_member = 64 * 1024;
std::size_t const fixed_header_size = 12;  // up to and with the extra field's length
std::size_t const trailer_size = 8;
static_assert(input_size >= largest_member, "the input holds a whole member");

// gzip header flags (RFC 1952).
unsigned const header_crc = 0x02, extra_field = 0x04, file_name = 0x08, comment = 0x10, reserved_flags = 0xe0;

char const* const bad_header =
    "the gzip data is damaged: a gzip header is missing or invalid (the file is empty, is not gzip, or has bytes "
    "that are not gzip after its end)";
char const* const truncated_data = "the gzip data is truncated: it ends inside compressed data";
char const* const truncated_trailer = "the gzip data is truncated: it ends before the trailer of its last member";
char const* const invalid_data = "the gzip data is damaged: the compressed data is invalid";
char const* const bad_crc = "the gzip data is damaged: its checksum does not match";
char const* const bad_length = "the gzip data is damaged: its length does not match";
}  // namespace

// The buffer owns the descriptor from the start: whatever fails while it is
// made (the block's allocation included) closes it.
InputFileBuffer::InputFileBuffer(std::string const& filename, int descriptor, bool gzip) try
    : m_filename(filename),
      m_descriptor(descriptor),
      m_gzip(gzip),
      m_block(new char[putback_size + block_size]),
      m_file_offset(0),
      m_inflater(),
      m_inflater_ready(false),
      m_in_member(false),
      m_members_read(0),
      m_crc(0),
      m_length(0),
      m_decompressor(nullptr, libdeflate_free_decompressor),
      m_whole_members(true) {
  char* const start = m_block.get() + putback_size;
  setg(start, start, start);
  if (m_gzip) {
    m_input.resize(input_size);
    m_decompressor.reset(libdeflate_alloc_decompressor());
    if (!m_decompressor) {
      throw std::bad_alloc();
    }
    // Raw deflate: the gzip wrapper is read here, so that each of its
    // faults is told apart and the checksum is taken over whole blocks.
    if (inflateInit2(&m_inflater, -MAX_WBITS) != Z_OK) {
      throw std::bad_alloc();
    }
    m_inflater_ready = true;
  }
} catch (...) {
  ::close(descriptor);
}

InputFileBuffer::~InputFileBuffer() {
  if (m_inflater_ready) {
    inflateEnd(&m_inflater);
  }
  ::close(m_descriptor);
}

InputFileBuffer::int_type InputFileBuffer::underflow() {
  if (gptr() < egptr()) {
    return traits_type::to_int_type(*gptr());
  }
  if (!m_deferred_error.empty()) {
    fail(m_deferred_error);
  }
  char* const start = m_block.get() + putback_size;
  std::size_t const kept = std::min<std::size_t>(putback_size, std::size_t(gptr() - eback()));
  std::memmove(start - kept, gptr() - kept, kept);
  std::size_t const size = m_gzip ? inflate_block(start, block_size) : read_descriptor(start, block_size);
  setg(start - kept, start, start + size);
  return size == 0 ? traits_type::eof() : traits_type::to_int_type(*start);
}

std::size_t InputFileBuffer::read_descriptor(char* data, std::size_t capacity) {
  while (true) {
    ssize_t const got = ::read(m_descriptor, data, capacity);
    if (got >= 0) {
      m_file_offset += std::uint64_t(got);
      return std::size_t(got);
    }
    if (errno != EINTR) {
      fail(std::string("the file cannot be read (") + std::strerror(errno) + ")");
    }
  }
}

bool InputFileBuffer::fill_input() {
  return gather_input(1);
}

// Moves the input not yet inflated to the front and reads on until it holds
// size bytes, or the file ends (false).
bool InputFileBuffer::gather_input(std::size_t size) {
  if (m_inflater.avail_in >= size) {
    return true;
  }
  if (size > m_input.size()) {
    return false;
  }
  if (m_inflater.avail_in > 0) {
    std::memmove(m_input.data(), m_inflater.next_in, m_inflater.avail_in);
  }
  m_inflater.next_in = m_input.data();
  while (m_inflater.avail_in < size) {
    char* const end = reinterpret_cast<char*>(m_input.data()) + m_inflater.avail_in;
    std::size_t const got = read_descriptor(end, m_input.size() - m_inflater.avail_in);
    if (got == 0) {
      return false;
    }
    m_inflater.avail_in += uInt(got);
  }
  return true;
}

int InputFileBuffer::next_input_byte() {
  if (!fill_input()) {
    return -1;
  }
  --m_inflater.avail_in;
  return *m_inflater.next_in++;
}

std::size_t InputFileBuffer::inflate_block(char* data, std::size_t capacity) {
  std::size_t produced = 0;
  try {
    while (produced < capacity) {
      if (!m_in_member) {
        if (!fill_input()) {
          // The end of the file, where a member may end, but not before the
          // first one.
          if (m_members_read == 0) {
            fail(bad_header);
          }
          break;
        }
        if (m_whole_members) {
          // A member starts a block or goes whole into the room left.
          if (capacity - produced < largest_member) {
            break;
          }
          std::size_t size = 0;
          if (inflate_whole_member(data + produced, capacity - produced, &size)) {
            produced += size;
            continue;
          }
          m_whole_members = false;
        }
        read_member_header();
      }
      if (!fill_input()) {
        fail(truncated_data);
      }
      m_inflater.next_out = reinterpret_cast<Bytef*>(data + produced);
      m_inflater.avail_out = uInt(capacity - produced);
      int const status = inflate(&m_inflater, Z_NO_FLUSH);
      std::size_t const size = capacity - produced - m_inflater.avail_out;
      m_crc = std::uint32_t(libdeflate_crc32(m_crc, data + produced, size));
      m_length += std::uint32_t(size);
      produced += size;
      if (status == Z_STREAM_END) {
        read_member_trailer();
      } else if (status == Z_DATA_ERROR || status == Z_NEED_DICT) {
        fail(invalid_data);
      } else if (status == Z_MEM_ERROR) {
        throw std::bad_alloc();
      }
      // Otherwise (Z_OK, or Z_BUF_ERROR for input used up) inflating goes on.
    }
  } catch (InputError const& error) {
    if (produced == 0) {
      throw;
    }
    m_deferred_error = error.message();
  }
  return produced;
}

// Inflates the member at the front of the input into data in one call, and
// takes it from the input, when it is a BGZF member that is all there, whose
// data end where its trailer begins, and whose checksum and length match.
// Otherwise nothing is taken, and false returned, for zlib to read it.
bool InputFileBuffer::inflate_whole_member(char* data, std::size_t capacity, std::size_t* size) {
  auto const input = [this]() { return reinterpret_cast<char const*>(m_inflater.next_in); };
  auto const number = [](char const* at, auto value) {
    read_little_endian_integer(at, at + sizeof(value), &value);
    return value;
  };
  if (!gather_input(fixed_header_size)) {
    return false;
  }
  unsigned char const* const fixed = m_inflater.next_in;
  if (fixed[0] != 0x1f || fixed[1] != 0x8b || fixed[2] != Z_DEFLATED || fixed[3] != extra_field) {
    return false;
  }
  std::size_t const header_size = fixed_header_size + number(input() + 10, std::uint16_t());
  if (!gather_input(header_size)) {
    return false;
  }
  std::size_t member_size = 0;
  for (std::size_t at = fixed_header_size; at + 4 <= header_size;) {
    char const* const field = input() + at;
    std::size_t const length = number(field + 2, std::uint16_t());
    if (field[0] == 'B' && field[1] == 'C' && length == 2 && at + 6 <= header_size) {
      member_size = std::size_t(number(field + 4, std::uint16_t())) + 1;
    }
    at += 4 + length;
  }
  if (member_size < header_size + trailer_size || !gather_input(member_size)) {
    return false;
  }
  char const* const trailer = input() + member_size - trailer_size;
  std::uint32_t const crc = number(trailer, std::uint32_t());
  std::uint32_t const length = number(trailer + 4, std::uint32_t());
  std::size_t const compressed = member_size - header_size - trailer_size;
  std::size_t used = 0;
  // Without a place for the length produced, libdeflate fails unless it
  // fills the output exactly.
  if (length > capacity ||
      libdeflate_deflate_decompress_ex(m_decompressor.get(), input() + header_size, compressed, data, length, &used,
                                       nullptr) != LIBDEFLATE_SUCCESS ||
      used != compressed || libdeflate_crc32(0, data, length) != crc) {
    return false;
  }
  m_inflater.next_in += member_size;
  m_inflater.avail_in -= uInt(member_size);
  ++m_members_read;
  *size = length;
  return true;
}

void InputFileBuffer::read_member_header() {
  // A header cut short is reported as an invalid one: bytes after the last
  // member that are too few for a header are no more gzip than others.
  unsigned char fixed[10];
  for (unsigned char& byte : fixed) {
    int const next = next_input_byte();
    if (next < 0) {
      fail(bad_header);
    }
    byte = static_cast<unsigned char>(next);
  }
  unsigned const flags = fixed[3];
  if (fixed[0] != 0x1f || fixed[1] != 0x8b || fixed[2] != Z_DEFLATED || (flags & reserved_flags) != 0) {
    fail(bad_header);
  }
  auto const skip = [this](std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      if (next_input_byte() < 0) {
        fail(bad_header);
      }
    }
  };
  auto const skip_text = [this]() {
    int byte = 0;
    while ((byte = next_input_byte()) > 0) {
    }
    if (byte < 0) {
      fail(bad_header);
    }
  };
  if (flags & extra_field) {
    int const low = next_input_byte();
    int const high = next_input_byte();
    if (low < 0 || high < 0) {
      fail(bad_header);
    }
    skip(std::size_t(low) | (std::size_t(high) << 8));
  }
  if (flags & file_name) {
    skip_text();
  }
  if (flags & comment) {
    skip_text();
  }
  if (flags & header_crc) {
    skip(2);
  }
  if (inflateReset(&m_inflater) != Z_OK) {
    fail(invalid_data);
  }
  m_crc = 0;
  m_length = 0;
  m_in_member = true;
}

void InputFileBuffer::read_member_trailer() {
  std::uint32_t values[2] = {0, 0};
  for (std::uint32_t& value : values) {
    for (int k = 0; k < 4; ++k) {
      int const byte = next_input_byte();
      if (byte < 0) {
        fail(truncated_trailer);
      }
      value |= std::uint32_t(byte) << (8 * k);
    }
  }
  if (values[0] != m_crc) {
    fail(bad_crc);
  }
  if (values[1] != m_length) {
    fail(bad_length);
  }
  m_in_member = false;
  ++m_members_read;
}

InputFileBuffer::pos_type InputFileBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                   std::ios_base::openmode which) {
  if (m_gzip || !(which & std::ios_base::in)) {
    return pos_type(off_type(-1));
  }
  off_type const here = off_type(m_file_offset) - off_type(egptr() - gptr());
  if (direction == std::ios_base::cur) {
    return offset == 0 ? pos_type(here) : seek_to(here + offset);
  }
  if (direction == std::ios_base::end) {
    off_type const size = ::lseek(m_descriptor, 0, SEEK_END);
    // The descriptor has moved: the block no longer follows it.
    char* const start = m_block.get() + putback_size;
    setg(start, start, start);
    m_file_offset = std::uint64_t(size < 0 ? 0 : size);
    return size < 0 ? pos_type(off_type(-1)) : seek_to(size + offset);
  }
  return seek_to(offset);
}

InputFileBuffer::pos_type InputFileBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios_base::beg, which);
}

InputFileBuffer::pos_type InputFileBuffer::seek_to(off_type position) {
  if (position < 0 || ::lseek(m_descriptor, position, SEEK_SET) < 0) {
    return pos_type(off_type(-1));
  }
  char* const start = m_block.get() + putback_size;
  setg(start, start, start);
  m_file_offset = std::uint64_t(position);
  m_deferred_error.clear();
  return pos_type(position);
}

void InputFileBuffer::fail(std::string const& message) const {
  throw InputError(m_filename, message);
}
}  // namespace impl
}  // namespace genfile
