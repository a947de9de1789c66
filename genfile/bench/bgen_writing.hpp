// Writing of BGEN layout-2 files for the benchmarks: little-endian fields,
// zlib-compressed genotype blocks of unphased diploid 8-bit probabilities,
// and the file's start. Enough to generate test data, not a general writer.
#ifndef GENFILE_BENCH_BGEN_WRITING_HPP
#define GENFILE_BENCH_BGEN_WRITING_HPP

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {
inline void put_u16(std::string& out, unsigned v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char((v >> 8) & 0xFF));
}
inline void put_u32(std::string& out, std::uint32_t v) {
  put_u16(out, v & 0xFFFF);
  put_u16(out, v >> 16);
}
inline void put_text16(std::string& out, std::string const& s) {
  put_u16(out, unsigned(s.size()));
  out += s;
}
inline void put_text32(std::string& out, std::string const& s) {
  put_u32(out, std::uint32_t(s.size()));
  out += s;
}

// The uncompressed genotype data of one variant: every sample diploid and
// unphased, with its first two probabilities in 8 bits (out of 255), two
// per sample in `values`.
inline std::string probability_data(std::uint32_t number_of_samples, std::vector<unsigned char> const& values) {
  std::string data;
  put_u32(data, number_of_samples);
  put_u16(data, 2);
  data.push_back(2);
  data.push_back(2);
  data.append(number_of_samples, char(2));
  data.push_back(0);  // unphased
  data.push_back(8);  // bits
  data.append(values.begin(), values.end());
  return data;
}

inline std::vector<unsigned char> zlib_compress(std::string const& data) {
  uLongf size = compressBound(uLong(data.size()));
  std::vector<unsigned char> packed(size);
  compress2(packed.data(), &size, reinterpret_cast<Bytef const*>(data.data()), uLong(data.size()), 6);
  packed.resize(size);
  return packed;
}

// Appends one variant (identifiers, two alleles A and G, the compressed
// genotype block) to body.
inline void put_variant(std::string& body, std::string const& id, std::uint32_t position,
                        std::vector<unsigned char> const& packed, std::size_t uncompressed_size) {
  put_text16(body, "SNP" + id);
  put_text16(body, "rs" + id);
  put_text16(body, "01");
  put_u32(body, position);
  put_u16(body, 2);
  put_text32(body, "A");
  put_text32(body, "G");
  put_u32(body, std::uint32_t(packed.size() + 4));
  put_u32(body, std::uint32_t(uncompressed_size));
  body.append(reinterpret_cast<char const*>(packed.data()), packed.size());
}

// The whole file: offset, header (layout 2, zlib, no sample identifiers),
// then the variants in body.
inline std::string bgen_file(std::uint32_t number_of_variants, std::uint32_t number_of_samples,
                             std::string const& body) {
  std::string head;
  put_u32(head, 20);
  put_u32(head, number_of_variants);
  put_u32(head, number_of_samples);
  head += "bgen";
  put_u32(head, 1u | (2u << 2));
  std::string file;
  put_u32(file, std::uint32_t(head.size()));
  return file + head + body;
}
}  // namespace bench

#endif
