/*
 * Drives the flat table outputter against SQLite files in a temporary directory, then reads the
 * files back as rows of text and compares them with literal expectations. A run is a constructor
 * call, which records the analysis, then optional column declarations and stored values, then
 * either finalise, which marks it completed, or a close without it, which leaves it incomplete.
 * Small helpers build the variants, values and metadata, so that two runs can be given the same
 * variant or the same options. The tests go from the contents of one good database to sharing
 * between analyses, refusals of names, competing runs and runs that stop early.
 */
#include "kelso/FlatTableDBOutputter.hpp"
#include "test_support/TemporaryDirectoryTest.hpp"
#include "test_support/sqlite_client.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "db/Error.hpp"
#include "genfile/Error.hpp"

namespace {
using test_support::query_database;
using test_support::run_queries;
using test_support::SQLRow;
// The rows of one query. Cells are compared as text whatever their SQL type: an integer 42 is
// "42", and SQL NULL is the word "NULL", which keeps it apart from an empty string.
typedef std::vector<SQLRow> Rows;

// Checks the shape alone, since the real time differs from run to run. The regex must match the
// whole text, so "NULL" or a time with fractions of a second fails, while an impossible date with
// the right number of digits passes.
bool is_time_stamp(std::string const& text) {
  return std::regex_match(text, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}"));
}

// Variants differ by index in identifiers and position and share chromosome and alleles:
// make_variant(2) is SNP2, rs2 at position 1002. The same index gives the same chromosome,
// position and alleles, so two analyses that use it meet in one variant row of the database.
genfile::SNPIdentifyingData2 make_variant(std::size_t i) {
  return genfile::SNPIdentifyingData2("SNP" + std::to_string(i), "rs" + std::to_string(i),
                                      genfile::GenomePosition(genfile::Chromosome(1), uint32_t(1000 + i)), "A", "G");
}

// Naming VariantEntry::Integer keeps the value an integer entry, also beyond 32 bits: the first
// test stores 4294967296 and expects SQLite to report the type integer.
genfile::VariantEntry integer(int64_t value) {
  return genfile::VariantEntry(genfile::VariantEntry::Integer(value));
}

// Each option maps to its values and to where they came from. The three entries cover several
// values, one value and none. Neither -analysis_name nor -analysis_description is among them, so
// an outputter given this metadata treats the name and description as defaults that it may number
// on a clash.
kelso::Metadata make_metadata() {
  kelso::Metadata metadata;
  metadata["-data"] = std::make_pair(std::vector<std::string>{"a.gen", "a.sample"}, std::string("user-supplied"));
  metadata["-odb"] = std::make_pair(std::vector<std::string>{"results.db"}, std::string("user-supplied"));
  metadata["-flag"] = std::make_pair(std::vector<std::string>{}, std::string("user-supplied"));
  return metadata;
}

// The metadata of a run given its analysis name and description (a text
// naming the option) by the user.
kelso::Metadata metadata_choosing(std::vector<std::string> const& options) {
  // The presence of the option is what counts. Its value "chosen" is not the name of the analysis:
  // that is passed to the constructor separately, as "same" is in the test for duplicates.
  kelso::Metadata metadata = make_metadata();
  for (std::string const& option : options) {
    metadata[option] = std::make_pair(std::vector<std::string>{"chosen"}, std::string("user-supplied"));
  }
  return metadata;
}

// A completed analysis in the default table, whose column x holds 0, 1,
// ... for the first n variants of make_variant.
void write_completed_analysis(std::string const& filename, std::string const& name, std::size_t n) {
  // No table name is passed, so the table is named after the analysis id, which is Analysis4 in a
  // new file.
  kelso::FlatTableDBOutputter outputter(filename, name, "", make_metadata());
  for (std::size_t i = 0; i < n; ++i) {
    // Storing a value is enough to start the row of a new variant, without a call to
    // create_new_variant. With n = 3 the rows hold x = 0, 1 and 2.
    outputter.store_per_variant_data(make_variant(i), "x", integer(int64_t(i)));
  }
  outputter.finalise(1);
}

// GoogleTest builds a new fixture object for each test. The tests also use different file names,
// so no test reads a database that another one wrote.
class FlatTableDBOutputterTest : public test_support::TemporaryDirectoryTest {};
}  // namespace

