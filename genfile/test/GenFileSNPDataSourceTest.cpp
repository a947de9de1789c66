/*
 * Tests the reader of GEN text files by writing small files into a scratch directory, opening them
 * as sources and checking the values or errors that come back. A source settles its layout, that
 * is the number of samples and whether there is a chromosome column, from the first line that is
 * not blank while it is being constructed, so faults there throw from the constructor. After that
 * a variant is read in two calls, identifying data first and then probabilities, and a fault in a
 * later line throws from the call that reads the damaged part. Lines and columns in errors count
 * from zero.
 */
#include "genfile/gen/GenFileSNPDataSource.hpp"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "genfile/Error.hpp"
#include "genfile/io/file_utils.hpp"
#include "genfile/sources/ValueSetter.hpp"

namespace {

using genfile::GenFileSNPDataSource;
using genfile::SNPIdentifyingData;

// A scratch directory removed after each test.
class GenFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Each % becomes a random hexadecimal digit, which keeps tests running at the same time out of
    // each other's files.
    m_directory = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("gen-test-%%%%-%%%%-%%%%");
    boost::filesystem::create_directories(m_directory);
  }
  // The sources are locals of the test bodies, so they are destroyed before the directory goes.
  void TearDown() override { boost::filesystem::remove_all(m_directory); }

  // Writes contents to a file of that name (gzip-compressed for ".gz") and returns its path.
  std::string write(std::string const& name, std::string const& contents) {
    std::string const path = (m_directory / name).string();
    {
      // The inner block destroys the stream before the path is returned. Otherwise buffered text,
      // or the end of the gzip data, could still be unwritten when a test opens the file.
      auto stream = genfile::open_text_file_for_output(path);
      *stream << contents;
    }
    return path;
  }

  boost::filesystem::path m_directory;
};

struct Variant {
  std::string SNPID, rsid;
  int chromosome;
  unsigned position;
  std::string allele1, allele2;
  // Flat list of three values per sample (AA, AB, BB) in sample order, so sample i starts at index
  // 3 * i and two samples give six values.
  std::vector<double> probabilities;
  // Compares doubles exactly, so expected values should be ones that parsing reproduces bit for
  // bit, such as 0.25. A NaN would make a variant unequal even to itself.
  bool operator==(Variant const& o) const {
    return SNPID == o.SNPID && rsid == o.rsid && chromosome == o.chromosome && position == o.position &&
           allele1 == o.allele1 && allele2 == o.allele2 && probabilities == o.probabilities;
  }
};

// Lets a failed comparison print the variants readably.
std::ostream& operator<<(std::ostream& out, Variant const& v) {
  out << v.SNPID << " " << v.rsid << " " << v.chromosome << " " << v.position << " " << v.allele1 << " " << v.allele2;
  for (double p : v.probabilities)
    out << " " << p;
  return out;
}

// Reads every variant with its probabilities.
std::vector<Variant> read_all(genfile::SNPDataSource& source) {
  std::vector<Variant> result;
  while (true) {
    // A fresh variant each time round, because the index check below relies on the probabilities
    // starting empty.
    Variant v;
    genfile::Chromosome chromosome;
    std::uint32_t N = 0;
    // The setters write straight into N, chromosome and the fields of v. A false result means that
    // no variant is left, and the unfilled v is dropped.
    if (!source.get_snp_identifying_data(
            genfile::ValueSetter<std::uint32_t>(N), genfile::ValueSetter<std::string>(v.SNPID),
            genfile::ValueSetter<std::string>(v.rsid), genfile::ValueSetter<genfile::Chromosome>(chromosome),
            genfile::ValueSetter<unsigned>(v.position), genfile::ValueSetter<std::string>(v.allele1),
            genfile::ValueSetter<std::string>(v.allele2))) {
      return result;
    }
    // EXPECT rather than ASSERT, since the ASSERT macros return without a value and cannot be used
    // in a function that returns one.
    EXPECT_EQ(N, source.number_of_samples());
    v.chromosome = int(chromosome);
    source.read_snp_probability_data([&v](std::size_t i, double AA, double AB, double BB) {
      // Samples must arrive in order with none left out: when sample 1 arrives, three values are
      // stored and 3 / 3 is 1.
      EXPECT_EQ(i, v.probabilities.size() / 3);
      v.probabilities.insert(v.probabilities.end(), {AA, AB, BB});
    });
    result.push_back(v);
  }
}

