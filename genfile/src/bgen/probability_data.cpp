// Genotype data blocks: reading, skipping, decompression and decoding.
#include <libdeflate.h>
#define ZSTD_STATIC_LINKING_ONLY  // for ZSTD_decompressBound
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <istream>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <typeinfo>

#include <Eigen/Core>

#include "genfile/bgen/bgen.hpp"
#include "genfile/sources/VariantDataReader.hpp"
#include "genfile/vcf/GenotypeSetter.hpp"

#include "bgen/read_helpers.hpp"

namespace genfile {
namespace bgen {

namespace impl {
namespace {
std::uint32_t read_block_length(std::istream& stream) {
  std::uint32_t length = 0;
  try {
    read_little_endian_integer(stream, &length);
  } catch (BGenError const&) {
    throw BGenError("reached the end of the file inside the genotype data block's length");
  }
  return length;
}

bool block_has_length(Context const& context) {
  return context.layout() == 2 || context.compression() != e_NoCompression;
}

// Deflate cannot expand data by more than a factor of 1032 (plus the few
// bytes of zlib's own header and check value).
std::uint64_t const zlib_expansion_limit = 1032;

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// One inflater per thread, kept for the life of the thread: its tables are
// set up once, not for every block.
libdeflate_decompressor& inflater() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> const decompressor(
      libdeflate_alloc_decompressor());
  if (!decompressor) {
    throw std::bad_alloc();
  }
  return *decompressor;
}

// Whole blocks are inflated in one call by libdeflate, which does in less
// than half of zlib's time what zlib's uncompress() does: it stops at the
// end of the stream and checks its Adler-32 value.
void inflate_zlib(byte_t const* begin, byte_t const* end, std::size_t D, std::vector<byte_t>* buffer) {
  std::uint64_t const compressed = std::uint64_t(end - begin);
  if (D > zlib_expansion_limit * compressed + 64) {
    throw BGenError("the block's declared uncompressed length " + std::to_string(D) + " is more than its " +
                    std::to_string(compressed) + " zlib-compressed bytes can hold");
  }
  buffer->resize(D);
  std::size_t produced = 0;
  // A destination that is never null, even for an empty result.
  byte_t empty = 0;
  libdeflate_result const result = libdeflate_zlib_decompress(&inflater(), begin, std::size_t(compressed),
                                                              D == 0 ? &empty : buffer->data(), D, &produced);
  if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
    throw BGenError("the zlib stream holds more than the block's declared uncompressed length " + std::to_string(D));
  }
  if (result != LIBDEFLATE_SUCCESS) {
    throw BGenError("the zlib stream of the block is corrupt");
  }
  if (produced != D) {
    throw BGenError("the zlib stream holds " + std::to_string(produced) +
                    " bytes, not the block's declared uncompressed length " + std::to_string(D));
  }
}

void decompress_zstd(byte_t const* begin, byte_t const* end, std::size_t D, std::vector<byte_t>* buffer) {
  std::size_t const compressed = std::size_t(end - begin);
  unsigned long long const declared = ZSTD_getFrameContentSize(begin, compressed);
  if (declared == ZSTD_CONTENTSIZE_ERROR) {
    throw BGenError("the block is not a zstd frame");
  }
  if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared != D) {
    throw BGenError("the zstd frame declares " + std::to_string(declared) +
                    " bytes, not the block's declared uncompressed length " + std::to_string(D));
  }
  unsigned long long const bound = ZSTD_decompressBound(begin, compressed);
  if (bound == ZSTD_CONTENTSIZE_ERROR || bound < D) {
    throw BGenError("the block's declared uncompressed length " + std::to_string(D) + " is more than its " +
                    std::to_string(compressed) + " zstd-compressed bytes can hold");
  }
  buffer->resize(D);
  byte_t empty = 0;
  std::size_t const produced = ZSTD_decompress(D == 0 ? &empty : buffer->data(), D, begin, compressed);
  if (ZSTD_isError(produced)) {
    throw BGenError(std::string("the zstd stream of the block is corrupt (") + ZSTD_getErrorName(produced) + ")");
  }
  if (produced != D) {
    throw BGenError("the zstd stream holds " + std::to_string(produced) +
                    " bytes, not the block's declared uncompressed length " + std::to_string(D));
  }
}
}  // namespace
}  // namespace impl