// One file is used to check the whole schema and the round trip of each kind of value: integer,
// real, text, position, chromosome, NaN, infinity, missing and not given at all.
TEST_F(FlatTableDBOutputterTest, a_fresh_database_holds_the_schema_the_analysis_and_its_results) {
  std::string const filename = path("results.db");
  double const inf = std::numeric_limits<double>::infinity();
  genfile::SNPIdentifyingData2 with_ids("rs1", genfile::GenomePosition(genfile::Chromosome(1), 1000), "A", "G");
  std::string const ids = "first second";
  // The end of a slice is exclusive: characters 0 to 5 of this text are "first" and 6 to 12 are
  // "second". VariantView is expected to join the two as "first,second".
  with_ids.add_identifier(genfile::string_utils::slice(ids, 0, 5));
  with_ids.add_identifier(genfile::string_utils::slice(ids, 6, 12));
  // The second variant has an empty first identifier and the third one equal to its rsid. Neither
  // counts as an alternate identifier, so both show NULL in VariantView. Their chromosomes, 23 and
  // the default one, read back as "0X" and "NA".
  std::vector<genfile::SNPIdentifyingData2> const variants = {
      with_ids,
      // A position above 2^31 stays positive.
      genfile::SNPIdentifyingData2("", "rs2", genfile::GenomePosition(genfile::Chromosome(23), 4000000000u), "AT", "-"),
      genfile::SNPIdentifyingData2("rs3", "rs3", genfile::GenomePosition(genfile::Chromosome(), 7), "C", "T"),
  };
  {
    kelso::FlatTableDBOutputter outputter(filename, "test analysis", "a description", make_metadata());
    // Analyses are rows of Entity, and ids 1 to 3 go to the built-in entities is_a, used_by and
    // analysis. The first analysis in a new file therefore has id 4, which the default table name
    // ends with.
    EXPECT_EQ(outputter.get_table_name(), "Analysis4");
    // This column gets no value from any variant. It must still exist, read NULL in each row and
    // be listed as a per-variant variable.
    outputter.add_variable("declared");
    outputter.create_new_variant(variants[0]);
    outputter.store_per_variant_data(variants[0], "count", integer(42));
    // A column name may hold double quotes. The query below writes it as "p ""value""", doubling
    // the quotes as SQL requires, and the name must come back with single ones.
    outputter.store_per_variant_data(variants[0], "p \"value\"", genfile::VariantEntry(0.000123456789));
    outputter.store_per_variant_data(variants[0], "text", genfile::VariantEntry(std::string("a,b \"c\" d")));
    // The column name is an SQL keyword, so it works only if it is quoted wherever it enters a
    // statement, as in the query below.
    outputter.store_per_variant_data(variants[0], "where",
                                     genfile::VariantEntry(genfile::GenomePosition(genfile::Chromosome(1), 100)));
    outputter.create_new_variant(variants[1]);
    // This is 2^32, one more than an unsigned 32-bit integer can hold, so a narrowing on the way
    // to the database would show as a wrong number.
    outputter.store_per_variant_data(variants[1], "count", integer(4294967296));
    // SQLite has no NaN and the cell becomes NULL, hence the expected type "null".
    outputter.store_per_variant_data(variants[1], "p \"value\"",
                                     genfile::VariantEntry(std::numeric_limits<double>::quiet_NaN()));
    // An empty string is a value and must stay distinct from the missing value of the third
    // variant: the first reads back as "", the second as "NULL".
    outputter.store_per_variant_data(variants[1], "text", genfile::VariantEntry(std::string("")));
    outputter.store_per_variant_data(variants[1], "where",
                                     genfile::VariantEntry(genfile::Chromosome(genfile::Chromosome::eX)));
    outputter.create_new_variant(variants[2]);
    // Infinity is stored as a real in a column whose other rows hold integers, so the type belongs
    // to the cell, not to the column. This variant gets no p or "where" value, and both cells read
    // NULL.
    outputter.store_per_variant_data(variants[2], "count", genfile::VariantEntry(inf));
    outputter.store_per_variant_data(variants[2], "text", genfile::VariantEntry(genfile::MissingValue()));
    outputter.finalise(1);
  }
  // The results come back in the order of the queries, so results[0] to results[7] below depend on
  // the order of this list. A query put in the middle shifts the indexes after it.
  std::vector<Rows> const results = run_queries(
      filename, {
                    "SELECT type, name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' ORDER BY type, name",
                    "SELECT * FROM AnalysisView",
                    "SELECT analysis_id, analysis, started, completed, status FROM AnalysisStatusView",
                    "SELECT id, name, description FROM Entity WHERE id <= 3 ORDER BY id",
                    "SELECT variable, value FROM EntityDataView WHERE entity_id == 4 ORDER BY variable",
                    "SELECT chromosome, typeof( position ), position, rsid, alleleA, alleleB, analysis, analysis_id, "
                    "variant_id, declared, typeof( count ), count, typeof( \"p \"\"value\"\"\" ), \"p \"\"value\"\"\", "
                    "text, \"where\" FROM Analysis4View ORDER BY variant_id",
                    "SELECT id, rsid, alternate_identifier FROM VariantView ORDER BY id",
                    "SELECT entity1, entity2 FROM EntityRelationshipView WHERE relationship == 'is_a' AND entity2 == "
                    "'per-variant variable' ORDER BY entity1",
                });
  // SQLite sorts by byte value, and a capital letter comes before an underscore. That puts
  // VariantIdentifierVariantIndex ahead of Variant_position_index.
  EXPECT_EQ(results[0], (Rows{{"index", "Analysis4_index"},
                              {"index", "EntityDataIndex"},
                              {"index", "VariantIdentifierIdentifierIndex"},
                              {"index", "VariantIdentifierVariantIndex"},
                              {"index", "Variant_position_index"},
                              {"index", "Variant_rsid_index"},
                              {"table", "Analysis4"},
                              {"table", "AnalysisStatus"},
                              {"table", "Entity"},
                              {"table", "EntityData"},
                              {"table", "EntityRelationship"},
                              {"table", "Variant"},
                              {"table", "VariantIdentifier"},
                              {"view", "Analysis4View"},
                              {"view", "AnalysisStatusView"},
                              {"view", "AnalysisView"},
                              {"view", "EntityDataView"},
                              {"view", "EntityRelationshipView"},
                              {"view", "VariantView"}}));
  // The table column of AnalysisView names the view made for reading the results, Analysis4View,
  // rather than the table Analysis4 beneath it.
  EXPECT_EQ(results[1], (Rows{{"4", "test analysis", "Analysis4View", "tamsel v1.0.0", "a description"}}));
  // The size is asserted because the lines below index the first row directly, which would be out
  // of bounds if the query had returned nothing.
  ASSERT_EQ(results[2].size(), 1u);
  EXPECT_EQ(results[2][0][1], "test analysis");
  EXPECT_TRUE(is_time_stamp(results[2][0][2])) << results[2][0][2];
  EXPECT_TRUE(is_time_stamp(results[2][0][3])) << results[2][0][3];
  EXPECT_EQ(results[2][0][4], "successfully completed");
  EXPECT_EQ(results[3], (Rows{{"1", "is_a", "is_a relationship"},
                              {"2", "used_by", "used_by relationship"},
                              {"3", "analysis", "class of analyses"}}));
  // Values are joined with commas and followed by their source in brackets. An option without
  // values, such as -flag, leaves nothing before the space. The table and tool entries are added
  // by the outputter and are not in the metadata it was given.
  EXPECT_EQ(results[4], (Rows{{"-data", "a.gen,a.sample (user-supplied)"},
                              {"-flag", " (user-supplied)"},
                              {"-odb", "results.db (user-supplied)"},
                              {"table", "Analysis4View"},
                              {"tool", "tamsel v1.0.0"}}));
  EXPECT_EQ(results[5], (Rows{{"01", "integer", "1000", "rs1", "A", "G", "test analysis", "4", "1", "NULL", "integer",
                               "42", "real", "0.000123456789", "a,b \"c\" d", "01:100"},
                              {"0X", "integer", "4000000000", "rs2", "AT", "-", "test analysis", "4", "2", "NULL",
                               "integer", "4294967296", "null", "NULL", "", "0X"},
                              {"NA", "integer", "7", "rs3", "C", "T", "test analysis", "4", "3", "NULL", "real", "Inf",
                               "null", "NULL", "NULL", "NULL"}}));
  EXPECT_EQ(results[6], (Rows{{"1", "rs1", "first,second"}, {"2", "rs2", "NULL"}, {"3", "rs3", "NULL"}}));
  EXPECT_EQ(results[7], (Rows{{"count", "per-variant variable"},
                              {"declared", "per-variant variable"},
                              {"p \"value\"", "per-variant variable"},
                              {"text", "per-variant variable"},
                              {"where", "per-variant variable"}}));
}

