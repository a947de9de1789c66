/*
 * Tests the description of a sample table's columns and the basic operations of a sample source. A
 * ColumnSpec is an ordered list of names with types, and its tests build specs by hand to check
 * text form, classification, look-up and editing. The final test creates a source from inline text
 * and checks that samples are visited, and found by value, under their zero-based index.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "genfile/Error.hpp"
#include "genfile/samples/CohortIndividualSource.hpp"
#include "genfile/string_utils.hpp"

namespace {

typedef genfile::CohortIndividualSource C;
using genfile::VariantEntry;

TEST(ColumnSpecTest, TextForms) {
  struct Case {
    C::ColumnSpec spec;
    std::string expected;
  };
  // Each column is written as its name, a colon and a type letter. Identifier and missingness
  // columns share "0", so the text does not tell them apart. A type value with no letter of its
  // own leaves the colon with nothing after it instead of failing.
  std::vector<Case> const cases = {
      {C::ColumnSpec(), ""},
      {C::ColumnSpec({"sex", "bmi"}, {C::eDiscreteCovariate, C::eContinuousCovariate}), "sex:D,bmi:C"},
      {C::ColumnSpec({"ID_1", "missing", "p", "q"},
                     {C::eIdColumn, C::eMissingnessColumn, C::eBinaryPhenotype, C::eContinuousPhenotype}),
       "ID_1:0,missing:0,p:B,q:P"},
      {C::ColumnSpec({"odd"}, {C::ColumnType(6)}), "odd:"},
  };
  for (Case const& c : cases) {
    std::ostringstream out;
    out << c.spec;
    EXPECT_EQ(out.str(), c.expected);
  }
  EXPECT_EQ(genfile::string_utils::to_string(C::SingleColumnSpec("bmi", C::eContinuousCovariate)), "bmi:C");
}

TEST(ColumnSpecTest, KindsOfColumns) {
  // type -> discrete, continuous, phenotype, covariate
  std::vector<std::pair<C::ColumnType, std::vector<bool>>> const cases = {
      {C::eIdColumn, {false, false, false, false}},        {C::eMissingnessColumn, {false, false, false, false}},
      {C::eDiscreteCovariate, {true, false, false, true}}, {C::eContinuousCovariate, {false, true, false, true}},
      {C::eBinaryPhenotype, {true, false, true, false}},   {C::eContinuousPhenotype, {false, true, true, false}},
  };
  // The two pairs of properties are independent: a binary phenotype is discrete, a continuous one
  // is not, and both are phenotypes. Identifier and missingness columns have none of the four, so
  // "not discrete" must not be taken to mean continuous.
  for (auto const& c : cases) {
    C::SingleColumnSpec const spec("x", c.first);
    EXPECT_EQ(std::vector<bool>({spec.is_discrete(), spec.is_continuous(), spec.is_phenotype(), spec.is_covariate()}),
              c.second)
        << "type " << c.first;
  }
  C::ColumnSpec const spec(
      {"ID_1", "sex", "bmi", "p", "q"},
      {C::eIdColumn, C::eDiscreteCovariate, C::eContinuousCovariate, C::eBinaryPhenotype, C::eContinuousPhenotype});
  // ID_1 counts on neither side, so the two counts add up to 4 of the 5 columns.
  EXPECT_EQ(spec.get_number_of_covariates(), 2u);
  EXPECT_EQ(spec.get_number_of_phenotypes(), 2u);
}

TEST(ColumnSpecTest, LookUpIsCaseSensitive) {
  C::ColumnSpec const spec({"ID_1", "Sex", "bmi"}, {C::eIdColumn, C::eDiscreteCovariate, C::eContinuousCovariate});
  // The index is zero-based and counts every column, the identifier included, so the third column
  // is 2.
  EXPECT_EQ(spec.find_column("bmi"), 2u);
  EXPECT_EQ(spec["Sex"], C::SingleColumnSpec("Sex", C::eDiscreteCovariate));
  EXPECT_TRUE(spec.check_for_column("Sex"));
  EXPECT_FALSE(spec.check_for_column("sex"));
  try {
    // A failed look-up throws instead of returning a special index; check_for_column is the way to
    // ask without an exception.
    spec.find_column("sex");
    FAIL() << "no error";
  } catch (genfile::BadArgumentError const& e) {
    EXPECT_EQ(e.function(), "CohortIndividualSource::ColumnSpec::find_column()");
    EXPECT_EQ(e.arguments(), "column_name=\"sex\".\n");
    EXPECT_EQ(e.message(), "Column not found");
  }
}

TEST(ColumnSpecTest, EqualityConcatenationAndRemoval) {
  C::ColumnSpec const a({"x", "y"}, {C::eDiscreteCovariate, C::eContinuousCovariate});
  C::ColumnSpec const swapped({"y", "x"}, {C::eContinuousCovariate, C::eDiscreteCovariate});
  C::ColumnSpec const retyped({"x", "y"}, {C::eDiscreteCovariate, C::eContinuousPhenotype});
  EXPECT_TRUE(a == C::ColumnSpec(a.get_names(), a.get_types()));
  // Equality covers order and types as well as names: swapped has the same pairs in another order,
  // and retyped differs in one type.
  EXPECT_TRUE(a != swapped);
  EXPECT_TRUE(a != retyped);

  // Concatenation keeps repeated names and leaves its operands unchanged, as the size of a shows
  // below.
  C::ColumnSpec const doubled = a + a;
  EXPECT_EQ(doubled.size(), 4u);
  EXPECT_EQ(genfile::string_utils::to_string(doubled), "x:D,y:C,x:D,y:C");
  EXPECT_EQ(a.size(), 2u);

  C::ColumnSpec edited = doubled;
  edited.add_column("z", C::eBinaryPhenotype);
  edited.remove("y");  // the first y only
  // From x, y, x, y and the added z, removing the first y leaves x, x, y, z; the later y and the
  // order of the rest are untouched.
  EXPECT_EQ(genfile::string_utils::to_string(edited), "x:D,x:D,y:C,z:B");
  EXPECT_THROW(edited.remove("w"), genfile::BadArgumentError);
}

TEST(CohortIndividualSourceTest, BaseOperationsVisitSamplesInOrder) {
  C::UniquePtr const source = C::create("data://ID_1 x\n0 C\ns1 1\ns2 NA\ns3 2\n", "NA", "categorical");
  std::vector<std::pair<std::size_t, VariantEntry>> seen;
  // The missing value of s2 is still visited, as an empty entry, so the indices have no gaps.
  source->get_column_values("x", [&seen](std::size_t i, VariantEntry const& v) { seen.push_back({i, v}); });
  std::vector<std::pair<std::size_t, VariantEntry>> const expected = {
      {0, VariantEntry(1.0)}, {1, VariantEntry()}, {2, VariantEntry(2.0)}};
  EXPECT_EQ(seen, expected);

  C const& base = *source;
  // The qualified call bypasses virtual dispatch, so the base class's own search runs even if the
  // created object overrides it. An empty entry finds the samples whose value is missing.
  EXPECT_EQ(base.C::find_samples_by_value("x", VariantEntry()), std::vector<std::size_t>({1}));
  EXPECT_EQ(base.C::find_samples_by_value("x", VariantEntry(2.0)), std::vector<std::size_t>({2}));
  // The column holds doubles, and an integer entry 2 is not equal to 2.0. Callers must search with
  // the type the column stores or they find nothing.
  EXPECT_EQ(base.C::find_samples_by_value("x", VariantEntry(2)), std::vector<std::size_t>());
  // A source that wraps no other is its own base and its own parent.
  EXPECT_EQ(&source->get_base_source(), source.get());
  EXPECT_EQ(&source->get_parent_source(), source.get());
}

}  // namespace