TEST_F(GenFileTest, FirstLineDecidesTheLayout) {
  struct Case {
    char const* first_line;
    std::uint32_t samples;
    bool chromosome_column;
  };
  // The layouts follow from the field count. Five identifying fields plus three per sample leave
  // remainder 2 on division by 3, and a chromosome column makes that 0: 11 fields are two samples
  // without the column, 12 are two samples with it. A tab or a run of spaces between identifying
  // fields separates them like one space. The nan passes here because construction does not check
  // the range of probabilities; reading them does.
  std::vector<Case> const cases = {
      {"SNP1 rs1 100 A G 1 0 0 0 1 0", 2, false},
      {"01 SNP1 rs1 100 A G 1 0 0 0 1 0", 2, true},
      {"SNP1 rs1 100 A G", 0, false},
      {"X SNP1 rs1 100 A G", 0, true},
      {"SNP1\trs1  100 A G 0.5 0.25 0.25", 1, false},
      {"SNP1 rs1 100 A G 1e-3 .5 nan", 1, false},
  };
  for (Case const& c : cases) {
    // The same file name is written anew for each case, after the source of the previous case has
    // been destroyed.
    GenFileSNPDataSource source(write("layout.gen", std::string(c.first_line) + "\n"), genfile::Chromosome());
    EXPECT_EQ(source.number_of_samples(), c.samples) << c.first_line;
    EXPECT_EQ(source.has_chromosome_column(), c.chromosome_column) << c.first_line;
    // Settling the layout must not use up the first variant, even when it has no samples.
    EXPECT_TRUE(source) << c.first_line;
  }
}

TEST_F(GenFileTest, MalformedFirstLineIsAnErrorAtLineOne) {
  // The first two lines have 7 and 4 fields, which leave remainder 1 on division by 3 and so fit
  // neither layout. The next two have a fitting count but a probability that is not a number.
  for (char const* first_line :
       {"SNP1 rs1 100 A G 1 0", "SNP1 rs1 100 A", "SNP1 rs1 100 A G 1 x 0", "01 SNP1 rs1 100 A G 1 0 0 0 1 zero", ""}) {
    std::string const path = write("bad.gen", std::string("\n") + first_line + "\n");
    if (std::string(first_line).empty())
      continue;  // blank lines only: an empty file
    try {
      GenFileSNPDataSource source(path, genfile::Chromosome());
      ADD_FAILURE() << first_line;
    } catch (genfile::MalformedInputError const& e) {
      EXPECT_EQ(e.source(), path);
      EXPECT_EQ(e.line(), 1) << first_line;  // the first line is blank and passed over
    }
  }
}

TEST_F(GenFileTest, EmptyFileHasNoSamplesAndNoVariants) {
  for (char const* contents : {"", "\n", " \n\n"}) {
    GenFileSNPDataSource source(write("empty.gen", contents), genfile::Chromosome(3));
    EXPECT_EQ(source.number_of_samples(), 0u);
    EXPECT_TRUE(read_all(source).empty());
    // Checked after the attempt to read, so it describes a source that has been found exhausted.
    EXPECT_FALSE(source);
    EXPECT_EQ(source.number_of_snps_read(), 0u);
  }
}

TEST_F(GenFileTest, ReadsIdentifiersAndProbabilities) {
  // The second variant holds edge values: the largest 32-bit position, a "-" allele kept as plain
  // text, and a triple of zeros that is read as it stands.
  std::vector<Variant> const expected = {
      {"SNP1", "rs1", 22, 100, "A", "G", {1, 0, 0, 0.25, 0.5, 0.25}},
      {"SNP2", "rs2", 22, 4294967295u, "AT", "-", {0, 0, 1, 0, 0, 0}},
  };
  std::string const body =
      "SNP1 rs1 100 A G 1 0 0 0.25 0.5 0.25\n"
      "SNP2 rs2 4294967295 AT - 0 0 1 0 0 0";  // no final newline
  // This file has no chromosome column, so the 22 expected can only come from the constructor
  // argument.
  GenFileSNPDataSource plain(write("plain.gen", body), genfile::Chromosome(22));
  EXPECT_EQ(read_all(plain), expected);
  EXPECT_EQ(plain.number_of_snps_read(), 2u);

  // The chromosome column wins over the chromosome given.
  GenFileSNPDataSource with_column(write("chrom.gen",
                                         "22 SNP1 rs1 100 A G 1 0 0 0.25 0.5 0.25\n"
                                         "22 SNP2 rs2 4294967295 AT - 0 0 1 0 0 0\n\n"),
                                   genfile::Chromosome(5));
  EXPECT_TRUE(with_column.has_chromosome_column());
  // The blank line at the end of this file must not add a third variant.
  EXPECT_EQ(read_all(with_column), expected);
}