TEST_F(FlatTableDBOutputterTest, analyses_share_variants_and_entities) {
  std::string const filename = path("shared.db");
  write_completed_analysis(filename, "first", 3);
  {
    // The same variants (chromosome, position, alleles) under other names.
    kelso::FlatTableDBOutputter outputter(filename, "second", "", make_metadata(), "Second");
    std::vector<genfile::SNPIdentifyingData2> variants = {make_variant(0), make_variant(1), make_variant(2),
                                                          make_variant(3)};
    // The first run stored these variants under rs0, rs1 and rs2. "rs_other" becomes an alternate
    // identifier of variant 1, while "---" and "." are placeholders that must not be recorded:
    // variants 2 and 3 keep SNP1 and SNP2 alone.
    variants[0].set_rsid(genfile::string_utils::slice(std::string("rs_other")));
    variants[1].set_rsid(genfile::string_utils::slice(std::string("---")));
    variants[2].set_rsid(genfile::string_utils::slice(std::string(".")));
    for (genfile::SNPIdentifyingData2 const& snp : variants) {
      // Two stores for the same variant fill one row, so four variants give four rows with both x
      // and y.
      outputter.store_per_variant_data(snp, "x", integer(10));
      outputter.store_per_variant_data(snp, "y", integer(20));
    }
    outputter.finalise(1);
  }
  std::vector<Rows> const results = run_queries(
      filename, {
                    "SELECT id, rsid, alternate_identifier FROM VariantView ORDER BY id",
                    "SELECT variant_id, rsid, x FROM Analysis4View ORDER BY variant_id",
                    "SELECT variant_id, rsid, x, y FROM SecondView ORDER BY variant_id",
                    "SELECT name, \"table\" FROM AnalysisView ORDER BY id",
                    // Shared entities are used_by the analysis that made them only.
                    "SELECT entity1, entity2 FROM EntityRelationshipView WHERE relationship == 'used_by' AND entity1 "
                    "IN ( 'x', 'y', 'tool', '-data' ) ORDER BY entity1",
                    "SELECT analysis, status FROM AnalysisStatusView ORDER BY analysis_id",
                });
  // The rsid of the first analysis stays, and SNP0, supplied by both runs, is listed once. The
  // fourth variant is new to the file and gets id 4.
  EXPECT_EQ(results[0],
            (Rows{{"1", "rs0", "SNP0,rs_other"}, {"2", "rs1", "SNP1"}, {"3", "rs2", "SNP2"}, {"4", "rs3", "SNP3"}}));
  EXPECT_EQ(results[1], (Rows{{"1", "rs0", "0"}, {"2", "rs1", "1"}, {"3", "rs2", "2"}}));
  EXPECT_EQ(
      results[2],
      (Rows{{"1", "rs0", "10", "20"}, {"2", "rs1", "10", "20"}, {"3", "rs2", "10", "20"}, {"4", "rs3", "10", "20"}}));
  EXPECT_EQ(results[3], (Rows{{"first", "Analysis4View"}, {"second", "SecondView"}}));
  // x, tool and -data existed when the second run began, so they stay linked to the first. Only y
  // was made by the second.
  EXPECT_EQ(results[4], (Rows{{"-data", "first"}, {"tool", "first"}, {"x", "first"}, {"y", "second"}}));
  EXPECT_EQ(results[5], (Rows{{"first", "successfully completed"}, {"second", "successfully completed"}}));
}

