/*
 * Builds sample filters from condition specs such as "sex=1", runs them over a small in-memory
 * sample table and checks which row indices pass, what text a filter prints as and what it writes
 * into a diagnostics matrix. leaf() makes a one-condition filter, passing() gathers the indices
 * that test() hands to its callback, and the compound tests join leaves with AND, OR and NOT. Each
 * test creates the tables it reads, so nothing carries over from one test to another. The last
 * test covers a table wrapper that hides a set of rows and renumbers the others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "genfile/Error.hpp"
#include "genfile/samples/CohortIndividualSource.hpp"
#include "genfile/samples/SampleFilter.hpp"
#include "genfile/samples/SampleFilterConjunction.hpp"
#include "genfile/samples/SampleFilterDisjunction.hpp"
#include "genfile/samples/SampleFilterNegation.hpp"
#include "genfile/samples/SampleFilteringCohortIndividualSource.hpp"
#include "genfile/samples/VariableInSetSampleFilter.hpp"
#include "genfile/samples/VariableNotInSetSampleFilter.hpp"
#include "genfile/string_utils.hpp"
#include "genfile/values/Chromosome.hpp"

namespace {

using genfile::CohortIndividualSource;
using genfile::SampleFilter;
using genfile::VariantEntry;

// Ten samples s0 .. s9; sex is a text level, pheno a binary phenotype, x a number.
std::string const ten_samples =
    "data://ID_1 sex pheno x\n"
    "0 D B C\n"
    "s0 1 case 1\n"
    "s1 2 control 2.5\n"
    "s2 1 0 1.0\n"
    "s3 NA 1 NA\n"
    "s4 2 NA 3\n"
    "s5 1.0 1 7\n"
    "s6 2 0 -1\n"
    "s7 NA 1 1e0\n"
    "s8 1 0 4\n"
    "s9 2 1 5\n";

CohortIndividualSource::UniquePtr ten() {
  return CohortIndividualSource::create(ten_samples, "NA", "categorical");
}

// Keeps the indices in the order of the callbacks and does not sort them, so a comparison with an
// ascending list also checks the order of reporting.
std::vector<std::size_t> passing(SampleFilter const& filter, CohortIndividualSource const& source) {
  std::vector<std::size_t> result;
  filter.test(source, [&result](std::size_t i) { result.push_back(i); });
  return result;
}

std::string text_of(SampleFilter const& filter) {
  return genfile::string_utils::to_string(filter);
}

// The second argument lists the texts that mean a missing value; because of it "pheno=NA" yields
// an empty VariantEntry as its level and not the string "NA".
SampleFilter::UniquePtr leaf(std::string const& spec) {
  return SampleFilter::create(spec, {"NA"});
}

// A spec is split at "=" or "==", blanks around both parts are dropped, and a matching pair of
// quotes is taken off the value but not off the variable.
TEST(SampleFilterTest, ConditionSpecsGiveOneLevelFilters) {
  struct Case {
    std::string spec;
    std::string variable;
    VariantEntry level;
  };
  // Quotes come off only as a pair: a lone quote, or an opening ' with a closing ", stays in the
  // level. The missing-value check sees the unquoted text, so 'NA' in quotes is missing too, while
  // nothing after "=" gives an empty string and not a missing value.
  std::vector<Case> const cases = {
      {"sex=1", "sex", VariantEntry(std::string("1"))},
      {" sex \t=\t 1 ", "sex", VariantEntry(std::string("1"))},
      {"sex==1", "sex", VariantEntry(std::string("1"))},
      {"sex=\"1\"", "sex", VariantEntry(std::string("1"))},
      {"sex='1'", "sex", VariantEntry(std::string("1"))},
      {"sex='a\"b'", "sex", VariantEntry(std::string("a\"b"))},
      {"sex=\"", "sex", VariantEntry(std::string("\""))},
      {"sex='1\"", "sex", VariantEntry(std::string("'1\""))},
      {"sex=", "sex", VariantEntry(std::string(""))},
      {"pheno=NA", "pheno", VariantEntry()},
      {"pheno='NA'", "pheno", VariantEntry()},
      {"'pheno'=1", "'pheno'", VariantEntry(std::string("1"))},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.spec);
    SampleFilter::UniquePtr const filter = leaf(c.spec);
    // The factory returns the base type, but variable() and levels() are read from the concrete
    // one; the assertion stops the test before a null pointer could be used.
    genfile::VariableInSetSampleFilter const* in_set =
        dynamic_cast<genfile::VariableInSetSampleFilter const*>(filter.get());
    ASSERT_TRUE(in_set);
    EXPECT_EQ(in_set->variable(), c.variable);
    EXPECT_EQ(in_set->levels(), std::vector<VariantEntry>({c.level}));
  }
  // These have no "=", two separate ones, or a run of three. The error must quote the whole spec,
  // so the user can find it again.
  for (std::string const bad : {"sex", "a=1=2", "a===1", "", "=1=2=3"}) {
    try {
      leaf(bad);
      // ADD_FAILURE lets the loop go on to the remaining specs, where FAIL would return from the
      // test.
      ADD_FAILURE() << "accepted " << bad;
    } catch (genfile::BadArgumentError const& e) {
      EXPECT_EQ(e.function(), "condition_factory()");
      EXPECT_EQ(e.arguments(), "spec=\"" + bad + "\"");
      EXPECT_EQ(e.message(), "");
    }
  }
}

TEST(SampleFilterTest, LevelsMatchValuesByKindAndNumber) {
  CohortIndividualSource::UniquePtr const source = ten();
  struct Case {
    std::string spec;
    std::vector<std::size_t> expected;
  };
  // The column's type decides how a text level is compared. Pheno holds 0 or 1, so "case" in s0
  // and "1" in s3 are the same value and match the levels 1, 1.0 and case alike. For x, the texts
  // 1, 1.0 and 1e0 of s0, s2 and s7 all equal the level 1. A missing x is not taken as 0, hence
  // "x=0" finds nothing.
  std::vector<Case> const cases = {
      // Discrete levels are texts: "1.0" is not "1".
      {"sex=1", {0, 2, 8}},
      {"sex=1.0", {5}},
      {"sex=NA", {3, 7}},
      // Binary phenotype stored as 0 / 1: numbers and the level words both match.
      {"pheno=1", {0, 3, 5, 7, 9}},
      {"pheno=1.0", {0, 3, 5, 7, 9}},
      {"pheno=case", {0, 3, 5, 7, 9}},
      {"pheno=CONTROL", {1, 2, 6, 8}},
      {"pheno=yes", {}},
      {"pheno=0", {1, 2, 6, 8}},
      {"pheno=NA", {4}},
      // Continuous values compare as numbers.
      {"x=1", {0, 2, 7}},
      {"x=2.50", {1}},
      {"x=one", {}},
      {"x=0", {}},
  };
  for (Case const& c : cases) {
    EXPECT_EQ(passing(*leaf(c.spec), *source), c.expected) << c.spec;
  }
}

// 4294967297 is 2^32 + 1; cut down to 32 bits it would become 1 and wrongly match row c, so the
// last case expects no match.
TEST(SampleFilterTest, IntegerLevelsBeyondIntMatchAsNumbers) {
  CohortIndividualSource::UniquePtr const source =
      CohortIndividualSource::create("data://ID_1 x\n0 C\na 3000000000\nb -3000000000\nc 1\n", "NA", "categorical");
  struct Case {
    VariantEntry::Integer level;
    std::vector<std::size_t> expected;
  };
  std::vector<Case> const cases = {{3000000000LL, {0}}, {-3000000000LL, {1}}, {1, {2}}, {4294967297LL, {}}};
  for (Case const& c : cases) {
    genfile::VariableInSetSampleFilter filter("x");
    filter.add_level(VariantEntry(c.level));
    // add_level() stores an integer as a double, which holds these values exactly, so that it
    // compares with the doubles of a continuous column.
    EXPECT_EQ(filter.levels(), std::vector<VariantEntry>({VariantEntry(double(c.level))})) << c.level;
    EXPECT_EQ(passing(filter, *source), c.expected) << c.level;
  }
}

TEST(SampleFilterTest, UnknownColumnIsTheTablesError) {
  // leaf() is given no table and so cannot know that the column is absent; the error can only
  // arise when the filter meets the table.
  EXPECT_THROW(passing(*leaf("age=1"), *ten()), genfile::BadArgumentError);
}

TEST(SampleFilterTest, CompoundFiltersCombineClauses) {
  CohortIndividualSource::UniquePtr const source = ten();
  genfile::SampleFilterConjunction empty_and;
  genfile::SampleFilterDisjunction empty_or;
  // With no clauses an AND has nothing that can fail and passes all ten rows, while an OR has
  // nothing that can succeed and passes none.
  EXPECT_EQ(passing(empty_and, *source).size(), 10u);
  EXPECT_EQ(passing(empty_or, *source).size(), 0u);
  EXPECT_EQ(text_of(empty_and), "");

  genfile::SampleFilterConjunction both;
  both.add_clause(leaf("sex=2"));
  both.add_clause(leaf("pheno=1"));
  // sex=2 holds for rows 1, 4, 6 and 9, pheno=1 for 0, 3, 5, 7 and 9; only row 9 is in both.
  EXPECT_EQ(passing(both, *source), std::vector<std::size_t>({9}));
  // The uneven blanks are part of the expected text: the conjunction has one before its opening
  // bracket, the disjunction below one after it. A disjunction of a single clause prints without
  // brackets.
  EXPECT_EQ(text_of(both), " (sex IN (2) AND pheno IN (1) )");

  genfile::SampleFilterDisjunction either;
  either.add_clause(leaf("sex=NA"));
  EXPECT_EQ(text_of(either), "sex IN (NA)");
  either.add_clause(leaf("x=5"));
  // Rows 3 and 7 come from the missing sex and row 9 from x=5, reported in row order and not
  // clause by clause.
  EXPECT_EQ(passing(either, *source), std::vector<std::size_t>({3, 7, 9}));
  EXPECT_EQ(text_of(either), "( sex IN (NA) OR x IN (5) )");

  genfile::SampleFilterNegation not_either(SampleFilter::UniquePtr(new genfile::SampleFilterDisjunction()));
  EXPECT_EQ(passing(not_either, *source).size(), 10u);
  EXPECT_EQ(text_of(genfile::SampleFilterNegation(leaf("sex=1"))), "NOT sex IN (1)");
  // A null clause is refused when it is added, so test() need not expect one.
  EXPECT_THROW(both.add_clause(SampleFilter::UniquePtr()), genfile::BadArgumentError);
}

TEST(SampleFilterTest, LevelListsAndTheirTexts) {
  genfile::VariableInSetSampleFilter in_set("v");
  genfile::VariableNotInSetSampleFilter not_in_set("v");
  // Seven levels are more than the five that the text shows, so both forms must end in an
  // ellipsis.
  for (int i = 1; i <= 7; ++i) {
    in_set.add_level(VariantEntry(i));
    not_in_set.add_level(VariantEntry(i));
  }
  EXPECT_EQ(text_of(in_set), "v IN (1, 2, 3, 4, 5, ...)");
  EXPECT_EQ(text_of(not_in_set), "v NOT IN (1, 2, 3, 4, 5, ...)");
  EXPECT_TRUE(in_set.levels()[0].is_double());

  CohortIndividualSource::UniquePtr const source = ten();
  genfile::VariableNotInSetSampleFilter not_x("x");
  not_x.add_level(VariantEntry(1));
  not_x.add_level(VariantEntry(std::string("2.5")));
  // Rows 0, 2 and 7 equal 1, and row 1 equals 2.5 although that level was given as text. Row 3 has
  // no x and passes, since a missing value is not among the levels.
  EXPECT_EQ(passing(not_x, *source), std::vector<std::size_t>({3, 4, 5, 6, 8, 9}));

  try {
    // A chromosome is neither text nor number. The check of the size below shows that the refused
    // value was not added.
    in_set.add_level(VariantEntry(genfile::Chromosome(23)));
    FAIL() << "no error";
  } catch (genfile::BadArgumentError const& e) {
    EXPECT_EQ(e.function(), "VariableInSetSampleFilter::add_level()");
    EXPECT_EQ(e.arguments(), "value=\"0X\"");
    EXPECT_EQ(e.message(), "values must be strings or numbers.");
  }
  EXPECT_EQ(in_set.levels().size(), 7u);
}

TEST(SampleFilterTest, DiagnosticsHoldPerClauseResults) {
  CohortIndividualSource::UniquePtr const source = ten();
  // For sample 4 (sex 2, pheno missing, x 3): clause 0 true, clause 1 false, clause 2 not evaluated.
  genfile::SampleFilterConjunction conjunction;
  conjunction.add_clause(leaf("sex=2"));
  conjunction.add_clause(leaf("pheno=1"));
  conjunction.add_clause(leaf("x=5"));
  // Starts out empty; test() gives it one row per sample and one column per clause.
  Eigen::MatrixXd diagnostics;
  std::vector<std::size_t> seen;
  conjunction.test(
      *source, [&seen](std::size_t i) { seen.push_back(i); }, &diagnostics);
  EXPECT_EQ(seen, std::vector<std::size_t>({9}));
  ASSERT_EQ(diagnostics.rows(), 10);
  ASSERT_EQ(diagnostics.cols(), 3);
  EXPECT_EQ(diagnostics(4, 0), 1.0);
  EXPECT_EQ(diagnostics(4, 1), 0.0);
  // A conjunction stops at the first clause that fails, and NaN marks the clauses it did not
  // reach, which keeps them apart from a 0 for "evaluated and false".
  EXPECT_TRUE(std::isnan(diagnostics(4, 2)));
  EXPECT_TRUE(std::isnan(diagnostics(0, 1)));  // sample 0 fails clause 0

  genfile::SampleFilterDisjunction disjunction;
  disjunction.add_clause(leaf("sex=2"));
  disjunction.add_clause(leaf("pheno=1"));
  disjunction.add_clause(leaf("x=5"));
  // The same matrix is passed again with the conjunction's results still in it. Row 4 had NaN in
  // column 2 and must now hold 0: the disjunction fills the cells after a passing clause as well.
  disjunction.test(
      *source, [](std::size_t) {}, &diagnostics);
  EXPECT_EQ(diagnostics.row(4), Eigen::RowVector3d(1, 0, 0));
  EXPECT_EQ(diagnostics.row(0), Eigen::RowVector3d(0, 1, 0));
}

TEST(SampleFilterTest, NegationDiagnosticsStayInsideTheirRow) {
  CohortIndividualSource::UniquePtr const source = ten();
  // One clause: the inner cell is inverted.
  genfile::SampleFilterNegation not_sex(leaf("sex=1"));
  Eigen::MatrixXd one(1, 1);
  // 7 is no possible result, so reading 0 afterwards proves that the cell was written.
  one(0, 0) = 7;
  // The block is a window onto the matrix, so what test() writes through it lands in one(0, 0).
  // Row 0 has sex 1: the inner filter is true, and the negation returns false and stores 0.
  Eigen::Block<Eigen::MatrixXd> row = one.block(0, 0, 1, 1);
  EXPECT_FALSE(not_sex.test(*source, 0, &row));
  EXPECT_EQ(one(0, 0), 0.0);

  // Two clauses under a negation: the matrix has one column, for the negation.
  std::unique_ptr<genfile::SampleFilterConjunction> inner(new genfile::SampleFilterConjunction());
  inner->add_clause(leaf("sex=2"));
  inner->add_clause(leaf("pheno=1"));
  genfile::SampleFilterNegation negation{SampleFilter::UniquePtr(std::move(inner))};
  Eigen::MatrixXd diagnostics;
  std::vector<std::size_t> seen;
  negation.test(
      *source, [&seen](std::size_t i) { seen.push_back(i); }, &diagnostics);
  // Row 9 alone satisfies both inner clauses, so the negation passes the other nine. The inner
  // clauses get no columns of their own; the one column holds the negated outcome.
  EXPECT_EQ(seen, std::vector<std::size_t>({0, 1, 2, 3, 4, 5, 6, 7, 8}));
  ASSERT_EQ(diagnostics.cols(), 1);
  EXPECT_EQ(diagnostics(9, 0), 0.0);
  EXPECT_EQ(diagnostics(1, 0), 1.0);
}

TEST(SampleFilterTest, WholeTableTestReportsPassingSamplesInOrder) {
  CohortIndividualSource::UniquePtr const source = ten();
  genfile::VariableInSetSampleFilter filter("ID_1");
  // The levels are added as s7, then s2, yet the result follows the rows. The ID column can be
  // filtered like the others.
  filter.add_level(VariantEntry(std::string("s7")));
  filter.add_level(VariantEntry(std::string("s2")));
  EXPECT_EQ(passing(filter, *source), std::vector<std::size_t>({2, 7}));
}

TEST(SampleFilteringCohortIndividualSourceTest, KeepsTheRemainingSamplesRenumbered) {
  struct Case {
    std::set<std::size_t> excluded;
    std::vector<std::string> kept;
  };
  // Index 9 lies beyond the five rows and is ignored. Excluding every row is allowed and leaves an
  // empty table.
  std::vector<Case> const cases = {
      {{}, {"s0", "s1", "s2", "s3", "s4"}},
      {{1, 3, 9}, {"s0", "s2", "s4"}},
      {{0, 1, 2, 3, 4}, {}},
  };
  for (Case const& c : cases) {
    CohortIndividualSource::UniquePtr parent =
        CohortIndividualSource::create("data://ID_1 x\n0 C\ns0 0\ns1 1\ns2 2\ns3 3\ns4 4\n", "NA", "categorical");
    // Taken before the move, which leaves parent null; the address later shows that the wrapper
    // holds this very object and not a copy.
    CohortIndividualSource const* const parent_address = parent.get();
    genfile::SampleFilteringCohortIndividualSource::UniquePtr const filtered =
        genfile::SampleFilteringCohortIndividualSource::create(std::move(parent), c.excluded);
    ASSERT_EQ(filtered->get_number_of_individuals(), c.kept.size());
    for (std::size_t i = 0; i < c.kept.size(); ++i) {
      // The header says ID_1, so this also checks that column names are matched without regard to
      // case, as does "X" further down.
      EXPECT_EQ(filtered->get_entry(i, "id_1"), VariantEntry(c.kept[i]));
    }
    // With rows 1 and 3 excluded, index 3 still exists in the parent; the wrapper must check
    // against its own count of 3.
    EXPECT_THROW(filtered->get_entry(c.kept.size(), "x"), genfile::BadArgumentError);
    EXPECT_EQ(filtered->get_source_spec(), "sample-filtered:(unknown)");
    EXPECT_EQ(&filtered->get_parent_source(), parent_address);
    EXPECT_EQ(&filtered->get_base_source(), parent_address);
    EXPECT_EQ(filtered->get_column_spec(), parent_address->get_column_spec());
    EXPECT_TRUE(filtered->check_for_column("X"));
  }
}

}  // namespace
