#include "genfile/vcf/CallReader.hpp"

#include <gtest/gtest.h>

#include <boost/function.hpp>
#include <string>
#include <vector>

#include "GenotypeFileTestSupport.hpp"
#include "RecordingEntriesSetter.hpp"
#include "genfile/Error.hpp"
#include "genfile/vcf/GenotypeSetter.hpp"
#include "genfile/vcf/InfoReader.hpp"

namespace {

using genfile::test::RecordingEntriesSetter;
using genfile::vcf::CallReader;

class CallReaderTest : public ::testing::Test {
protected:
  CallReaderTest() {
    genfile::vcf::Metadata const metadata = {
        {"FORMAT", {{"ID", "GT"}, {"Number", "1"}, {"Type", "String"}, {"Description", "\"g\""}}},
        {"FORMAT", {{"ID", "GP"}, {"Number", "G"}, {"Type", "Float"}, {"Description", "\"p\""}}},
        {"FORMAT", {{"ID", "DS"}, {"Number", "1"}, {"Type", "Float"}, {"Description", "\"d\""}}},
    };
    m_types = genfile::vcf::get_entry_types(metadata, "FORMAT");
  }

  // The calls that reading field makes, followed by the error that ends
  // them: "error (column c): message" for malformed data, "error
  // <function> <arguments>" for a bad request.
  std::string read(std::string const& format, std::string const& data, std::string const& field,
                   std::size_t alleles = 2) {
    RecordingEntriesSetter setter;
    try {
      std::size_t const samples = 1 + std::count(data.begin(), data.end(), '\t');
      CallReader reader(samples, alleles, format, data, *m_types);
      reader.get(field, setter);
    } catch (genfile::MalformedInputError const& e) {
      EXPECT_EQ(e.source(), "(data)");
      EXPECT_EQ(e.line(), 0);
      setter.record("error (column " + std::to_string(e.column()) + "): " + e.message());
    } catch (genfile::BadArgumentError const& e) {
      setter.record("error " + e.function() + " " + e.arguments());
    }
    return setter.text();
  }