TEST_F(FlatTableDBOutputterTest, an_existing_analysis_is_refused_and_other_failures_are_reported_as_they_are) {
  std::string const filename = path("duplicate.db");
  // With both the name and the description chosen by the user, there is no part left to which the
  // outputter may add a number, so a repeat has to be refused.
  kelso::Metadata const chosen = metadata_choosing({"-analysis_name", "-analysis_description"});
  kelso::FlatTableDBOutputter(filename, "same", "described", chosen).finalise(1);
  try {
    // The refusal comes from the constructor, before any result could be stored. FAIL ends the
    // test if no exception is thrown.
    kelso::FlatTableDBOutputter outputter(filename, "same", "described", chosen);
    FAIL() << "expected genfile::BadArgumentError";
  } catch (genfile::BadArgumentError const& e) {
    EXPECT_EQ(e.function(), "kelso::DBOutputter::store_metadata()");
    EXPECT_EQ(e.arguments(), "analysis_name=\"same\"");
    EXPECT_EQ(e.message(), "An analysis with name \"same\" and description \"described\" already exists");
  }
  // Another description is another analysis.
  kelso::FlatTableDBOutputter(filename, "same", "described again", chosen).finalise(1);

  // A constraint other than uniqueness is not a duplicate analysis.
  std::string const checked = path("checked.db");
  // The outputter works with an Entity table that it finds, so the CHECK here rejects the row of
  // an analysis named "refused". The UNIQUE makes SQLite add sqlite_autoindex_Entity_1, which is
  // why the last query of this test lists that index beside the table.
  test_support::execute_sql(
      checked,
      "CREATE TABLE Entity ( id INTEGER PRIMARY KEY, name TEXT, description TEXT, UNIQUE( name, description "
      "), CHECK( name != 'refused' ) )");
  try {
    kelso::FlatTableDBOutputter outputter(checked, "refused", "", make_metadata());
    FAIL() << "expected db::StatementStepError";
  } catch (db::StatementStepError const& e) {
    // This is an extended result code. The plain code SQLITE_CONSTRAINT is common to CHECK and
    // UNIQUE failures, and could not show that the two are told apart.
    EXPECT_EQ(e.code(), SQLITE_CONSTRAINT_CHECK);
    EXPECT_EQ(e.spec(), checked);
  }

  std::vector<Rows> const results = run_queries(
      filename, {"SELECT name, description FROM AnalysisView ORDER BY id", "SELECT count(*) FROM AnalysisStatus"});
  EXPECT_EQ(results[0], (Rows{{"same", "described"}, {"same", "described again"}}));
  EXPECT_EQ(results[1], (Rows{{"2"}}));
  // The refused analysis left nothing behind, not even the shared tables.
  EXPECT_EQ(query_database(checked, "SELECT name FROM sqlite_master ORDER BY name"),
            (Rows{{"Entity"}, {"sqlite_autoindex_Entity_1"}}));
}