TEST_F(GenFileTest, DamagedLinesAreErrorsNamingFileAndLine) {
  struct Case {
    char const* second_line;
    // Tells which of the two calls must throw: true for the position and allele fields, false for
    // the probabilities.
    bool at_identifying_data;
    // Index of the field at fault, where 5 is the first probability, or -1 when the error concerns
    // the line as a whole.
    int column;
    std::string message;
  };
  // Among probabilities every single space separates. A trailing space therefore adds an empty
  // fourth element, while "A G  1 0" has the right count of three but an empty first one, at
  // column 5. A carriage return stays attached to the last field. A bad sum, as in 0.6 + 0 + 0.6 =
  // 1.2, is reported at the first field of its triple.
  std::vector<Case> const cases = {
      {"SNP2 rs2 1x0 A G 1 0 0", true, 2, "Expected a position (a whole number from 0 to 4294967295), found \"1x0\""},
      {"SNP2 rs2 -1 A G 1 0 0", true, 2, "Expected a position (a whole number from 0 to 4294967295), found \"-1\""},
      {"SNP2 rs2 4294967296 A G 1 0 0", true, 2,
       "Expected a position (a whole number from 0 to 4294967295), found \"4294967296\""},
      {"SNP2 rs2 200", true, 3, "The line ends before its first allele field"},
      {"SNP2 rs2 200 A G 1 0 0 0 1 0", false, -1, "Wrong number of elements (6, expected 3 for 1 samples)"},
      {"SNP2 rs2 200 A G 1 0 0 0", false, -1, "Wrong number of elements (4, not a multiple of 3)"},
      // A wrong number of fields is reported before a field that is not a number.
      {"SNP2 rs2 200 A G 1 x 0 0 1 0", false, -1, "Wrong number of elements (6, expected 3 for 1 samples)"},
      {"SNP2 rs2 200 A G 1 0 0 ", false, -1, "Wrong number of elements (4, not a multiple of 3)"},
      {"SNP2 rs2 200 A G  1 0", false, 5, "Expected a probability, found \"\""},
      {"SNP2 rs2 200 A G\t1 0 0", false, -1, "Expected a space before probabilities."},
      {"SNP2 rs2 200 A G", false, -1, "Expected a space before probabilities."},
      {"SNP2 rs2 200 A G 1 x 0", false, 6, "Expected a probability, found \"x\""},
      {"SNP2 rs2 200 A G 1 0 0\r", false, 7, "Expected a probability, found \"0\r\""},
      {"SNP2 rs2 200 A G -0.5 0.5 1", false, 5, "the genotype probability -0.5 is negative (sample 1)"},
      {"SNP2 rs2 200 A G 90 0 0", false, 5, "the genotype probability 90 is above 1 (sample 1)"},
      {"SNP2 rs2 200 A G nan 0 1", false, 5, "the genotype probability nan is not a number (sample 1)"},
      {"SNP2 rs2 200 A G 0 inf 0", false, 6, "the genotype probability inf is infinite (sample 1)"},
      {"SNP2 rs2 200 A G 0.6 0 0.6", false, 5, "the genotype probabilities sum to 1.2, more than 1 (sample 1)"},
  };
  for (Case const& c : cases) {
    // The sound first line fixes the layout at one sample, which is why the second line is
    // expected to have three probabilities.
    std::string const path = write("damaged.gen", std::string("SNP1 rs1 100 A G 1 0 0\n") + c.second_line + "\n");
    GenFileSNPDataSource source(path, genfile::Chromosome());
    SNPIdentifyingData snp;
    ASSERT_TRUE(source.get_snp_identifying_data(snp));
    source.read_snp_probability_data(genfile::ignore());
    try {
      source.get_snp_identifying_data(snp);
      // Reached only when the identifying data was accepted, which is right just for lines whose
      // fault lies in the probabilities.
      EXPECT_FALSE(c.at_identifying_data) << c.second_line;
      source.read_snp_probability_data(genfile::ignore());
      ADD_FAILURE() << "expected an error: " << c.second_line;
    } catch (genfile::MalformedInputError const& e) {
      EXPECT_EQ(e.source(), path);
      EXPECT_EQ(e.line(), 1) << c.second_line;
      EXPECT_EQ(e.column(), c.column) << c.second_line;
      EXPECT_EQ(e.message(), c.message) << c.second_line;
    }
  }
}

TEST_F(GenFileTest, GzipFileIsReadAndRewoundByReopening) {
  std::string const contents = "SNP1 rs1 100 A G 1 0 0\nSNP2 rs2 200 C T 0 1 0\n";
  GenFileSNPDataSource source(write("data.gen.gz", contents), genfile::Chromosome(1));
  std::vector<Variant> const first = read_all(source);
  // Without this check two empty readings would compare equal below and prove nothing.
  ASSERT_EQ(first.size(), 2u);
  // The source has been read to its end, so rewinding must also undo the exhausted state and set
  // the count back to zero.
  source.reset_to_start();
  EXPECT_EQ(source.number_of_snps_read(), 0u);
  EXPECT_EQ(read_all(source), first);

  // Rewinding a plain file gives the same.
  GenFileSNPDataSource plain(write("data.gen", contents), genfile::Chromosome(1));
  EXPECT_EQ(read_all(plain), first);
  plain.reset_to_start();
  EXPECT_EQ(read_all(plain), first);
}

