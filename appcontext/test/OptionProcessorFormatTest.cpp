/*
 * Pins down the exact text that OptionProcessor writes for help, single option lines, stored
 * defaults and the parameter specification, and the map of values it returns. Options are declared
 * after a group, then the result is compared as a whole, so a changed blank or line break fails a
 * test. Only the last test processes a command line, through run; the others read declarations
 * alone.
 */
#include "appcontext/OptionProcessor.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {
// Takes args by value so that the program name can be put in front. The pointers are collected
// after that insertion, because inserting moves the strings, and they stay valid until run
// returns.
void run(appcontext::OptionProcessor& options, std::vector<std::string> args) {
  args.insert(args.begin(), "prog");
  std::vector<char*> argv;
  for (auto& arg : args) {
    argv.push_back(&arg[0]);
  }
  options.process(int(argv.size()), argv.data());
}

std::string help_of(appcontext::OptionProcessor const& options) {
  std::ostringstream out;
  out << options;
  return out.str();
}
}  // namespace

// The widest visible form, "-list <a> <b>...", has 16 characters, so all names are right-aligned
// to 16 after two blanks: "-a" gets 16 blanks before it and the 11 characters of "-bb <a> <b>" get
// 7. Hidden options do not count, so the long hidden name widens nothing and its group reports 0.
// That group prints no heading but still adds a blank line, hence two of them between G and L.
TEST(OptionProcessorFormatTest, groups_align_on_the_widest_option_over_all_groups) {
  appcontext::OptionProcessor options;
  options.declare_group("G");
  options["-a"].set_description("flag a");
  options["-bb"].set_description("two values").set_takes_values(2);
  options.declare_group("Hidden only");
  options["-h"].set_description("hidden").set_hidden();
  options["-a_very_long_hidden_option_name"].set_hidden();
  options.declare_group("Empty");  // no options: never listed
  options.declare_group("L");
  options["-list"].set_description("many").set_takes_values_until_next_option();
  EXPECT_EQ(options.format_option_and_arguments("-bb"), "-bb <a> <b>");
  EXPECT_EQ(options.format_option_and_arguments("-a"), "-a");
  EXPECT_EQ(options.format_option_and_arguments("-list"), "-list <a> <b>...");
  EXPECT_EQ(options.get_maximum_option_length(), 16u);
  EXPECT_EQ(options.get_maximum_option_length("G"), 11u);
  EXPECT_EQ(options.get_maximum_option_length("Hidden only"), 0u);
  std::string const expected =
      "G:\n"
      "                -a: flag a\n"
      "       -bb <a> <b>: two values\n"
      "\n"
      "\n"
      "L:\n"
      "  -list <a> <b>...: many\n"
      "\n";
  EXPECT_EQ(help_of(options), expected);
}

TEST(OptionProcessorFormatTest, option_lines_show_defaults_and_wrap_at_column_120) {
  std::string const a104(104, 'a');
  std::string const a105(105, 'a');
  std::string const indent(15, ' ');
  struct Case {
    std::string description;
    std::vector<std::string> defaults;
    std::string expected_text;  // what follows "<field>: "
  };
  // The prefix " -bb <a> <b>: " fills 14 columns, so 105 characters of text reach column 119 and a
  // hyphen for a cut word takes column 120. With 104 letters and a blank the text also ends at
  // 119, and the break needs no hyphen. Continuation lines are indented by 15.
  std::vector<Case> const cases = {{"short", {}, "short\n"},
                                   {"d", {"0", "1", "0", "0.2"}, "d  Defaults to \"0, 1, 0, 0.2\".\n"},
                                   // a word cut between two letters at column 120
                                   {a105 + "aaaaa", {}, a105 + "-\n" + indent + "aaaaa\n"},
                                   // a break at a blank keeps the blank at the end of the line
                                   {a104 + " bbbbb", {}, a104 + " \n" + indent + "bbbbb\n"},
                                   // the default text is wrapped together with the description
                                   {a104 + " c", {"x"}, a104 + " \n" + indent + "c  Defaults to \"x\".\n"}};
  for (auto const& c : cases) {
    appcontext::OptionProcessor options;
    options.declare_group("G");
    auto& definition = options["-bb"].set_description(c.description).set_takes_values(2);
    for (auto const& value : c.defaults) {
      definition.set_default_value(value);
    }
    std::ostringstream out;
    // The field width 11 is exactly the length of "-bb <a> <b>", so no padding is added to the one
    // leading blank.
    options.format_option_and_description(out, "-bb", 11);
    EXPECT_EQ(out.str(), " -bb <a> <b>: " + c.expected_text);
  }
}

