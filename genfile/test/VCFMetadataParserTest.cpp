/*
 * Checks how the text ahead of the data rows of a VCF file is read. The first two tests feed
 * StrictMetadataParser from string streams and look at the entries it stores and at the place
 * where it stops reading. The last test opens fixture files through VCFFormatSNPDataSource, reads
 * them to the end and compares the whole error text. The two halves belong together: a definition
 * that breaks the rules of its version is stored as a parse_error entry, and the reader complains
 * later, when a data row uses the field left undefined.
 */
#include "genfile/vcf/StrictMetadataParser.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "genfile/Error.hpp"
#include "genfile/values/SNPIdentifyingData.hpp"
#include "genfile/vcf/VCFFormatSNPDataSource.hpp"

namespace {

using genfile::vcf::Metadata;
using genfile::vcf::StrictMetadataParser;
// The fields of one metadata entry. A line that is not split into fields has a single one under
// the empty key: source=a=b becomes {"", "a=b"}.
typedef std::map<std::string, std::string> Fields;

// The nine fixed columns, separated by tabs and without a sample column. In the streams built here
// this line marks the end of the metadata.
std::string const header = "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\n";

// The entry that one metadata line (without "##") becomes under a version.
std::pair<std::string, Fields> entry_of(std::string const& version, std::string const& line) {
  // The version line has to come first, because it decides which rules apply to the line under
  // test.
  std::istringstream stream("##fileformat=VCFv" + version + "\n##" + line + "\n" + header);
  StrictMetadataParser const parser("(test)", stream);
  // Both metadata lines count, even when the second one is stored as a parse error; the column
  // header does not.
  EXPECT_EQ(parser.get_number_of_lines(), 2u) << line;
  EXPECT_EQ(parser.get_version(), version);
  // Works on a copy, since the fileformat entry has to be taken out to leave just the entry of the
  // tested line.
  Metadata metadata = parser.get_metadata();
  metadata.erase("fileformat");
  // No case expects "(none)", so a lost or doubled entry shows up as a mismatch, and begin() is
  // not dereferenced on an empty container.
  if (metadata.size() != 1) {
    return std::make_pair(std::string("(none)"), Fields());
  }
  return std::make_pair(metadata.begin()->first, metadata.begin()->second);
}

TEST(StrictMetadataParser, StoresEachLineOrItsParseError) {
  struct Case {
    std::string version, line;
    std::pair<std::string, Fields> expected;
  };
  // A refused line is kept whole, without its "##", in the single field "what".
  auto const error = [](std::string const& line) {
    return std::make_pair(std::string("parse_error"), Fields{{"what", line}});
  };
  // The outcome of these three definitions depends on the version: Number=G is accepted from 4.1
  // on, Number=R in 4.2 but not in 4.1, and Number=A in 4.1 but not in 4.0.
  std::string const gp = "FORMAT=<ID=GP,Number=G,Type=Float,Description=\"Probabilities\">";
  std::string const ds_r = "FORMAT=<ID=DS,Number=R,Type=Float,Description=\"d\">";
  std::string const ds_a = "INFO=<ID=DS,Number=A,Type=Float,Description=\"d\">";
  // Quotes stay part of a Description, and a comma inside them does not split the field: "a, b" is
  // one value. Flag is accepted for INFO but refused for FORMAT. Lines with other keys, such as
  // contig, are stored unsplit, cut at the first equals sign; an empty key or a missing equals
  // sign is a parse error.
  std::vector<Case> const cases = {
      {"4.2", gp, {"FORMAT", {{"ID", "GP"}, {"Number", "G"}, {"Type", "Float"}, {"Description", "\"Probabilities\""}}}},
      {"4.1", gp, {"FORMAT", {{"ID", "GP"}, {"Number", "G"}, {"Type", "Float"}, {"Description", "\"Probabilities\""}}}},
      {"4.0", gp, error(gp)},
      {"4.2", ds_r, {"FORMAT", {{"ID", "DS"}, {"Number", "R"}, {"Type", "Float"}, {"Description", "\"d\""}}}},
      {"4.1", ds_r, error(ds_r)},
      {"4.1", ds_a, {"INFO", {{"ID", "DS"}, {"Number", "A"}, {"Type", "Float"}, {"Description", "\"d\""}}}},
      {"4.0", ds_a, error(ds_a)},
      {"4.0",
       "INFO=<ID=DB,Number=0,Type=Flag,Description=\"d\">",
       {"INFO", {{"ID", "DB"}, {"Number", "0"}, {"Type", "Flag"}, {"Description", "\"d\""}}}},
      {"4.0", "FORMAT=<ID=DB,Number=0,Type=Flag,Description=\"d\">",
       error("FORMAT=<ID=DB,Number=0,Type=Flag,Description=\"d\">")},
      {"4.2", "FORMAT=<ID=DS,Number=1,Type=Float,Description=\"d\",Source=\"x\">",
       error("FORMAT=<ID=DS,Number=1,Type=Float,Description=\"d\",Source=\"x\">")},
      {"4.2",
       "FORMAT=<ID=DS,Number=1,Type=Float,Description=\"a, b\">",
       {"FORMAT", {{"ID", "DS"}, {"Number", "1"}, {"Type", "Float"}, {"Description", "\"a, b\""}}}},
      {"4.2", "FORMAT=<ID=DS,Number=1,Type=Float,Description=d>",
       error("FORMAT=<ID=DS,Number=1,Type=Float,Description=d>")},
      {"4.2", "FORMAT=<ID=DS,Number=1,Type=Float,Description=\"d>",
       error("FORMAT=<ID=DS,Number=1,Type=Float,Description=\"d>")},
      {"4.2", "FORMAT=ID=DS,Number=1,Type=Float,Description=\"d\"",
       error("FORMAT=ID=DS,Number=1,Type=Float,Description=\"d\"")},
      {"4.2", "FORMAT=<ID=DS,Number=1,Type=Double,Description=\"d\">",
       error("FORMAT=<ID=DS,Number=1,Type=Double,Description=\"d\">")},
      // A count must be plain digits, and not absurd.
      {"4.2", "FORMAT=<ID=DS,Number=-1,Type=Float,Description=\"d\">",
       error("FORMAT=<ID=DS,Number=-1,Type=Float,Description=\"d\">")},
      {"4.2", "FORMAT=<ID=DS,Number=+1,Type=Float,Description=\"d\">",
       error("FORMAT=<ID=DS,Number=+1,Type=Float,Description=\"d\">")},
      {"4.2", "FORMAT=<ID=DS,Number=4294967295,Type=Float,Description=\"d\">",
       error("FORMAT=<ID=DS,Number=4294967295,Type=Float,Description=\"d\">")},
      {"4.2",
       "FORMAT=<ID=DS,Number=100000,Type=Float,Description=\"d\">",
       {"FORMAT", {{"ID", "DS"}, {"Number", "100000"}, {"Type", "Float"}, {"Description", "\"d\""}}}},
      {"4.2",
       "FILTER=<ID=q10,Description=\"Quality below 10\">",
       {"FILTER", {{"ID", "q10"}, {"Description", "\"Quality below 10\""}}}},
      {"4.2", "FILTER=<ID=q10,Number=1,Description=\"q\">", error("FILTER=<ID=q10,Number=1,Description=\"q\">")},
      {"4.2", "contig=<ID=1,length=100>", {"contig", {{"", "<ID=1,length=100>"}}}},
      {"4.2", "source=a=b", {"source", {{"", "a=b"}}}},
      {"4.2", "", error("")},
      {"4.2", "=x", error("=x")},
      {"4.2", "no equals sign", error("no equals sign")},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(entry_of(c.version, c.line), c.expected) << c.version << " " << c.line;
  }
}

// Whoever reads the stream after the parser must find the column header complete, so this checks
// what is left in the stream as well as what was stored.
TEST(StrictMetadataParser, StopsAtTheFirstLineThatIsNotMetadata) {
  std::istringstream stream("##fileformat=VCFv4.1\n" + header + "1\t2\n");
  StrictMetadataParser const parser("(test)", stream);
  EXPECT_EQ(parser.get_number_of_lines(), 1u);
  // The stored version is the bare number, without the "VCFv" in front of it.
  EXPECT_EQ(parser.get_metadata(), (Metadata{{"fileformat", {{"version", "4.1"}}}}));
  // The extra parentheses keep this from being read as a function declaration. Stream buffer
  // iterators do not skip whitespace, so the tabs and newlines of the remainder are compared too.
  std::string rest((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  // The parser has to look at the start of the header to know that the metadata is over, yet the
  // remainder still begins with "#CHROM".
  EXPECT_EQ(rest, header + "1\t2\n");

  // Equal keys keep their order; a second fileformat line is one more entry.
  std::istringstream several("##fileformat=VCFv4.2\n##b=1\n##a=2\n##b=3\n##fileformat=VCFv4.0\n" + header);
  StrictMetadataParser const second("(test)", several);
  // Repeated keys are counted line by line, so b=1 and b=3 make two of the five.
  EXPECT_EQ(second.get_number_of_lines(), 5u);
  Metadata const expected = {{"fileformat", {{"version", "4.2"}}},
                             {"b", {{"", "1"}}},
                             {"a", {{"", "2"}}},
                             {"b", {{"", "3"}}},
                             {"fileformat", {{"version", "4.0"}}}};
  EXPECT_EQ(second.get_metadata(), expected);
}

// "<class>: <format_message()>" of what f throws, the fixture's path
// shown as <file>; "no error" when it throws nothing.
std::string error_of(std::string const& path, std::function<void()> const& f) {
  std::string result = "no error";
  // Exceptions other than these two kinds are not turned into text; they leave the function and
  // fail the test.
  try {
    f();
  } catch (genfile::InputError const& e) {
    result = std::string(e.what()) + ": " + e.format_message();
  } catch (genfile::DuplicateKeyError const& e) {
    result = std::string(e.what()) + ": " + e.format_message();
  }
  // The fixture directory differs between builds, so the path is replaced to keep the expected
  // texts fixed. Only its first occurrence is replaced.
  std::size_t const where = result.find(path);
  return where == std::string::npos ? result : result.replace(where, path.size(), "<file>");
}

// Messages are compared character for character, so a change of wording or punctuation in the
// library has to be repeated here.
TEST(StrictMetadataParser, EachFaultOfTheHeadHasItsError) {
  std::string const malformed = "genfile::MalformedInputError: Source \"<file>\" is malformed on line ";
  std::string const first_line = "expected the first line ##fileformat=VCFv4.0, VCFv4.1 or VCFv4.2";
  // Starts with a colon because the line number goes in front of it, as in malformed + "2" +
  // header_text.
  std::string const header_text =
      ": expected the column header #CHROM POS ID REF ALT QUAL FILTER INFO FORMAT, "
      "separated by tabs; ";
  // Used for faults that surface in a data row: column 9 is FORMAT, where the row names a field
  // that has no usable definition.
  std::string const undefined =
      ", column 9: FORMAT: In argument(s) format_elts to function "
      "genfile::vcf::impl::get_entries_in_format(): FORMAT field ";
  // For definitions that pass the line parser but cannot be made into an entry type. The text ends
  // where the arguments of VCFEntryType::create() follow.
  std::string const unusable =
      "genfile:InputError: An input error occured in source \"<file>\": a FORMAT definition of the metadata cannot be "
      "used: In argument(s) ";
  // Header faults name the first column that differs: with QUAL removed, FILTER moves up into
  // column 6 and is reported there. Line ends of CR and of CR LF give the same message. A second
  // fileformat line is checked like the first, so an unsupported version there is refused as well.
  std::vector<std::pair<std::string, std::string>> const cases = {
      {"empty.vcf", malformed + "1: the file is empty; " + first_line + "."},
      {"byte_order_mark.vcf",
       malformed + "1: the file begins with a byte-order mark; " + first_line + " as its very first characters."},
      {"cr_line_ends.vcf",
       malformed + "1: the line holds a carriage return; expected lines that end in a newline alone (not CR LF, "
                   "and not CR)."},
      {"crlf_line_ends.vcf",
       malformed + "1: the line holds a carriage return; expected lines that end in a newline alone (not CR LF, "
                   "and not CR)."},
      {"fileformat_not_first.vcf", malformed + "1: " + first_line + "."},
      {"header_without_metadata.vcf", malformed + "1: " + first_line + "."},
      {"version_4_3.vcf",
       "genfile::FormatUnsupportedError: Source \"<file>\" is in format \"VCFv4.3\", which is unsupported."},
      {"second_fileformat_unsupported.vcf",
       "genfile::FormatUnsupportedError: Source \"<file>\" is in format \"VCFv3.3\", which is unsupported."},
      {"tab_in_metadata.vcf", malformed + "3: the metadata line holds a tab; expected ##key=value without tabs."},
      {"tab_starts_line.vcf",
       malformed + "2: the line begins with a tab; expected a metadata line (##key=value) or the #CHROM header."},
      {"metadata_without_final_newline.vcf",
       malformed + "2: the file ends in this metadata line; expected a newline, then the #CHROM header and the "
                   "data."},
      {"truncated_metadata.vcf.gz", malformed + "1: the gzip data is truncated: it ends inside compressed data."},
      {"header_missing.vcf", malformed + "3: the column header line is missing."},
      // The fixed columns alone: a legal file of sites, without samples.
      {"header_eight_columns.vcf",
       "genfile:InputError: An input error occured in source \"<file>\": the file has no samples to analyse: its "
       "column header (line 2) ends at INFO, without the FORMAT column and a column per sample."},
      {"header_misnamed.vcf", malformed + "2" + header_text + "column 9 is \"FMT\", not \"FORMAT\"."},
      {"header_with_spaces.vcf", malformed + "2" + header_text + "found 1 column."},
      {"header_column_added.vcf", malformed + "2" + header_text + "column 9 is \"EXTRA\", not \"FORMAT\"."},
      {"header_column_removed.vcf", malformed + "2" + header_text + "column 6 is \"FILTER\", not \"QUAL\"."},
      {"gt_number_2.vcf",
       unusable +
           "Number=2 to function genfile::vcf::VCFEntryType::create(): \"Number\" of GT field must be encoded as . or "
           "1 in metadata.."},
      {"gp_type_string.vcf", unusable +
                                 "spec to function genfile::vcf::VCFEntryType::create(): \"Type\" of GP field must be "
                                 "Float or Integer, not String."},
      {"gp_number_a.vcf",
       unusable +
           "Number=A to function genfile::vcf::VCFEntryType::create(): \"Number\" of GP field must be encoded as ., G, "
           "or a number in metadata (ideally G).."},
      {"duplicate_format.vcf",
       "genfile::DuplicateKeyError: Key \"FORMAT field with ID=\"DS\"\" is duplicated in source \"<file>\"."},
      // A definition that breaks the rules leaves its field undefined.
      {"negative_number.vcf", malformed + "5" + undefined + "\"DS\" is not defined in the metadata."},
      {"absurd_number.vcf", malformed + "5" + undefined + "\"DS\" is not defined in the metadata."},
      {"number_g_in_4_0.vcf", malformed + "5" + undefined + "\"GP\" is not defined in the metadata."},
  };
  for (auto const& c : cases) {
    std::string const path = std::string(TAMSEL_TEST_DATA_DIR) + "/vcf/errors/" + c.first;
    EXPECT_EQ(error_of(path,
                       [&path]() {
                         // Built inside the lambda so that error_of() catches what the constructor
                         // throws as well as what reading throws.
                         genfile::VCFFormatSNPDataSource source(path);
                         genfile::SNPIdentifyingData snp;
                         while (source.get_snp_identifying_data(snp)) {
                           source.read_variant_data();
                         }
                       }),
              c.second)
        << c.first;
  }
}

}  // namespace