TEST_F(FlatTableDBOutputterTest, table_names) {
  std::string const filename = path("names.db");
  // A hyphen, a space, a quote and a semicolon each make a name invalid, whatever the database
  // holds.
  for (std::string const name : {"bad-name", "a b", "x\"y", "T;DROP"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(kelso::FlatTableDBOutputter::is_valid_table_name(name));
    try {
      kelso::FlatTableDBOutputter outputter(filename, "names", "", make_metadata(), name);
      FAIL() << "expected genfile::BadArgumentError";
    } catch (genfile::BadArgumentError const& e) {
      // An invalid name is reported by the constructor itself, whereas a valid name that is
      // already taken is reported by claim_results_table, as the tests below expect.
      EXPECT_EQ(e.function(), "kelso::FlatTableDBOutputter::FlatTableDBOutputter()");
      EXPECT_EQ(e.arguments(), "table_name=\"" + name + "\"");
    }
  }
  EXPECT_FALSE(kelso::FlatTableDBOutputter::is_valid_table_name(""));
  // Refused before the database was opened: there is no file.
  EXPECT_NE(::access(filename.c_str(), F_OK), 0);
  // Names that SQL would read as a keyword or a number still work.
  {
    // The keyword has to be quoted in each statement that uses the table. The query below can
    // write selectView bare, as that is no longer a keyword, but must quote "2ndView", which
    // starts with a digit.
    kelso::FlatTableDBOutputter outputter(filename, "names", "", make_metadata(), "select");
    EXPECT_EQ(outputter.get_table_name(), "select");
    outputter.store_per_variant_data(make_variant(0), "x", integer(1));
    outputter.finalise(1);
  }
  kelso::FlatTableDBOutputter numbered(filename, "numbered", "", make_metadata(), "2nd");
  // A run without variants still makes its table and view, so the count in the query below is 0
  // rather than an error.
  numbered.finalise(1);
  EXPECT_EQ(query_database(filename, "SELECT rsid, x FROM selectView UNION ALL SELECT count(*), NULL FROM \"2ndView\""),
            (Rows{{"rs0", "1"}, {"0", "NULL"}}));
}

// An analysis writes into a table of its own: a name that another
// analysis wrote under, the shared schema, SQLite or anything else in the
// file has taken is refused before the analysis is recorded.
TEST_F(FlatTableDBOutputterTest, a_table_name_that_is_taken_is_refused_before_anything_is_written) {
  std::string const filename = path("taken.db");
  write_completed_analysis(filename, "first", 3);
  test_support::execute_sql(filename, "CREATE TABLE UserTable ( x INT )");
  // A snapshot of the recorded analyses and of the names in the schema. The same queries run again
  // after all refusals, so even one left-over row or table makes the comparison fail.
  std::vector<Rows> const before =
      run_queries(filename, {"SELECT * FROM Entity ORDER BY id", "SELECT * FROM EntityData ORDER BY rowid",
                             "SELECT analysis_id, status FROM AnalysisStatus ORDER BY rowid",
                             "SELECT type, name FROM sqlite_master ORDER BY name"});

  std::string const file = "\"" + filename + "\": ";
  struct Case {
    std::string name, owner;
  };
  // A results table needs three free names: its own, that name with "View" and that name with
  // "_index". "Analysis" is free as a table but fails on AnalysisView, and "Variant_rsid" fails on
  // Variant_rsid_index. SQLite ignores case in names, so "analysis4" and "usertable" collide too,
  // and the message repeats the spelling that was asked for.
  std::vector<Case> const cases = {
      {"Analysis4", "the table \"Analysis4\" belongs to analysis 4 (\"first\")"},
      {"analysis4", "the table \"analysis4\" belongs to analysis 4 (\"first\")"},
      {"Analysis4View", "the table \"Analysis4View\" belongs to analysis 4 (\"first\")"},
      {"Variant", "the table \"Variant\" belongs to the schema that all analyses share"},
      {"Analysis", "its view \"AnalysisView\" belongs to the schema that all analyses share"},
      {"Variant_rsid", "its index \"Variant_rsid_index\" belongs to the schema that all analyses share"},
      {"sqlite_results",
       "the table \"sqlite_results\" belongs to SQLite itself (names beginning \"sqlite_\" are "
       "reserved)"},
      {"usertable", "the table \"usertable\" belongs to no analysis: it is a table that was made otherwise"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      kelso::FlatTableDBOutputter outputter(filename, "second", "", make_metadata(), c.name);
      FAIL() << "expected genfile::BadArgumentError";
    } catch (genfile::BadArgumentError const& e) {
      EXPECT_EQ(e.function(), "kelso::DBOutputter::claim_results_table()");
      EXPECT_EQ(e.arguments(), "table_name=\"" + c.name + "\"");
      EXPECT_EQ(e.message(), "The results table \"" + c.name + "\" cannot be made in " + file + c.owner);
    }
  }
  // Every table, view and index of the shared schema, whatever its kind.
  for (SQLRow const& row : query_database(filename,
                                          "SELECT name FROM sqlite_master WHERE name NOT LIKE 'Analysis4%' "
                                          "AND name NOT LIKE 'sqlite%' AND name != 'UserTable'")) {
    // The query drops the objects of the first analysis, those of SQLite and UserTable, which
    // leaves the shared schema. Each of its names is then tried as a table name.
    SCOPED_TRACE(row[0]);
    EXPECT_THROW(kelso::FlatTableDBOutputter(filename, "second", "", make_metadata(), row[0]),
                 genfile::BadArgumentError);
  }
  EXPECT_EQ(run_queries(filename, {"SELECT * FROM Entity ORDER BY id", "SELECT * FROM EntityData ORDER BY rowid",
                                   "SELECT analysis_id, status FROM AnalysisStatus ORDER BY rowid",
                                   "SELECT type, name FROM sqlite_master ORDER BY name"}),
            before);
  // A free name is taken as it is given.
  kelso::FlatTableDBOutputter second(filename, "second", "", make_metadata(), "Second");
  second.store_per_variant_data(make_variant(0), "x", integer(7));
  second.finalise(1);
  // The second row shows that the table of the first analysis still has its three rows.
  EXPECT_EQ(query_database(filename,
                           "SELECT analysis, x FROM SecondView UNION ALL SELECT analysis, count(*) FROM "
                           "Analysis4View"),
            (Rows{{"second", "7"}, {"first", "3"}}));
}

// Two runs that start with one table name both pass the first check; the
// first to write its rows holds the name, and the other is refused when it
// comes to write, leaving nothing behind. So a run that stops before its
// first rows never holds a name, and two live runs never share a table.
TEST_F(FlatTableDBOutputterTest, a_table_name_is_held_by_the_analysis_that_writes_under_it) {
  std::string const filename = path("race.db");
  // Neither constructor makes the results table, so both runs start. "Shared" and "shared" are one
  // name to SQLite, which makes these two runs rivals.
  kelso::FlatTableDBOutputter waiting(filename, "waiting", "", make_metadata(), "Shared");
  kelso::FlatTableDBOutputter writing(filename, "writing", "", make_metadata(), "shared");
  writing.store_per_variant_data(make_variant(0), "x", integer(1));
  writing.finalise(1);
  // The id is asked for instead of written out, because it depends on how many entities the two
  // runs had made by then.
  std::string const writing_id = std::to_string(writing.analysis().analysis_id());
  // A third run is refused at once: the name is held now.
  try {
    kelso::FlatTableDBOutputter third(filename, "third", "", make_metadata(), "SHARED");
    FAIL() << "expected genfile::BadArgumentError";
  } catch (genfile::BadArgumentError const& e) {
    EXPECT_EQ(e.message(), "The results table \"SHARED\" cannot be made in \"" + filename +
                               "\": the table \"SHARED\" belongs to analysis " + writing_id + " (\"writing\")");
  }
  // This store stands outside the try block: the value is held back, and the refusal is expected
  // from finalise, which writes it.
  waiting.store_per_variant_data(make_variant(0), "x", integer(2));
  try {
    waiting.finalise(1);
    FAIL() << "expected genfile::BadArgumentError";
  } catch (genfile::BadArgumentError const& e) {
    EXPECT_EQ(e.function(), "kelso::DBOutputter::claim_results_table()");
    EXPECT_EQ(e.message(), "The results table \"Shared\" cannot be made in \"" + filename +
                               "\": the table \"Shared\" belongs to analysis " + writing_id + " (\"writing\")");
    // The hint tells the user that the name was lost during the run, which the message alone,
    // worded as for a refusal at the start, would not show.
    EXPECT_EQ(e.hint(),
              "The name \"Shared\" was free when this run started, and was taken since (by another run into \"" +
                  filename + "\", most likely); this run wrote no rows. Run it again with another table name.");
  }
  // An empty string means that closing had no error to report, even after finalise has thrown. The
  // queries below then find no trace of the waiting run.
  EXPECT_EQ(waiting.close_incomplete(), "");
  std::vector<Rows> const results =
      run_queries(filename, {"SELECT analysis, x FROM sharedView", "SELECT name, \"table\" FROM AnalysisView",
                             "SELECT analysis, status FROM AnalysisStatusView"});
  EXPECT_EQ(results[0], (Rows{{"writing", "1"}}));
  EXPECT_EQ(results[1], (Rows{{"writing", "sharedView"}}));
  EXPECT_EQ(results[2], (Rows{{"writing", "successfully completed"}}));
}

// A run that stops before its first result row (refused once its data
// were read, killed while reading them) removes its analysis when it
// closes, whether by close_incomplete or its destructor: the same names
// serve the run that follows. Rows written keep theirs, incomplete.
TEST_F(FlatTableDBOutputterTest, a_run_that_writes_no_rows_leaves_nothing_behind) {
  std::string const filename = path("rerun.db");
  write_completed_analysis(filename, "first", 2);
  // The entities that a run makes for all analyses keep their class.
  std::vector<std::string> const queries = {
      "SELECT * FROM AnalysisStatus", "SELECT * FROM EntityData",
      "SELECT * FROM EntityRelationshipView WHERE relationship == 'used_by' OR entity2 == 'analysis'",
      "SELECT type, name FROM sqlite_master"};
  // The Entity table is left out of these queries, since entities shared by all analyses may
  // remain after a run is removed. Its used_by links and its membership of the class analysis may
  // not.
  std::vector<Rows> const before = run_queries(filename, queries);
  // With both name and description chosen, a left-over "again" would be refused rather than
  // numbered. Each constructor call below therefore succeeds only if the run before it was
  // removed.
  kelso::Metadata const chosen = metadata_choosing({"-analysis_name", "-analysis_description", "-new_option"});
  struct Case {
    std::string name;
    bool by_destructor;
    std::size_t variants;
  };
  std::vector<Case> const cases = {{"closed", false, 0}, {"destroyed", true, 0}, {"columns only", false, 0}};
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<kelso::FlatTableDBOutputter> refused(
        new kelso::FlatTableDBOutputter(filename, "again", "same", chosen, "Results"));
    // The step is selected by the text of the case name, so the two must be changed together.
    // Declaring a column does not count as writing a row, and the analysis is still removed.
    if (c.name == "columns only") {
      refused->add_variable("declared");
    }
    if (c.by_destructor) {
      // Destroying the outputter must clean up just as close_incomplete does, though it has no way
      // to return an error text.
      refused.reset();
    } else {
      EXPECT_EQ(refused->close_incomplete(), "");
      EXPECT_EQ(refused->close_incomplete(), "") << "a second call has nothing to do";
    }
    // Everything but the entities shared by all analyses is as it was.
    EXPECT_EQ(run_queries(filename, queries), before);
  }
  // The entity of the new option stays, for other analyses to share.
  EXPECT_EQ(query_database(filename, "SELECT count(*) FROM Entity WHERE name == '-new_option'"), (Rows{{"1"}}));
  {
    kelso::FlatTableDBOutputter interrupted(filename, "interrupted", "", make_metadata(), "Kept");
    interrupted.store_per_variant_data(make_variant(0), "x", integer(5));
    // One stored value is enough to change the outcome: closing writes the row and keeps the
    // analysis, its table and its status "incomplete".
    EXPECT_EQ(interrupted.close_incomplete(), "");
  }
  kelso::FlatTableDBOutputter rerun(filename, "again", "same", chosen, "Results");
  rerun.store_per_variant_data(make_variant(0), "x", integer(9));
  rerun.finalise(1);
  // The analysis "again" comes last in the status list because the rerun recorded it anew, after
  // "interrupted", and so with a higher id.
  EXPECT_EQ(
      run_queries(filename, {"SELECT analysis, x FROM ResultsView UNION ALL SELECT analysis, x FROM KeptView",
                             "SELECT analysis, status FROM AnalysisStatusView ORDER BY analysis_id"}),
      (std::vector<Rows>{
          {{"again", "9"}, {"interrupted", "5"}},
          {{"first", "successfully completed"}, {"interrupted", "incomplete"}, {"again", "successfully completed"}}}));
}