// Defaults become text when they are set, with the six significant digits of a default stream. So
// 3.0 is kept as "3", and 1234567.0 as "1.23457e+06", which loses its last digit.
TEST(OptionProcessorFormatTest, default_values_are_stored_as_a_default_stream_writes_them) {
  appcontext::OptionProcessor options;
  options.declare_group("G");
  options["-d"]
      .set_takes_values(8)
      .set_default_value(3.0)
      .set_default_value(0.001)
      .set_default_value(0.1)
      .set_default_value(1e-5)
      .set_default_value(1234567.0)
      .set_default_value(100)
      .set_default_value("text")
      .set_default_value(-0.25);
  std::vector<std::string> const expected = {"3", "0.001", "0.1", "1e-05", "1.23457e+06", "100", "text", "-0.25"};
  EXPECT_EQ(options.get_default_values("-d"), expected);
}

TEST(OptionProcessorFormatTest, parameter_specification_lists_every_option_in_name_order) {
  appcontext::OptionProcessor empty;
  // Without options the outer braces still appear.
  EXPECT_EQ(empty.format_spec(), "{\n}\n");

  appcontext::OptionProcessor options;
  options.declare_group("G");
  options["-flag"].set_description("a \"quoted\" flag").set_hidden();
  options.declare_group("H");
  options["-list"].set_description("list").set_takes_values_until_next_option().set_is_required();
  options["-p"]
      .set_description("prior")
      .set_takes_values(4)
      .set_default_value(0)
      .set_default_value(1)
      .set_default_value(0)
      .set_default_value(0.2);
  // Hidden options are listed too. The values per use are a bare number for a fixed count but a
  // quoted word for a list, and defaults are quoted strings even when they were set as numbers.
  std::string const expected =
      "{\n"
      "  \"-flag\": {\n"
      "    \"group\": \"G\",\n"
      "    \"description\": \"a \"quoted\" flag\",\n"
      "    \"is_required\": 0,\n"
      "    \"multiplicity\": {\n"
      "      \"min\": 0,\n"
      "      \"max\": 1\n"
      "    },\n"
      "    \"values_per_use\": 0,\n"
      "    \"default\": []\n"
      "  },\n"
      "  \"-list\": {\n"
      "    \"group\": \"H\",\n"
      "    \"description\": \"list\",\n"
      "    \"is_required\": 0,\n"
      "    \"multiplicity\": {\n"
      "      \"min\": 1,\n"
      "      \"max\": 1\n"
      "    },\n"
      "    \"values_per_use\": \"untilNextOption\",\n"
      "    \"default\": []\n"
      "  },\n"
      "  \"-p\": {\n"
      "    \"group\": \"H\",\n"
      "    \"description\": \"prior\",\n"
      "    \"is_required\": 0,\n"
      "    \"multiplicity\": {\n"
      "      \"min\": 0,\n"
      "      \"max\": 1\n"
      "    },\n"
      "    \"values_per_use\": 4,\n"
      "    \"default\": [ \"0\", \"1\", \"0\", \"0.2\" ]\n"
      "  }\n"
      "}\n";
  EXPECT_EQ(options.format_spec(), expected);
}

// The mask adds up two selections: 1 picks options given on the command line, 2 picks options that
// rest on their defaults, and 3 picks both. -given was supplied, so its default "g" shows up
// nowhere; -absent has neither a value nor a default and is in no map.
TEST(OptionProcessorFormatTest, values_map_selects_given_options_and_defaults_by_mask) {
  typedef std::vector<std::string> Strings;
  appcontext::OptionProcessor options;
  options.declare_group("G");
  options["-given"].set_takes_single_value().set_default_value("g");
  options["-defaulted"].set_takes_values(2).set_default_value("1").set_default_value("2");
  options["-flag"];
  options["-absent"].set_takes_single_value();
  run(options, {"-given", "v", "-flag"});

  kelso::Metadata const given = {{"-flag", {Strings{}, "user-supplied"}}, {"-given", {Strings{"v"}, "user-supplied"}}};
  kelso::Metadata const defaults = {{"-defaulted", {Strings{"1", "2"}, "default"}}};
  kelso::Metadata both = given;
  // insert keeps existing keys, but the two maps share none, so this is their plain union.
  both.insert(defaults.begin(), defaults.end());
  EXPECT_EQ(options.get_values_as_map(0), kelso::Metadata());
  EXPECT_EQ(options.get_values_as_map(1), given);
  EXPECT_EQ(options.get_values_as_map(2), defaults);
  EXPECT_EQ(options.get_values_as_map(3), both);
}