TEST_F(GenFileTest, TruncatedGzipIsAnErrorNotAShorterFile) {
  std::string contents;
  for (int i = 0; i < 2000; ++i) {
    contents += "SNP" + std::to_string(i) + " rs" + std::to_string(i) + " " + std::to_string(i + 1) +
                " A G 0.1 0.2 0.7 " + std::to_string(i % 7) + " 0 1\n";
  }
  std::string const path = write("whole.gen.gz", contents);
  std::string bytes;
  {
    // Binary mode on both streams keeps the compressed bytes from being altered by newline
    // translation.
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string const truncated_path = (m_directory / "truncated.gen.gz").string();
  {
    std::ofstream out(truncated_path, std::ios::binary);
    out << bytes.substr(0, bytes.size() * 2 / 3);
  }
  GenFileSNPDataSource source(truncated_path, genfile::Chromosome());
  try {
    read_all(source);
    ADD_FAILURE() << "a truncated file read as a shorter one";
  } catch (genfile::MalformedInputError const& e) {
    EXPECT_EQ(e.source(), truncated_path);
    EXPECT_GT(e.line(), 0);
    EXPECT_LT(e.line(), 2000);
  }
}

TEST_F(GenFileTest, StreamSourceAndReaderDetails) {
  // No file is involved here: the source is handed ownership of the stream, and its name is a
  // fixed placeholder.
  std::unique_ptr<std::istream> stream(new std::istringstream("SNP1 rs1 100 A G 0.5 0.5 0\n"));
  GenFileSNPDataSource source(std::move(stream), genfile::Chromosome(2));
  EXPECT_EQ(source.get_source_spec(), "(unnamed stream)");
  EXPECT_FALSE(source.total_number_of_snps());
  auto const metadata = source.get_metadata();
  // An ASSERT, because the lines below dereference begin(), which is not allowed on an empty map.
  ASSERT_EQ(metadata.size(), 1u);
  EXPECT_EQ(metadata.begin()->first, "FORMAT");
  EXPECT_EQ(metadata.begin()->second,
            (std::map<std::string, std::string>{
                {"ID", "GP"}, {"Number", "G"}, {"Type", "Float"}, {"Description", "Genotype call probabilities"}}));
  SNPIdentifyingData snp;
  ASSERT_TRUE(source.get_snp_identifying_data(snp));
  EXPECT_EQ(int(snp.get_position().chromosome), 2);
  auto reader = source.read_variant_data();
  std::vector<std::pair<std::string, std::string>> specs;
  // The specs are collected in the order they are announced, so the comparison checks the order as
  // well as the names.
  reader->get_supported_specs([&specs](std::string spec, std::string type) { specs.push_back({spec, type}); });
  EXPECT_EQ(specs, (std::vector<std::pair<std::string, std::string>>{{"GP", "Float"}, {":genotypes:", "Float"}}));
  EXPECT_TRUE(reader->supports("GP"));
  EXPECT_FALSE(reader->supports("GT"));
  EXPECT_EQ(reader->get_number_of_samples(), 1u);
  // Does nothing with what it receives. It is here because get() needs a setter, even for a field
  // it must refuse.
  struct NullSetter : public genfile::vcf::PerSampleEntriesSetter {
    void set_number_of_samples(std::size_t) override {}
    void set_number_of_alleles(std::size_t) override {}
    bool set_sample(std::size_t) override { return true; }
    void set_number_of_entries(std::size_t) override {}
    void set_order_type(OrderType, ValueType) override {}
    void operator()(double) override {}
  } setter;
  try {
    reader->get("GT", setter);
    ADD_FAILURE();
  } catch (genfile::BadArgumentError const& e) {
    EXPECT_EQ(e.function(), "genfile::GenFileSNPDataReader::get()");
    EXPECT_EQ(e.arguments(), "spec=\"GT\"");
    EXPECT_EQ(e.message(), "Only \"GP\" and \":genotypes:\" are supported in a GEN file.");
  }
  // The stream can seek, so the source can be rewound.
  source.reset_to_start();
  // The rewind came in the middle of a variant, whose probabilities were never read, and the first
  // line must still be readable again.
  EXPECT_TRUE(source.get_snp_identifying_data(snp));
}

TEST_F(GenFileTest, MissingFileCannotBeOpened) {
  // The directory exists but the file does not, and the constructor itself must throw rather than
  // the first read.
  EXPECT_THROW(GenFileSNPDataSource((m_directory / "none.gen").string(), genfile::Chromosome()),
               genfile::ResourceNotOpenedError);
}

}  // namespace