  std::unique_ptr<genfile::vcf::EntryTypes> m_types;
};

TEST_F(CallReaderTest, DeliversOneFieldOfEverySample) {
  struct Case {
    std::string format, data, field, expected;
  };
  std::vector<Case> const cases = {
      {"GT:GP", "0|1:0,1,0\t./.", "GT", "N=2 K=2 i=0 n=2 o=4/2 I:0 I:1 i=1 n=2 o=5/2 . ."},
      // GP needs the ploidy, so GT is read first: ./. makes three missing values.
      {"GT:GP", "0|1:0,1,0\t./.", "GP", "N=2 K=2 i=0 n=3 o=3/1 D:0 D:1 D:0 i=1 n=3 . . ."},
      {"GT:GP", "0/1\t1|1:0.1,0.2,0.7", "GP", "N=2 K=2 i=0 n=3 . . . i=1 n=3 o=3/1 D:0.1 D:0.2 D:0.7"},
      {"GT:GP", "1:0.2,0.8\t.:.\t0/0:.", "GP", "N=3 K=2 i=0 n=2 o=3/1 D:0.2 D:0.8 i=1 n=2 . . i=2 n=3 . . ."},
      {"GT:GP", "0/1:0,1,0", "DS", ""},
      {"DS", "0.5\t.", "DS", "N=2 K=2 i=0 n=1 o=2/0 D:0.5 i=1 n=1 o=2/0 ."},
      {"GT:DS:GP", "0/1::0,1,0", "DS",
       "N=1 K=2 i=0 error (column 0): field \"DS\": In argument(s) value = \"\" to function "
       "genfile::vcf::ListVCFEntryType::lex(): expected 1 values, found 0"},
      // An empty sample column has no values: its fields are missing, and
      // its genotype is an error, never another sample's values.
      {"GT:DS", "0/1:1\t\t1/1:2", "DS", "N=3 K=2 i=0 n=1 o=2/0 D:1 i=1 n=1 . i=2 n=1 o=2/0 D:2"},
      {"GT:DS", "0/1:1\t\t1/1:2", "GT", "error (column 1): the sample column is empty"},
      {"GT:GP", "0/1:0,1,0\t", "GP", "error (column 1): the sample column is empty"},
      {"GP", "0,1,0", "GP", "error (column -1): the ploidy of the samples is needed, but FORMAT has no GT field"},
      {"GT:GP", "0/1:0,1,0:7", "GP", "error (column 0): the sample has more values than FORMAT has names (2)"},
      {"GT:GP", "0/1:0,1,0\t0/2:0,1,0", "GP",
       "error (column 1): field \"GT\": In argument(s) value = \"2\" to function "
       "genfile::vcf::impl::CheckedGTSetter::operator()"},
      {"GT:GP", "0/1:0,1,0\t1/1:0,1,x", "GP",
       "N=2 K=2 i=0 n=3 o=3/1 D:0 D:1 D:0 i=1 n=3 o=3/1 D:0 D:1 error (column 1): field \"GP\": In argument(s) value = "
       "\"x\" to function genfile::vcf::FloatType::parse()"},
      {"GT:GP", "0/1:0,1,0", "ZZ", "error genfile::vcf::CallReader::operator() spec = \"ZZ\""},
      {"DS:GT", "1:0/1", "GT", "error genfile::vcf::impl::parse_format() format = \"DS:GT\""},
      {"GT:GT", "0/1:0/1", "GT", "error genfile::vcf::impl::parse_format() format = \"GT:GT\""},
      {"GT:ZZ", "0/1:7", "GT", "error genfile::vcf::impl::get_entries_in_format() format_elts"},
      {"GT", "0/1", "GT", "error genfile::vcf::CallReader::CallReader() number_of_alleles = 0"},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(read(c.format, c.data, c.field, c.expected.find("number_of_alleles = 0") == std::string::npos ? 2 : 0),
              c.expected)
        << c.format << " " << c.data << " " << c.field;
  }
  // Calls of every ploidy, in the short form and (allele 10) the long one,
  // each sample taking its own alleles and no other's.
  EXPECT_EQ(read("GT", "0/1/1\t10|0|1\t1\t./.\t0/10/3/2\t1|0", "GT", 11),
            "N=6 K=11 i=0 n=3 o=5/2 I:0 I:1 I:1 i=1 n=3 o=4/2 I:10 I:0 I:1 i=2 n=1 o=5/2 I:1 i=3 n=2 o=5/2 . . "
            "i=4 n=4 o=5/2 I:0 I:10 I:3 I:2 i=5 n=2 o=4/2 I:1 I:0");
  RecordingEntriesSetter setter;
  EXPECT_THROW(CallReader(0, 2, "GT", "", *m_types), genfile::BadArgumentError);
  // A wrong number of columns is the error reported, also where a sample
  // before the missing or extra column holds another fault.
  struct Columns {
    std::string data;
    std::string expected;
  };
  std::vector<Columns> const wrong_columns = {
      {"0/1\t1/1", "the line has 2 sample columns, expected 3"},
      {"0/1:7\t1/1", "the line has 2 sample columns, expected 3"},
      {"0/1\t1/1\t0/0\t0/0", "the line has 4 sample columns, expected 3"},
      {"0/1:7\t1/1\t0/0\t0/0", "the line has 4 sample columns, expected 3"},
      {"", "the line has 1 sample columns, expected 3"},
  };
  for (Columns const& c : wrong_columns) {
    try {
      CallReader(3, 2, "GT", c.data, *m_types).get("GT", setter);
      ADD_FAILURE() << c.data;
    } catch (genfile::MalformedInputError const& e) {
      EXPECT_FALSE(e.has_column()) << c.data;
      EXPECT_EQ(e.message(), c.expected) << c.data;
    }
  }
}

TEST_F(CallReaderTest, GenotypesOfHaploidAndMissingSamplesNeverTakeAnotherSamplesValues) {
  typedef std::vector<double> Triple;
  auto const read_genotypes = [this](std::string const& data, std::string const& field) {
    std::vector<Triple> result(7, Triple{-1, -1, -1});
    boost::function<void(std::size_t, double, double, double)> const store = [&result](std::size_t i, double AA,
                                                                                       double AB, double BB) {
      result.at(i) = Triple{AA, AB, BB};
    };
    genfile::vcf::GenotypeSetter<boost::function<void(std::size_t, double, double, double)>> setter(store, "identity");
    CallReader(7, 2, "GT:GP", data, *m_types).get(field, setter);
    setter.finish_variant();
    return result;
  };
  std::string const data = "0/1:0.1,0.8,0.1\t1:0.3,0.7\t.:.\t0:1,0\t./.:.\t1|1\t0/0/1:0,0,0,1";
  EXPECT_EQ(read_genotypes(data, "GT"),
            (std::vector<Triple>{{0, 1, 0}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 1}, {0, 0, 0}}));
  // The triploid sample's four probabilities are refused by the setter.
  try {
    read_genotypes(data, "GP");
    ADD_FAILURE();
  } catch (genfile::MalformedInputError const& e) {
    EXPECT_EQ(e.column(), 6);
  }
  std::string const diploid = data.substr(0, data.rfind('\t')) + "\t0/0:1,0,0";
  EXPECT_EQ(
      read_genotypes(diploid, "GP"),
      (std::vector<Triple>{{0.1, 0.8, 0.1}, {0.3, 0, 0.7}, {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, {0, 0, 0}, {1, 0, 0}}));
}

// The genotype matrix setter reads a line of plain calls in one pass that
// builds none of the reader's lists; any other line goes the general way.
// Both must leave the rows (worked by hand), the error and the setter's
// state that the setter fed by calls gets.
TEST_F(CallReaderTest, PlainCallsIntoTheMatrixMatchTheGeneralPath) {
  struct Case {
    std::string format, data;
    std::size_t samples, alleles;
    bool one_pass;
    std::vector<double> rows;  // AA, AB, BB of each sample; none where the line fails before any sample
    std::string error;         // part of the error, or "" for none
  };
  std::vector<Case> const cases = {
      {"GT",
       "0/0\t0|1\t1/1\t./.\t./1\t0\t1\t.\t1|0",
       9,
       2,
       true,
       {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0},
       ""},
      {"GT:DS:GP", "0/1:1:0,1,0\t1/1\t./.:.:.\t0:0", 4, 2, true, {0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0}, ""},
      {"GT:DS", "1/1:2\t.", 2, 2, true, {0, 0, 1, 0, 0, 0}, ""},
      {"GT", "1", 1, 2, true, {0, 0, 1}, ""},
      // Only bi-allelic variants are genotypes, whatever the calls use: the
      // samples are announced, and then none is read.
      {"GT", "0/1\t1|1", 2, 3, true, std::vector<double>(6, 0.0), "only bi-allelic variants can be read as genotypes"},
      {"GT", "0/1\t1/1\t0/2\t0/0", 4, 3, false, std::vector<double>(12, 0.0),
       "only bi-allelic variants can be read as genotypes"},
      {"GT", "0/1\t10/1", 2, 11, false, std::vector<double>(6, 0.0),
       "only bi-allelic variants can be read as genotypes"},
      {"GT", "0/0\t./.", 2, 1, false, std::vector<double>(6, 0.0), "only bi-allelic variants can be read as genotypes"},
      // Plain samples, then one that is not.
      {"GT", "0/1\t1/1\t0/1/1\t1/1", 4, 2, false, {0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}, ""},
      {"GT", "0/1\t1/1\t0|1|1", 3, 2, false, {0, 1, 0, 0, 0, 1, 0, 0, 0}, ""},
      {"GT:DS", "0/1\t:1\t1/1", 3, 2, false, {0, 1, 0, 0, 0, 0, 0, 0, 0}, "field \"GT\""},
      // Faults of the line found before any sample is delivered.
      {"GT", "0/1\t0/1x\t1/1", 3, 2, false, {}, "field \"GT\""},
      {"GT", "0/1\t1/1\r", 2, 2, false, {}, "field \"GT\""},
      {"GT:DS", "0/1\t0/1:1:2\t1/1", 3, 2, false, {}, "the sample has more values than FORMAT has names (2)"},
      {"GT:DS", "0/1:1\t\t1/1", 3, 2, false, {}, "the sample column is empty"},
      {"GT", "0/1\t1/1", 3, 2, false, {}, "the line has 2 sample columns, expected 3"},
      {"GT", "0/1\t1/1\t0/0", 2, 2, false, {}, "the line has 3 sample columns, expected 2"},
      {"GT", "0/1\t1/1\t", 2, 2, false, {}, "the line has 3 sample columns, expected 2"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.format + " " + c.data);
    genfile::test::MatrixOutcome const outcome =
        genfile::test::decode_both_ways("identity", [&](genfile::test::MatrixSetter& setter) {
          CallReader(c.samples, c.alleles, c.format, c.data, *m_types).get("GT", setter);
        });
    genfile::test::expect_outcome(outcome, c.rows, c.error);
    // The one pass leaves the lists as they were.
    CallReader::Workspace workspace;
    std::string const data = c.data;
    Eigen::MatrixXd matrix;
    genfile::test::MatrixSetter setter(matrix, "identity");
    try {
      CallReader(c.samples, c.alleles, c.format, genfile::string_utils::slice(data), *m_types, workspace)
          .get("GT", setter);
    } catch (genfile::InputError const&) {
    }
    EXPECT_EQ(workspace.components.empty(), c.one_pass);
  }
}

// After GT read in one pass, the same line's other fields, and GT again,
// are delivered in full.
TEST_F(CallReaderTest, FieldsAfterPlainCallsIntoTheMatrixStillReadTheLine) {
  std::string const data = "0/1:0.1,0.8,0.1\t1:0.3,0.7\t./.:.";
  CallReader::Workspace workspace;
  CallReader reader(3, 2, "GT:GP", genfile::string_utils::slice(data), *m_types, workspace);
  Eigen::MatrixXd matrix;
  genfile::test::MatrixSetter matrix_setter(matrix, "identity");
  reader.get("GT", matrix_setter);
  matrix_setter.finish_variant();
  EXPECT_EQ(matrix, (Eigen::MatrixXd(3, 3) << 0, 1, 0, 0, 0, 1, 0, 0, 0).finished());
  ASSERT_TRUE(workspace.components.empty());
  RecordingEntriesSetter probabilities, calls;
  reader.get("GP", probabilities).get("GT", calls);
  EXPECT_EQ(probabilities.text(), "N=3 K=2 i=0 n=3 o=3/1 D:0.1 D:0.8 D:0.1 i=1 n=2 o=3/1 D:0.3 D:0.7 i=2 n=3 . . .");
  EXPECT_EQ(calls.text(), "N=3 K=2 i=0 n=2 o=5/2 I:0 I:1 i=1 n=1 o=5/2 I:1 i=2 n=2 o=5/2 . .");
}

TEST(InfoReader, ParsesItemsIntoAMap) {
  typedef std::map<std::string, std::string> Map;
  EXPECT_EQ(genfile::vcf::impl::parse_data(""), Map());
  EXPECT_EQ(genfile::vcf::impl::parse_data("DP=1;DP=2"), (Map{{"DP", "2"}}));
  EXPECT_EQ(genfile::vcf::impl::parse_data("AC=1,2;DB;X=a=b"),
            (Map{{"AC", "1,2"}, {"DB", "(no value supplied)"}, {"X", "a=b"}}));
  EXPECT_EQ(genfile::vcf::impl::parse_data("."), (Map{{".", "(no value supplied)"}}));
  try {
    genfile::vcf::impl::parse_data("DB;DB");
    ADD_FAILURE();
  } catch (genfile::BadArgumentError const& e) {
    EXPECT_EQ(e.function(), "genfile::vcf::InfoReader::parse_data()");
    EXPECT_EQ(e.arguments(), "data = \"DB;DB\"");
  }
  genfile::vcf::EntryTypes const none;
  EXPECT_EQ(genfile::vcf::InfoReader(2, "AN=4", none).get_data(), (Map{{"AN", "4"}}));
}

}  // namespace