void read_genotype_data_block(std::istream& stream, Context const& context, std::vector<byte_t>* buffer) {
  std::uint64_t const length =
      impl::block_has_length(context) ? impl::read_block_length(stream) : 6 * std::uint64_t(context.number_of_samples);
  impl::read_exactly(stream, std::size_t(length), buffer, "genotype data block");
}

void ignore_genotype_data_block(std::istream& stream, Context const& context) {
  std::uint64_t const length =
      impl::block_has_length(context) ? impl::read_block_length(stream) : 6 * std::uint64_t(context.number_of_samples);
  impl::skip_exactly(stream, length, "genotype data block");
}

void uncompress_probability_data(Context const& context, byte_t const* begin, byte_t const* end,
                                 std::vector<byte_t>* buffer) {
  std::uint32_t const compression = context.compression();
  if (compression == e_NoCompression) {
    buffer->assign(begin, end);
    return;
  }
  std::uint64_t D = 6 * std::uint64_t(context.number_of_samples);
  if (context.layout() == 2) {
    if (end - begin < 4) {
      throw BGenError("the compressed genotype data block is " + std::to_string(end - begin) +
                      " bytes long, too short for its uncompressed length");
    }
    std::uint32_t stored = 0;
    begin = read_little_endian_integer(begin, end, &stored);
    D = stored;
  }
  if (D > std::numeric_limits<std::size_t>::max()) {
    throw BGenError("the block's uncompressed length " + std::to_string(D) + " is too large");
  }
  if (compression == e_ZlibCompression) {
    impl::inflate_zlib(begin, end, std::size_t(D), buffer);
  } else if (compression == e_ZstdCompression) {
    impl::decompress_zstd(begin, end, std::size_t(D), buffer);
  } else {
    throw BGenError("the header's flags give compression " + std::to_string(compression) +
                    "; only 0 (none), 1 (zlib) and 2 (zstd) exist");
  }
}

void uncompress_probability_data(Context const& context, std::vector<byte_t> const& block,
                                 std::vector<byte_t>* buffer) {
  uncompress_probability_data(context, block.data(), block.data() + block.size(), buffer);
}

namespace v11 {
namespace impl {
double get_probability_conversion_factor(std::uint32_t flags) {
  return ((flags & e_Layout) >> 2) == 0 ? 10000.0 : 32768.0;
}
}  // namespace impl

void parse_probability_data(byte_t const* begin, byte_t const* end, Context const& context,
                            genfile::vcf::PerSampleEntriesSetter& setter) {
  std::size_t const N = context.number_of_samples;
  if (std::uint64_t(end - begin) != 6 * std::uint64_t(N)) {
    throw BGenError("the probability data are " + std::to_string(end - begin) + " bytes long, not 6 x " +
                    std::to_string(N) + " samples");
  }
  double const factor = impl::get_probability_conversion_factor(context.flags);
  // Each value is its probability times the factor, rounded to a whole
  // number; rounding three values can add at most one unit to their sum.
  std::uint32_t const largest_sum = std::uint32_t(factor) + 1;
  setter.set_number_of_samples(N);
  for (std::size_t i = 0; i < N; ++i, begin += 6) {
    std::uint32_t values[3];
    for (std::size_t g = 0; g < 3; ++g) {
      values[g] = std::uint32_t(begin[2 * g]) | (std::uint32_t(begin[2 * g + 1]) << 8);
    }
    std::uint32_t const sum = values[0] + values[1] + values[2];
    if (sum > largest_sum) {
      throw BGenError("the stored probabilities of sample " + std::to_string(i) + " sum to " +
                      std::to_string(double(sum) / factor) + ", more than 1");
    }
    setter.set_sample(i);
    setter.set_order_type(genfile::ePerUnorderedGenotype, genfile::eProbability);
    setter.set_number_of_entries(3);
    for (std::size_t g = 0; g < 3; ++g) {
      setter(double(values[g]) / factor);
    }
  }
}
}  // namespace v11

