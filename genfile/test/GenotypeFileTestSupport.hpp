// Helpers of the tests of the genotype file readers: a temporary folder to
// write files into, reading every variant of a source as (identifying data,
// genotype triples), and a short text of a malformed-input error to compare
// in tables.
#ifndef GENFILE_TEST_GENOTYPEFILETESTSUPPORT_HPP
#define GENFILE_TEST_GENOTYPEFILETESTSUPPORT_HPP

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <algorithm>
#include <boost/filesystem.hpp>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "genfile/Error.hpp"
#include "genfile/bgen/BGenError.hpp"
#include "genfile/io/file_utils.hpp"
#include "genfile/sources/SNPDataSource.hpp"
#include "genfile/values/SNPIdentifyingData.hpp"
#include "genfile/vcf/GenotypeSetter.hpp"

namespace genfile {
namespace test {

// Files written by plink2 and their GEN twins (see
// app/test/data/bed_dosage_haps/make_fixtures.sh).
inline std::string plink_data(std::string const& name) {
  return std::string(TAMSEL_TEST_DATA_DIR) + "/plink/" + name;
}

inline std::string read_file(std::string const& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
}

// A folder of its own under the system's temporary folder, removed with
// everything in it when the object goes.
class TemporaryFolder {
public:
  TemporaryFolder()
      : m_path(boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("genfile-%%%%-%%%%-%%%%")) {
    boost::filesystem::create_directories(m_path);
  }
  ~TemporaryFolder() {
    boost::system::error_code ignored;
    boost::filesystem::remove_all(m_path, ignored);
  }
  TemporaryFolder(TemporaryFolder const&) = delete;
  TemporaryFolder& operator=(TemporaryFolder const&) = delete;

  std::string path(std::string const& name) const { return (m_path / name).string(); }

  // Writes text under name as it stands (no compression, whatever the name).
  std::string raw_file(std::string const& name, std::string const& text) const {
    std::string const result = path(name);
    // A new file rather than a truncated one: some file systems flush a
    // truncated file to disk when it is closed, which makes tests that
    // write many files slow.
    boost::filesystem::remove(result);
    std::ofstream(result, std::ios::binary) << text;
    return result;
  }

