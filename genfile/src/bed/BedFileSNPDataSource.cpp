#include "genfile/bed/BedFileSNPDataSource.hpp"
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <string>
#include <vector>
#include "genfile/Error.hpp"
#include "genfile/io/file_utils.hpp"
#include "genfile/string_utils/conversion.hpp"
#include "genfile/values/MissingValue.hpp"
#include "genfile/vcf/GenotypeSetter.hpp"
#include "io/LineReader.hpp"

namespace genfile {
namespace impl {
namespace {
// The allele indices of the four 2-bit codes, -1 for missing: 00 is
// homozygous for allele 1, 01 missing, 10 heterozygous, 11 homozygous for
// allele 2.
int const allele_indices[4][2] = {{0, 0}, {-1, -1}, {0, 1}, {1, 1}};
// The genotype probabilities (AA, AB, BB) of each code, as the genotype
// setter stores those allele indices.
double const genotype_rows[4][3] = {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// The rows of the four samples of each byte of codes (low bits first),
// column by column: a byte is decoded by copying its three runs of four
// values.
struct ByteRows {
  double columns[3][4];
};
std::array<ByteRows, 256> make_byte_rows() {
  std::array<ByteRows, 256> result;
  for (unsigned byte = 0; byte < 256; ++byte) {
    for (unsigned k = 0; k < 4; ++k) {
      unsigned const code = (byte >> (2 * k)) & 3u;
      for (int g = 0; g < 3; ++g) {
        result[byte].columns[g][k] = genotype_rows[code][g];
      }
    }
  }
  return result;
}

char const* const bim_field_names[6] = {"chromosome", "variant identifier", "genetic distance",
                                        "position",   "allele 1",           "allele 2"};

// The numeric codes that binary PED files use beyond the autosomes.
boost::optional<Chromosome> bim_numeric_code(string_utils::slice const& text) {
  if (text == "23") {
    return Chromosome(Chromosome::eX);
  } else if (text == "24") {
    return Chromosome(Chromosome::eY);
  } else if (text == "25") {
    return Chromosome(Chromosome::eXY);
  } else if (text == "26") {
    return Chromosome(Chromosome::eMT);
  }
  return boost::none;
}

// Delivers one variant's calls from its block of the BED file.
class BedFileSNPDataReader : public VariantDataReader {
public:
  BedFileSNPDataReader(std::uint32_t number_of_samples, std::size_t block_size)
      : m_number_of_samples(number_of_samples), m_block(block_size, 0) {}

  std::vector<char>& block() { return m_block; }

  VariantDataReader& get(std::string const& spec, PerSampleSetter& setter) override {
    if (!supports(spec)) {
      throw BadArgumentError("genfile::impl::BedFileSNPDataReader::get()", "spec=\"" + spec + "\"",
                             "Only \"GT\" and \":genotypes:\" are supported in a binary PED file.");
    }
    setter.set_number_of_samples(m_number_of_samples);
    setter.set_number_of_alleles(2);
    std::size_t first = 0;
    // Every code is a valid call, so the genotype matrix setter takes all
    // samples straight into its matrix, as its ordinary calls would store
    // them, except the last one, whose calls leave the setter as the calls
    // for every sample would.
    if (Eigen::MatrixXd* const matrix =
            vcf::GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>>::direct_probability_matrix(setter)) {
      static std::array<ByteRows, 256> const byte_rows = make_byte_rows();
      double* const columns[3] = {matrix->col(0).data(), matrix->col(1).data(), matrix->col(2).data()};
      // Whole bytes of four samples, then one sample at a time. Plain
      // pointers: the stores would otherwise make the members be read
      // again for every byte.
      unsigned char const* const codes = reinterpret_cast<unsigned char const*>(m_block.data());
      double* const aa = columns[0];
      double* const ab = columns[1];
      double* const bb = columns[2];
      for (std::size_t const n = m_number_of_samples; first + 4 < n; first += 4) {
        ByteRows const& rows = byte_rows[codes[first / 4]];
        std::memcpy(aa + first, rows.columns[0], sizeof rows.columns[0]);
        std::memcpy(ab + first, rows.columns[1], sizeof rows.columns[1]);
        std::memcpy(bb + first, rows.columns[2], sizeof rows.columns[2]);
      }
      for (; first + 1 < m_number_of_samples; ++first) {
        unsigned const code = (static_cast<unsigned char>(m_block[first / 4]) >> (2 * (first % 4))) & 3u;
        for (int g = 0; g < 3; ++g) {
          columns[g][first] = genotype_rows[code][g];
        }
      }
    }
    for (std::size_t i = first; i < m_number_of_samples; ++i) {
      setter.set_sample(i);
      setter.set_number_of_entries(2);
      setter.set_order_type(ePerUnorderedHaplotype, eAlleleIndex);
      unsigned const code = (static_cast<unsigned char>(m_block[i / 4]) >> (2 * (i % 4))) & 3u;
      if (allele_indices[code][0] < 0) {
        setter(MissingValue());
        setter(MissingValue());
      } else {
        setter(PerSampleSetter::Integer(allele_indices[code][0]));
        setter(PerSampleSetter::Integer(allele_indices[code][1]));
      }
    }
    return *this;
  }
  using VariantDataReader::get;

  bool supports(std::string const& spec) const override { return spec == "GT" || spec == ":genotypes:"; }

  void get_supported_specs(SpecSetter setter) const override {
    setter("GT", "Integer");
    setter(":genotypes:", "Integer");
  }

  std::size_t get_number_of_samples() const override { return m_number_of_samples; }

private:
  std::uint64_t const m_number_of_samples;
  std::vector<char> m_block;
};

// One sample per line of the FAM file, named by its first two fields. The
// names of the first `most` lines are kept and the lines after them only
// counted: a file of more samples than the BED file holds is refused with
// its true count, but its names are not all held in memory. Returns the
// number of lines.
std::uint64_t read_fam_file(LineReader& fam, std::uint64_t most, StoredSampleNames* names) {
  *names = StoredSampleNames{fam.filename(), {}, {}};
  std::string line;
  std::vector<string_utils::slice> fields;
  while (names->names.size() < most && fam.read_line(&line)) {
    find_words(line, 2, &fields);
    names->family_ids.push_back(fields.size() > 0 ? std::string(fields[0]) : std::string());
    names->names.push_back(fields.size() > 1 ? std::string(fields[1]) : std::string());
  }
  std::uint64_t const lines =
      names->names.size() < most ? names->names.size() : names->names.size() + fam.count_lines_left(true);
  if (lines > std::numeric_limits<std::uint32_t>::max()) {
    throw MalformedInputError(fam.filename(), "too many samples", -1, -1);
  }
  return lines;
}
}  // namespace
}  // namespace impl

BedFileSNPDataSource::BedFileSNPDataSource(std::string const& bed_filename, std::string const& bim_filename,
                                           std::string const& fam_filename)
    : m_bed_filename(bed_filename),
      m_bim_filename(bim_filename),
      m_bed(open_binary_file_for_input(bed_filename)),
      m_bim(new impl::LineReader(bim_filename)),
      m_number_of_samples(0),
      m_number_of_snps(0),
      m_exhausted(false) {
  impl::LineReader fam(fam_filename);
  check_header();
  while (read_bim_line()) {
    ++m_number_of_snps;
  }
  m_bed->seekg(0, std::ios::end);
  std::streamoff const end = m_bed->tellg();
  if (m_bed->fail() || end < 0) {
    throw MalformedInputError(m_bed_filename, "The file's size cannot be found: it must be a regular file, not a pipe",
                              -1, -1);
  }
  std::uint64_t const size = std::uint64_t(end);
  // With variants, the BED file's size bounds the number of samples whose
  // names are worth keeping: each variant takes a byte per four samples.
  std::uint64_t const most_samples =
      m_number_of_snps > 0 ? 4 * ((size - 3) / m_number_of_snps) : std::numeric_limits<std::uint32_t>::max();
  std::uint64_t const samples = impl::read_fam_file(
      fam, std::min<std::uint64_t>(most_samples, std::numeric_limits<std::uint32_t>::max()), &m_sample_names);
  m_number_of_samples = std::uint32_t(samples);
  std::uint64_t const expected = 3 + m_number_of_snps * bytes_per_variant();
  if (size != expected) {
    // The magic bytes were right: the file is a BED file of another set, or
    // one cut short.
    MalformedInputError error(
        m_bed_filename,
        "The file holds " + std::to_string(size) + " bytes, but the " + std::to_string(m_number_of_snps) +
            " variants of \"" + m_bim_filename + "\" for " + std::to_string(samples) + " samples of \"" + fam_filename +
            "\" need 3 + " + std::to_string(m_number_of_snps) + " x " + std::to_string(bytes_per_variant()) + " = " +
            std::to_string(expected) + " bytes (3 header bytes, then a byte per four samples for each variant)",
        -1, -1);
    error.add_hint("The .bed, .bim and .fam files must be the three files of one set, written together: check that \"" +
                   m_bim_filename + "\" and \"" + fam_filename +
                   "\" are those of this .bed file, and copy or write the set again if the .bed file was cut short "
                   "(by a full disk or an interrupted copy).");
    throw error;
  }
  reset_to_start();
}

BedFileSNPDataSource::~BedFileSNPDataSource() {}

void BedFileSNPDataSource::check_header() {
  char bytes[3] = {0, 0, 0};
  m_bed->read(bytes, 3);
  std::size_t const got = std::size_t(m_bed->gcount());
  if (got < 3 || bytes[0] != 0x6C || bytes[1] != 0x1B) {
    std::cerr << "BedFileSNPDataSource::setup(): first few bytes of BED file are: ";
    for (std::size_t i = 0; i < got; ++i) {
      char text[3];
      std::snprintf(text, sizeof(text), "%02x", unsigned(static_cast<unsigned char>(bytes[i])));
      std::cerr << text;
    }
    std::cerr << ".\n";
    throw MalformedInputError(m_bed_filename,
                              "File does not appear to be a binary PED file (according to magic number).  A binary "
                              "PED file begins with the bytes 6c 1b 01.",
                              -1, -1);
  }
  if (bytes[2] != 1) {
    throw MalformedInputError(m_bed_filename,
                              "File has mode " + std::to_string(int(static_cast<signed char>(bytes[2]))) +
                                  "; only SNP-major mode (mode = 1) is supported.",
                              -1, -1);
  }
}

bool BedFileSNPDataSource::read_bim_line() {
  if (!m_bim->read_non_blank_line(&m_line)) {
    return false;
  }
  int const line = int(m_bim->number_of_lines_read()) - 1;
  impl::find_words(m_line, 6, &m_fields);
  if (m_fields.size() < 6) {
    throw MalformedInputError(m_bim_filename,
                              "The line ends before its " + std::string(impl::bim_field_names[m_fields.size()]) +
                                  " field; a BIM line holds six fields: chromosome, variant identifier, genetic "
                                  "distance, position, allele 1 and allele 2",
                              line, int(m_fields.size()));
  }
  try {
    string_utils::strtod(m_fields[2]);
  } catch (string_utils::StringConversionError const&) {
    throw MalformedInputError(
        m_bim_filename, "Expected a genetic distance (a number), found \"" + std::string(m_fields[2]) + "\"", line, 2);
  }
  std::uint32_t position = 0;
  if (!impl::parse_position(m_fields[3], &position)) {
    throw MalformedInputError(m_bim_filename, impl::bad_position_message(m_fields[3]), line, 3);
  }
  return true;
}

SNPDataSource::Metadata BedFileSNPDataSource::get_metadata() const {
  Metadata result;
  result.insert(std::make_pair(
      std::string("FORMAT"),
      std::map<std::string, std::string>{{"ID", "GT"}, {"Number", "G"}, {"Description", "Genotype calls"}}));
  return result;
}

BedFileSNPDataSource::operator bool() const {
  return !m_exhausted && !m_bed->fail();
}

void BedFileSNPDataSource::read_snp_identifying_data_impl(std::uint32_t* number_of_samples, std::string* SNPID,
                                                          std::string* RSID, Chromosome* chromosome,
                                                          std::uint32_t* SNP_position, std::string* allele1,
                                                          std::string* allele2) {
  if (!read_bim_line()) {
    m_exhausted = true;
    return;
  }
  impl::parse_position(m_fields[3], SNP_position);
  *number_of_samples = m_number_of_samples;
  *SNPID = std::string(m_fields[1]);
  *RSID = *SNPID;
  boost::optional<Chromosome> const numeric_code = impl::bim_numeric_code(m_fields[0]);
  *chromosome = numeric_code ? *numeric_code : chromosome_of_column(std::string(m_fields[0]));
  *allele1 = std::string(m_fields[4]);
  *allele2 = std::string(m_fields[5]);
}

VariantDataReader::UniquePtr BedFileSNPDataSource::read_variant_data_impl() {
  std::unique_ptr<impl::BedFileSNPDataReader> reader(
      new impl::BedFileSNPDataReader(m_number_of_samples, bytes_per_variant()));
  std::vector<char>& block = reader->block();
  m_bed->read(block.data(), std::streamsize(block.size()));
  if (m_bed->fail()) {
    // The size was checked when the file was opened: it has changed since.
    throw MalformedInputError(m_bed_filename,
                              "Unable to read the genotypes of variant " + std::to_string(number_of_snps_read() + 1) +
                                  ": the file ends inside its block",
                              -1, -1);
  }
  return VariantDataReader::UniquePtr(reader.release());
}

void BedFileSNPDataSource::ignore_snp_probability_data_impl() {
  m_bed->ignore(std::streamsize(bytes_per_variant()));
}

void BedFileSNPDataSource::reset_to_start_impl() {
  m_bim->rewind("genfile::BedFileSNPDataSource::reset_to_start_impl()");
  m_bed->clear();
  m_bed->seekg(3);
  m_exhausted = false;
}
}  // namespace genfile