namespace v12 {
namespace impl {
namespace {
// The stored value of `bits` bits that starts `bit_offset` bits into `data`
// (least significant bit first). The caller has made sure that the value lies
// within the `size` bytes of data.
inline std::uint64_t read_bits_from_buffer(byte_t const* data, std::size_t size, std::uint64_t bit_offset,
                                           unsigned bits) {
  std::size_t const index = std::size_t(bit_offset >> 3);
  std::uint64_t word = 0;
  if (index + 8 <= size) {
    byte_t const* p = data + index;
    word = std::uint64_t(p[0]) | (std::uint64_t(p[1]) << 8) | (std::uint64_t(p[2]) << 16) |
           (std::uint64_t(p[3]) << 24) | (std::uint64_t(p[4]) << 32) | (std::uint64_t(p[5]) << 40) |
           (std::uint64_t(p[6]) << 48) | (std::uint64_t(p[7]) << 56);
  } else {
    for (std::size_t i = 0; index + i < size; ++i) {
      word |= std::uint64_t(data[index + i]) << (8 * i);
    }
  }
  return (word >> (bit_offset & 7)) & ((std::uint64_t(1) << bits) - 1);
}

// Stored values of any depth, and the two byte-aligned depths that are
// common enough to deserve their own loop.
struct AnyBits {
  byte_t const* data;
  std::size_t size;
  unsigned bits;
  std::uint64_t operator()(std::uint64_t index) const { return read_bits_from_buffer(data, size, index * bits, bits); }
};
struct EightBits {
  byte_t const* data;
  std::uint64_t operator()(std::uint64_t index) const { return data[index]; }
};
struct SixteenBits {
  byte_t const* data;
  std::uint64_t operator()(std::uint64_t index) const {
    return std::uint64_t(data[2 * index]) | (std::uint64_t(data[2 * index + 1]) << 8);
  }
};

// Turns stored values v into probabilities v / (2^bits - 1). The value that
// is not stored is computed from the integer sum of the stored ones, so that
// it too is the exact quotient (d - sum) / d rounded once. For small depths a
// table of the quotients replaces the divisions.
class ProbabilityScale {
public:
  ProbabilityScale(unsigned bits, std::uint64_t number_of_values)
      : m_d((std::uint64_t(1) << bits) - 1),
        m_denominator(double(m_d)),
        m_use_table(bits <= max_table_bits && number_of_values > m_d) {
    if (m_use_table) {
      for (std::uint64_t v = 0; v <= m_d; ++v) {
        m_table[v] = double(v) / m_denominator;
      }
    }
  }
  double operator()(std::uint64_t v) const { return m_use_table ? m_table[v] : double(v) / m_denominator; }
  // 2^bits - 1, the stored value that stands for probability 1.
  std::uint64_t denominator() const { return m_d; }
  // 1 minus the probabilities of the stored values summing to `sum`; a sum
  // above 1.00000001 is refused, a slightly smaller excess gives a slightly
  // negative probability.
  double remainder(std::uint64_t sum, std::size_t sample) const {
    if (sum <= m_d) {
      return (*this)(m_d - sum);
    }
    double const total = double(sum) / m_denominator;
    if (total > 1.00000001) {
      throw_sum_error(total, sample);
    }
    return -double(sum - m_d) / m_denominator;
  }

private:
  [[noreturn]] static void throw_sum_error(double total, std::size_t sample) {
    throw BGenError("the stored probabilities of sample " + std::to_string(sample) + " sum to " +
                    std::to_string(total) + ", more than 1");
  }
  static unsigned const max_table_bits = 10;
  std::uint64_t const m_d;
  double const m_denominator;
  bool const m_use_table;
  double m_table[std::size_t(1) << max_table_bits];
};

// Passes samples first..N-1 to the setter in the calling order of a per-sample
// setter; `index` is the number of stored values before sample `first`.
template <typename ReadValue>
void decode_samples(byte_t const* ploidy, std::size_t first, std::size_t N, std::uint64_t index, bool phased,
                    ReadValue const& read_value, ProbabilityScale const& scale,
                    genfile::vcf::PerSampleEntriesSetter& setter) {
  genfile::OrderType const order = phased ? genfile::ePerHaplotypeAndAllele : genfile::ePerUnorderedGenotype;
  for (std::size_t i = first; i < N; ++i) {
    unsigned const Z = ploidy[i] & 0x3F;
    bool const missing = (ploidy[i] & 0x80) != 0;
    std::uint64_t const next = index + Z;  // two alleles: Z stored values, phased or not
    if (!setter.set_sample(i)) {
      index = next;
      continue;
    }
    if (!phased && !missing && Z == 2) {
      // The common sample, unphased and diploid, without the general loop.
      std::uint64_t const v0 = read_value(index), v1 = read_value(index + 1);
      double const AA = scale(v0), AB = scale(v1);
      setter.set_order_type(order, genfile::eProbability);
      setter.set_number_of_entries(3);
      setter(AA);
      setter(AB);
      setter(scale.remainder(v0 + v1, i));
      index = next;
      continue;
    }
    // An unphased haploid sample is passed as the triple (P(A), 0, P(B)).
    bool const haploid_triple = !phased && Z == 1;
    std::size_t const n = phased ? 2 * Z : (haploid_triple ? 3 : Z + 1);
    setter.set_order_type(order, genfile::eProbability);
    setter.set_number_of_entries(n);
    if (missing) {
      for (std::size_t k = 0; k < n; ++k) {
        setter(genfile::MissingValue());
      }
    } else if (phased) {
      for (; index < next; ++index) {
        std::uint64_t const v = read_value(index);
        setter(scale(v));
        setter(scale.remainder(v, i));
      }
    } else if (Z > 0) {
      std::uint64_t sum = 0;
      for (; index < next; ++index) {
        std::uint64_t const v = read_value(index);
        sum += v;
        setter(scale(v));
        if (haploid_triple) {
          setter(0.0);
        }
      }
      setter(scale.remainder(sum, i));
    }
    index = next;
  }
}

template <bool Renormalise>
inline void store_row(double aa, double ab, double bb, double minimum_sum, double* AA, double* AB, double* BB) {
  if (Renormalise) {
    genfile::vcf::renormalise_row(&aa, &ab, &bb, minimum_sum);
  }
  *AA = aa;
  *AB = ab;
  *BB = bb;
}

// Writes the rows that the genotype matrix setter would store for unphased
// samples 0, 1, ... into `matrix`, and stops at the first sample that the
// setter would refuse or that needs the checks of the ordinary calls (ploidy
// above 2, stored values summing above 1) and before the last sample, whose
// ordinary calls leave the setter as the calls for every sample would. Returns
// the first sample not written and sets *index to the number of stored values
// before it. AllDiploid: every ploidy byte is 2 (diploid, not missing), and
// is not looked at again. Renormalise: each row is stored renormalised
// (genfile::vcf::renormalise_row with minimum_sum), while its values are at
// hand.
template <bool AllDiploid, bool Renormalise, typename ReadValue>
std::size_t store_unphased_rows(byte_t const* ploidy, std::size_t N, ReadValue const& read_value,
                                ProbabilityScale const& scale, double minimum_sum, Eigen::MatrixXd& matrix,
                                std::uint64_t* index) {
  double* const AA = matrix.col(0).data();
  double* const AB = matrix.col(1).data();
  double* const BB = matrix.col(2).data();
  std::uint64_t const d = scale.denominator();
  std::uint64_t k = 0;
  std::size_t i = 0;
  for (; i + 1 < N; ++i) {
    unsigned const Z = AllDiploid ? 2 : ploidy[i] & 0x3F;
    if (Z > 2) {
      break;
    }
    if (!AllDiploid && ((ploidy[i] & 0x80) != 0 || Z == 0)) {
      // Missing, or no stored values: the setter stores zeros.
      AA[i] = AB[i] = BB[i] = 0.0;
    } else if (Z == 2) {
      std::uint64_t const v0 = read_value(k), v1 = read_value(k + 1);
      if (v0 + v1 > d) {
        break;
      }
      store_row<Renormalise>(scale(v0), scale(v1), scale(d - v0 - v1), minimum_sum, AA + i, AB + i, BB + i);
    } else {
      std::uint64_t const v = read_value(k);
      store_row<Renormalise>(scale(v), 0.0, scale(d - v), minimum_sum, AA + i, AB + i, BB + i);
    }
    k += Z;
  }
  *index = k;
  return i;
}
}  // namespace
}  // namespace impl

void parse_probability_data(byte_t const* begin, byte_t const* end, Context const& context,
                            genfile::vcf::PerSampleEntriesSetter& setter) {
  std::size_t const size = std::size_t(end - begin);
  std::size_t const N = context.number_of_samples;
  if (size < 8) {
    throw BGenError("the probability data are " + std::to_string(size) + " bytes long, too short for their header");
  }
  std::uint32_t stored_samples = 0;
  std::uint16_t number_of_alleles = 0;
  std::uint8_t min_ploidy = 0, max_ploidy = 0;
  byte_t const* p = read_little_endian_integer(begin, end, &stored_samples);
  p = read_little_endian_integer(p, end, &number_of_alleles);
  p = read_little_endian_integer(p, end, &min_ploidy);
  p = read_little_endian_integer(p, end, &max_ploidy);
  if (stored_samples != N) {
    throw BGenError("the probability data give " + std::to_string(stored_samples) + " samples, but the header gives " +
                    std::to_string(N));
  }
  if (number_of_alleles != 2) {
    throw BGenError("the probability data give " + std::to_string(number_of_alleles) +
                    " alleles, but only variants with 2 alleles are supported");
  }
  if (size - 8 < N + 2) {
    throw BGenError("the probability data are " + std::to_string(size) + " bytes long, too short for " +
                    std::to_string(N) + " samples");
  }
  byte_t const* const ploidy = p;
  if (ploidy[N] > 1) {
    throw BGenError("the phased flag is " + std::to_string(unsigned(ploidy[N])) +
                    "; only 0 (unphased) and 1 (phased) exist");
  }
  bool const phased = ploidy[N] == 1;
  unsigned const bits = ploidy[N + 1];
  if (bits < 1 || bits > 32) {
    throw BGenError("the probability data give " + std::to_string(bits) +
                    " bits per stored value; 1 to 32 are allowed");
  }
  // With two alleles a sample of ploidy Z stores Z values, phased or not.
  // Most data are diploid samples none of which is missing: every ploidy
  // byte is 2, which one sweep without branches tells.
  unsigned not_two = 0;
  for (std::size_t i = 0; i < N; ++i) {
    not_two |= ploidy[i] ^ 2u;
  }
  bool const all_diploid = not_two == 0 && min_ploidy <= 2 && max_ploidy >= 2;
  std::uint64_t stored_values = all_diploid ? 2 * std::uint64_t(N) : 0;
  for (std::size_t i = 0; i < N && !all_diploid; ++i) {
    unsigned const Z = ploidy[i] & 0x3F;
    if (Z < min_ploidy || Z > max_ploidy) {
      throw BGenError("sample " + std::to_string(i) + " has ploidy " + std::to_string(Z) + ", outside the range " +
                      std::to_string(unsigned(min_ploidy)) + " to " + std::to_string(unsigned(max_ploidy)) +
                      " that the probability data declare");
    }
    stored_values += Z;
  }
  byte_t const* const values = ploidy + N + 2;
  std::size_t const values_size = std::size_t(end - values);
  std::uint64_t const needed = (stored_values * bits + 7) / 8;
  if (needed > values_size) {
    throw BGenError("the probability data hold " + std::to_string(values_size) + " bytes of stored values, but " +
                    "their samples' ploidies need " + std::to_string(needed) + " bytes");
  }

  impl::ProbabilityScale const scale(bits, stored_values);
  setter.set_number_of_samples(N);
  using MatrixSetter = genfile::vcf::GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>;
  MatrixSetter* const direct = phased ? nullptr : MatrixSetter::direct_setter(setter);
  Eigen::MatrixXd* const matrix = direct ? direct->probability_matrix() : nullptr;
  bool const renormalise = matrix && direct->renormalised_rows_requested();
  double const minimum_sum = renormalise ? direct->renormalisation_minimum_sum() : 0.0;
  auto decode = [&](auto const& read_value) {
    std::uint64_t index = 0;  // stored values before sample `first`
    std::size_t first = 0;
    if (matrix) {
      // Each combination compiled apart, so that no sample pays for a
      // choice made once per variant.
      auto store = [&](auto all_diploid_tag, auto renormalise_tag) {
        return impl::store_unphased_rows<decltype(all_diploid_tag)::value, decltype(renormalise_tag)::value>(
            ploidy, N, read_value, scale, minimum_sum, *matrix, &index);
      };
      if (all_diploid) {
        first = renormalise ? store(std::true_type(), std::true_type()) : store(std::true_type(), std::false_type());
      } else {
        first = renormalise ? store(std::false_type(), std::true_type()) : store(std::false_type(), std::false_type());
      }
      if (renormalise) {
        direct->set_renormalised_rows(first);
      }
    }
    impl::decode_samples(ploidy, first, N, index, phased, read_value, scale, setter);
  };
  if (bits == 8) {
    decode(impl::EightBits{values});
  } else if (bits == 16) {
    decode(impl::SixteenBits{values});
  } else {
    decode(impl::AnyBits{values, values_size, bits});
  }
}
}  // namespace v12

}  // namespace bgen
}  // namespace genfile