// Runs started in the same second share the default name and description,
// which hold the start time: each gets an analysis of its own, the later
// ones a number on the part that the user did not choose.
TEST_F(FlatTableDBOutputterTest, runs_started_in_one_second_get_analyses_of_their_own) {
  // The lists names and descriptions hold what run 0, 1 and 2 of a case should end up with, given
  // the options in chosen.
  struct Case {
    std::string name;
    std::vector<std::string> chosen;
    std::vector<std::string> names;
    std::vector<std::string> descriptions;
  };
  // Fixed texts take the place of defaults that hold a start time, so the clash does not depend on
  // how fast the test runs.
  std::string const name = "TAMSEL analysis, started 12:06:59";
  std::string const description = "TAMSEL v1.0.0 analysis, started 12:06:59";
  // Numbering starts at (2) with the second run. It goes on the name unless the user chose that,
  // and otherwise on the description. Where both are defaults, the name takes it and the
  // description stays the same.
  std::vector<Case> const cases = {
      {"both by default", {}, {name, name + " (2)", name + " (3)"}, {description, description, description}},
      {"name chosen",
       {"-analysis_name"},
       {name, name, name},
       {description, description + " (2)", description + " (3)"}},
      {"description chosen",
       {"-analysis_description"},
       {name, name + " (2)", name + " (3)"},
       {description, description, description}},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has a file of its own, so that the analyses of one do not push up the numbers of
    // the next.
    std::string const filename = path("second " + c.name + ".db");
    std::vector<std::unique_ptr<kelso::FlatTableDBOutputter>> runs;
    for (std::size_t i = 0; i < 3; ++i) {
      // The earlier runs are still open and have written no rows, yet their names count as used,
      // because an analysis is recorded when its outputter is constructed.
      runs.emplace_back(new kelso::FlatTableDBOutputter(filename, name, description, metadata_choosing(c.chosen)));
      EXPECT_EQ(runs.back()->analysis().analysis_name(), c.names[i]);
      EXPECT_EQ(runs.back()->analysis().analysis_description(), c.descriptions[i]);
    }
    for (std::size_t i = 0; i < 3; ++i) {
      runs[i]->store_per_variant_data(make_variant(i), "x", integer(int64_t(i)));
      runs[i]->finalise(1);
    }
    Rows expected;
    for (std::size_t i = 0; i < 3; ++i) {
      expected.push_back({c.names[i], c.descriptions[i], runs[i]->get_table_name() + "View"});
      // Each view must show one row, its own: run 1 stored x = 1 under its numbered name or
      // description, and a shared table would show the rows of the others as well.
      EXPECT_EQ(query_database(filename, "SELECT analysis, x FROM " + runs[i]->get_table_name() + "View"),
                (Rows{{c.names[i], std::to_string(i)}}));
    }
    EXPECT_EQ(query_database(filename, "SELECT name, description, \"table\" FROM AnalysisView ORDER BY id"), expected);
  }
}

