// The stream buffer under every input file of the system: a plain file read
// in large blocks straight from its descriptor, or a gzip file (one member
// or several) inflated into a large block: the members of a blocked gzip
// file (BGZF, whose headers give each member's size) whole by libdeflate,
// other gzip data streamed through zlib. Standard streams over it read lines
// and bytes without a filtering layer between them and the file.
#ifndef GENFILE_IMPL_INPUTFILEBUFFER_HPP
#define GENFILE_IMPL_INPUTFILEBUFFER_HPP

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

struct libdeflate_decompressor;

namespace genfile {
namespace impl {
class InputFileBuffer : public std::streambuf {
public:
  // Reads the open descriptor, which the buffer owns and closes; gzip
  // inflates it. filename names the file in errors.
  InputFileBuffer(std::string const& filename, int descriptor, bool gzip);
  ~InputFileBuffer() override;
  InputFileBuffer(InputFileBuffer const&) = delete;
  InputFileBuffer& operator=(InputFileBuffer const&) = delete;

protected:
  // The next block. Every failure throws genfile::InputError naming the
  // file: a read error, and for gzip a missing or invalid header (an empty
  // file, bytes after the last member that are not gzip), data or a
  // trailer cut short, invalid compressed data, and a checksum or length
  // that does not match. Damage is reported only once every byte before it
  // has been read, so that a reader meets it on the line that holds it.
  int_type underflow() override;
  // Plain files only (a gzip file, or a pipe, reports failure): tellg, and
  // seeking to any place from the start, the current place or the end.
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
  std::string const m_filename;
  int const m_descriptor;
  bool const m_gzip;
  // The block handed to the stream, after room for the last few bytes of
  // the block before, which unget() may step back over. Left uninitialised:
  // only what is read into it is ever read from it, and a small file then
  // touches (and faults in) only the pages it fills.
  std::unique_ptr<char[]> m_block;
  // Where the descriptor stands: the file offset just past the block.
  std::uint64_t m_file_offset;
  // A failure met after some data: thrown when those have been read.
  std::string m_deferred_error;

  // The compressed bytes and the inflater (gzip only), with the member
  // being inflated: its checksum and length so far.
  std::vector<unsigned char> m_input;
  z_stream m_inflater;
  bool m_inflater_ready;
  bool m_in_member;
  std::uint64_t m_members_read;
  std::uint32_t m_crc;
  std::uint32_t m_length;
  // Members are inflated whole while they are BGZF members that are all
  // there and sound. At the first that is not, zlib takes over from its
  // header to the end of the file, so that damage is met and reported
  // exactly as in any other gzip file.
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> m_decompressor;
  bool m_whole_members;

  std::size_t read_descriptor(char* data, std::size_t capacity);
  std::size_t inflate_block(char* data, std::size_t capacity);
  bool fill_input();
  bool gather_input(std::size_t size);
  bool inflate_whole_member(char* data, std::size_t capacity, std::size_t* size);
  int next_input_byte();
  void read_member_header();
  void read_member_trailer();
  pos_type seek_to(off_type position);
  [[noreturn]] void fail(std::string const& message) const;
};
}  // namespace impl
}  // namespace genfile

#endif