  // Writes text under name, gzip-compressed for ".gz".
  std::string file(std::string const& name, std::string const& text) const {
    std::string const result = path(name);
    std::unique_ptr<std::ostream> stream = open_text_file_for_output(result);
    *stream << text;
    close_output_file(*stream);
    return result;
  }

private:
  boost::filesystem::path const m_path;
};

// One variant as read: identifying data and the samples' (AA, AB, BB).
struct Variant {
  SNPIdentifyingData snp;
  Eigen::MatrixXd genotypes;
};

// Every variant left in the source, reading field (skipping the genotypes
// of every variant whose index is in skip, whose triples stay empty).
inline std::vector<Variant> read_all(SNPDataSource& source, std::string const& field = ":genotypes:",
                                     std::vector<std::size_t> const& skip = {}) {
  std::vector<Variant> result;
  Variant variant;
  while (source.get_snp_identifying_data(variant.snp)) {
    variant.genotypes.resize(0, 3);
    if (std::find(skip.begin(), skip.end(), result.size()) != skip.end()) {
      source.ignore_snp_probability_data();
    } else {
      genfile::vcf::GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>> setter(variant.genotypes, "identity");
      source.read_variant_data()->get(field, setter);
      setter.finish_variant();
    }
    result.push_back(variant);
  }
  return result;
}

// Expects the same identifying data and, where both were read, the same
// triples.
inline void expect_same_variants(std::vector<Variant> const& got, std::vector<Variant> const& expected,
                                 std::string const& what) {
  ASSERT_EQ(got.size(), expected.size()) << what;
  for (std::size_t v = 0; v < got.size(); ++v) {
    EXPECT_EQ(got[v].snp, expected[v].snp) << what << " variant " << v;
    if (got[v].genotypes.rows() > 0 && expected[v].genotypes.rows() > 0) {
      EXPECT_EQ(got[v].genotypes, expected[v].genotypes) << what << " variant " << v;
    }
  }
}

// ------------------------------------- the genotype matrix setter's rows

typedef genfile::vcf::GenotypeSetter<Eigen::MatrixBase<Eigen::MatrixXd>> MatrixSetter;

// A matrix setter of another type, which readers feed through the ordinary
// per-sample calls only.
class MatrixSetterFedByCalls : public MatrixSetter {
public:
  using MatrixSetter::MatrixSetter;
  void set(std::size_t i, double AA, double AB, double BB) override {
    rows_stored = std::max(rows_stored, i + 1);
    MatrixSetter::set(i, AA, AB, BB);
  }
  // Rows up to the last one stored.
  std::size_t rows_stored = 0;
};

// What a decoding left behind: the matrix, the error if any ("<kind>:
// <message>"), and what the setter then makes of one more value (which
// shows its per-sample state).
struct MatrixOutcome {
  Eigen::MatrixXd matrix;
  std::string error;
  std::string after;
  // The rows up to the last one that the setter's calls stored: after a
  // failed decoding, the rows beyond are not the reader's.
  std::size_t rows_stored = 0;
};

// "<kind>: <message>" of a decoding's error, or "" when it succeeds.
template <typename Decode>
std::string decoding_error(Decode const& decode) {
  try {
    decode();
  } catch (genfile::bgen::BGenError const& error) {
    return "BGenError: " + error.reason();
  } catch (genfile::MalformedInputError const& error) {
    return "MalformedInputError: " + error.message();
  } catch (genfile::BadArgumentError const& error) {
    return "BadArgumentError: " + error.message();
  } catch (genfile::InputError const& error) {
    return "InputError: " + error.message();
  }
  return "";
}

template <typename Setter, typename Decode>
MatrixOutcome decode_into_matrix(std::string const& scale, Decode const& decode) {
  MatrixOutcome outcome;
  {
    Setter setter(outcome.matrix, scale);
    outcome.error = decoding_error([&]() { decode(setter); });
    // The rows are final once the variant is finished.
    setter.finish_variant();
    if constexpr (std::is_same<Setter, MatrixSetterFedByCalls>::value) {
      outcome.rows_stored = setter.rows_stored;
    }
  }
  // The same decoding again, to see the state it leaves the setter in.
  Eigen::MatrixXd scratch;
  Setter setter(scratch, scale);
  decoding_error([&]() { decode(setter); });
  try {
    setter(0.5);
    setter.finish_variant();
    outcome.after = "accepted";
  } catch (genfile::BadArgumentError const& error) {
    outcome.after = error.message();
  }
  return outcome;
}

// Decodes with the matrix setter, which readers fill directly where they
// can, and with the setter fed by calls; both must leave the same matrix,
// error and state. After a failed decoding only the rows before the
// failing sample are the reader's: a reader that fills the matrix
// directly leaves the others as they were.
template <typename Decode>
MatrixOutcome decode_both_ways(std::string const& scale, Decode const& decode) {
  MatrixOutcome const direct = decode_into_matrix<MatrixSetter>(scale, decode);
  MatrixOutcome const by_calls = decode_into_matrix<MatrixSetterFedByCalls>(scale, decode);
  if (by_calls.error.empty()) {
    EXPECT_EQ(direct.matrix, by_calls.matrix);
  } else {
    Eigen::Index const rows = Eigen::Index(by_calls.rows_stored);
    EXPECT_EQ(direct.matrix.rows(), by_calls.matrix.rows());
    EXPECT_EQ(direct.matrix.topRows(rows), by_calls.matrix.topRows(rows));
  }
  EXPECT_EQ(direct.error, by_calls.error);
  EXPECT_EQ(direct.after, by_calls.after);
  MatrixOutcome result = direct;
  result.rows_stored = by_calls.rows_stored;
  return result;
}

// Checks an outcome against the rows expected (AA, AB, BB of each sample,
// row after row) and a part of the error expected ("" for none).
inline void expect_outcome(MatrixOutcome const& outcome, std::vector<double> const& rows, std::string const& error) {
  EXPECT_EQ(error.empty(), outcome.error.empty()) << outcome.error;
  EXPECT_NE(outcome.error.find(error), std::string::npos) << outcome.error;
  ASSERT_EQ(std::size_t(outcome.matrix.size()), rows.size());
  // A failed decoding leaves the rows of the samples it did not reach as
  // they were.
  Eigen::Index const checked = outcome.error.empty() ? outcome.matrix.rows() : Eigen::Index(outcome.rows_stored);
  for (Eigen::Index i = 0; i < checked; ++i) {
    for (Eigen::Index g = 0; g < 3; ++g) {
      EXPECT_EQ(outcome.matrix(i, g), rows[std::size_t(3 * i + g)]) << "sample " << i << " value " << g;
    }
  }
}

// "line L column C: message" of a malformed-input error (line and column
// from 1 as printed, "-" for none).
inline std::string describe(MalformedInputError const& e) {
  return "line " + (e.has_line() ? std::to_string(e.line() + 1) : std::string("-")) + " column " +
         (e.has_column() ? std::to_string(e.column() + 1) : std::string("-")) + ": " + e.message();
}

}  // namespace test
}  // namespace genfile

#endif