TEST_F(FlatTableDBOutputterTest, an_unfinished_run_keeps_its_rows_but_is_not_completed) {
  std::string const filename = path("unfinished.db");
  {
    kelso::FlatTableDBOutputter outputter(filename, "unfinished", "", make_metadata());
    for (std::size_t i = 0; i < 1500; ++i) {
      // The row of the last variant is complete only when the outputter closes, so its destructor
      // has to write what is still held back.
      outputter.store_per_variant_data(make_variant(i), "x", integer(int64_t(i)));
    }
    // The run stops here: the outputter is destroyed without finalise.
  }
  {
    // A run without variants still makes its table, with the declared columns.
    kelso::FlatTableDBOutputter outputter(filename, "empty", "", make_metadata(), "Empty");
    outputter.add_variable("declared");
    // Finalising is what sets this apart from the "columns only" case above: there the run was
    // closed without finalise and its analysis removed, here an empty result is a completed one.
    outputter.finalise(1);
  }
  std::vector<Rows> const results =
      run_queries(filename, {"SELECT analysis, completed, status FROM AnalysisStatusView ORDER BY analysis_id",
                             "SELECT count(*), min( x ), max( x ), count( DISTINCT variant_id ) FROM Analysis4",
                             "SELECT name FROM pragma_table_info( 'Empty' )",
                             "SELECT name FROM sqlite_master WHERE name LIKE 'Empty%' ORDER BY name"});
  // The completion time of the second row varies, so that cell is filled in from the result, and
  // the name and status are what the comparison tests. The unfinished run must have no completion
  // time.
  EXPECT_EQ(results[0],
            (Rows{{"unfinished", "NULL", "incomplete"}, {"empty", results[0][1][1], "successfully completed"}}));
  // Count, minimum, maximum and distinct variants together show that rows 0 to 1499 were all
  // written, each once.
  EXPECT_EQ(results[1], (Rows{{"1500", "0", "1499", "1500"}}));
  // The two id columns come first in a results table, followed by the variables.
  EXPECT_EQ(results[2], (Rows{{"analysis_id"}, {"variant_id"}, {"declared"}}));
  EXPECT_EQ(results[3], (Rows{{"Empty"}, {"EmptyView"}, {"Empty_index"}}));
}
