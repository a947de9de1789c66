/*
 * Follows OptionProcessor from declaration through parsing to typed reading: which command lines
 * it accepts, which exception and message it raises for the others, which values it records, and
 * how it explains text that resembles an option name. Most tests fill a processor with declare,
 * and process arguments with run or with outcome_of, which turns the expected exceptions into a
 * comparable Result. Table rows each get a fresh processor, so nothing recorded for one row
 * reaches the next. Relations, checkers and options must be set up before processing, while
 * defaults can be read even before it.
 */
#include "appcontext/OptionProcessor.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {
typedef std::vector<std::string> Strings;

// Declares a small option table exercising every kind of option and relation.
void declare(appcontext::OptionProcessor& options) {
  // Help and specification are requests with names of their own, not declared options, so they
  // belong to no group and take no values.
  options.set_help_option_name("-help");
  options.set_spec_option_name("-spec");
  options.declare_group("G");
  options["-flag"];
  options["-one"].set_takes_single_value();
  options["-two"].set_takes_values(2);
  options["-four"].set_takes_values(4);
  options["-list"].set_takes_values_until_next_option();
  options["-other"].set_takes_values_until_next_option();
  // Raises the limit to three uses. The other options that take a single value keep a limit of
  // one, so a second -one is an error while a second -many is not.
  options["-many"].set_takes_single_value().set_maximum_multiplicity(3);
  options["-def"].set_takes_single_value().set_default_value("x");
  options.declare_group("H");
  options["-ex_a"];
  options["-ex_b"];
  options["-imp"];
  // Declared in one direction, yet the order on the command line does not matter: either order is
  // reported with -ex_a as the excluding option.
  options.option_excludes_option("-ex_a", "-ex_b");
  options.option_implies_option("-imp", "-one");
}

// Runs the processor over `args` (the program name is prepended).
void run(appcontext::OptionProcessor& options, Strings const& args) {
  // process takes mutable char pointers, so the arguments are copied into strings owned here. The
  // copy is completed before any pointer is taken, since growing the vector could move the strings
  // and leave pointers dangling.
  std::vector<std::string> storage(1, "prog");
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& arg : storage) {
    argv.push_back(&arg[0]);
  }
  options.process(int(argv.size()), argv.data());
}

// One value for each handler in outcome_of, plus eOk for a run that throws nothing.
enum Outcome { eOk, eHelp, eSpec, eParse, eRequired, eValue, eExclusive, eImplied };

// One shape for all outcomes, so that a table row can be written as a literal. Fields that an
// outcome does not use stay empty and are compared as empty, and exclusion and implication errors
// leave the message empty.
struct Result {
  Outcome outcome;
  std::string option;  // option, or excluding/implying option
  Strings values;      // values, or { excluded/implied option }
  std::string message;
};

// Handlers are tried from top to bottom. The one for OptionProcessingException stands after those
// for parse and value errors and so receives what they did not take, which is reported as a
// missing required option. An exception of another type is not caught here and fails the test.
Result outcome_of(appcontext::OptionProcessor& options, Strings const& args) {
  try {
    run(options, args);
  } catch (appcontext::OptionProcessorHelpRequestedException const&) {
    return Result{eHelp, "", {}, ""};
  } catch (appcontext::OptionProcessorSpecRequestedException const&) {
    return Result{eSpec, "", {}, ""};
  } catch (appcontext::OptionParseException const& e) {
    return Result{eParse, e.option(), e.values(), e.message()};
  } catch (appcontext::OptionValueInvalidException const& e) {
    return Result{eValue, e.option(), e.values(), e.message()};
  } catch (appcontext::OptionProcessingException const& e) {
    return Result{eRequired, e.option(), e.values(), e.message()};
  } catch (appcontext::OptionProcessorMutuallyExclusiveOptionsSuppliedException const& e) {
    return Result{eExclusive, e.excluding_option(), {e.excluded_option()}, ""};
  } catch (appcontext::OptionProcessorImpliedOptionNotSuppliedException const& e) {
    return Result{eImplied, e.option(), {e.implied_option()}, ""};
  }
  return Result{eOk, "", {}, ""};
}
}  // namespace

TEST(OptionProcessorTest, command_lines_are_accepted_or_rejected_with_exact_messages) {
  struct Case {
    Strings args;
    Result expected;
  };
  // Unknown arguments are collected over the whole line: in "-x -flag y -z" the flag takes
  // nothing, so y is stray and the message lists -x, y, -z. A use that is cut short reports the
  // values of earlier complete uses, so "-two 1 2 -two 3" carries 1 and 2 but not 3. A help
  // request wins over the unknown -nonsense after it. Repeating a flag is accepted, as it adds no
  // values.
  std::vector<Case> const cases = {
      {{}, {eOk, "", {}, ""}},
      {{"-help"}, {eHelp, "", {}, ""}},
      {{"-spec"}, {eSpec, "", {}, ""}},
      {{"-flag", "-help", "-nonsense"}, {eHelp, "", {}, ""}},
      // a value of an earlier option is never a request for help
      {{"-one", "-help"}, {eOk, "", {}, ""}},
      {{"-list", "a", "-help"}, {eOk, "", {}, ""}},
      {{"-four", "1", "2", "3"}, {eParse, "-four", {}, "Option\"-four\" takes 4 values per use.\n"}},
      {{"-two", "1", "2", "-two", "3"}, {eParse, "-two", {"1", "2"}, "Option\"-two\" takes 2 values per use.\n"}},
      {{"-one"}, {eParse, "-one", {}, "Option\"-one\" takes 1 values per use.\n"}},
      {{"-x", "-flag", "y", "-z"}, {eParse, "", {}, "The following options were not recognised: -x, y, -z."}},
      {{"-ex_a", "-ex_b"}, {eExclusive, "-ex_a", {"-ex_b"}, ""}},
      {{"-ex_b", "-ex_a"}, {eExclusive, "-ex_a", {"-ex_b"}, ""}},
      {{"-ex_a"}, {eOk, "", {}, ""}},
      {{"-imp"}, {eImplied, "-imp", {"-one"}, ""}},
      {{"-imp", "-def", "y"}, {eImplied, "-imp", {"-one"}, ""}},
      {{"-imp", "-one", "1"}, {eOk, "", {}, ""}},
      {{"-one", "1", "-one", "2"}, {eValue, "-one", {"1", "2"}, "Option \"-one\" takes at most 1 value"}},
      {{"-many", "1", "-many", "2", "-many", "3", "-many", "4"},
       {eValue, "-many", {"1", "2", "3", "4"}, "Option \"-many\" takes at most 3 values"}},
      {{"-many", "1", "-many", "2", "-many", "3"}, {eOk, "", {}, ""}},
      {{"-flag", "-flag"}, {eOk, "", {}, ""}},
      // a list option given without a value is an error, not an absent option
      {{"-list", "-flag"}, {eValue, "-list", {}, "Option \"-list\" requires at least 1 value"}},
      {{"-flag", "-list"}, {eValue, "-list", {}, "Option \"-list\" requires at least 1 value"}},
      {{"-list", "-other", "a"}, {eValue, "-list", {}, "Option \"-list\" requires at least 1 value"}},
      // parse errors come before relation errors
      {{"-ex_a", "-ex_b", "-q"}, {eParse, "", {}, "The following options were not recognised: -q."}}};
  for (auto const& c : cases) {
    appcontext::OptionProcessor options;
    declare(options);
    Result const result = outcome_of(options, c.args);
    // The arguments are printed with each failure, since the line number is the same for all rows.
    std::string const context = testing::PrintToString(c.args);
    EXPECT_EQ(result.outcome, c.expected.outcome) << context;
    EXPECT_EQ(result.option, c.expected.option) << context;
    EXPECT_EQ(result.values, c.expected.values) << context;
    EXPECT_EQ(result.message, c.expected.message) << context;
  }
}

// Arguments that look like misspelt options get advice after the list: two
// dashes where options take one, or the nearest option name, hidden or
// not (the help and specification requests included), letter case aside,
// or else the one option that the name begins, up to an underscore. Stray
// values, names of two characters and the start of several options get
// none. An option that takes a fixed number of values is said to have
// taken an option typed among them, or else to be followed by what was
// left over.
TEST(OptionProcessorTest, unrecognised_options_get_advice_on_dashes_and_near_names) {
  // The unknown arguments follow this prefix in command-line order, joined by commas. A final full
  // stop ends the message, unless advice follows on a new line, in which case the advice ends
  // without one.
  std::string const unknown = "The following options were not recognised: ";
  // The rows with fixed counts show how an argument gets left over. In "-two 1 -flag 2" the option
  // takes 1 and -flag as its two values, so 2 is unrecognised and the advice points back at -flag.
  // In "-one a b c" the value is a, and b and c remain. Nothing is said about -x, the bare -- or a
  // stray y.
  struct Case {
    Strings args;
    std::string message;
  } const cases[] = {
      {{"--flag"}, unknown + "--flag.\nFor --flag write -flag (options take one dash)"},
      {{"--lists", "a"},
       unknown + "--lists, a.\n--lists: options take one dash, and -lists is not an option; the nearest is -list"},
      {{"--nothing"}, unknown + "--nothing.\n--nothing: options take one dash, and there is no option -nothing"},
      {{"-onf", "x", "-other"}, unknown + "-onf, x.\nFor -onf the nearest option is -one"},
      {{"--one", "1", "-lisst"},
       unknown +
           "--one, 1, -lisst.\nFor --one write -one (options take one dash); for -lisst the nearest option is -list"},
      {{"-x", "--", "y"}, unknown + "-x, --, y."},
      // A hidden option is taken as any other, so its misspellings too.
      {{"-secrets", "y"}, unknown + "-secrets, y.\nFor -secrets the nearest option is -secret"},
      {{"-group", "y", "-ex", "-grou"}, unknown + "-group, y, -ex, -grou.\nFor -group the nearest option is -group_by"},
      {{"-on"}, unknown + "-on.\nFor -on the nearest option is -one"},
      // Two neighbouring letters swapped are one slip, as a wrong letter is.
      {{"-oen", "-ehlp"},
       unknown + "-oen, -ehlp.\nFor -oen the nearest option is -one; for -ehlp the nearest option is -help"},
      {{"-FLAG", "-LIsst"},
       unknown + "-FLAG, -LIsst.\nFor -FLAG the nearest option is -flag; for -LIsst the nearest option is -list"},
      {{"-two", "1", "-flag", "2"},
       unknown + "2.\n\"-flag\" was read as a value of -two, which takes 2 values per use; -flag is an option: give "
                 "-two its 2 values before it"},
      {{"-four", "1", "-lisst", "x", "4", "5"},
       unknown + "5.\n\"-lisst\" was read as a value of -four, which takes 4 values per use; for -lisst the nearest "
                 "option is -list"},
      {{"-one", "a", "b", "c", "-two", "1", "2", "3"},
       unknown + "b, c, 3.\n-one takes one value per use: \"b\" \"c\" follow its value \"a\" and are not one of "
                 "them.\n-two takes 2 values per use: \"3\" follows its values \"1\" \"2\" and is not one of them"},
      // The help and specification requests are names too, though not options.
      {{"--help"}, unknown + "--help.\nFor --help write -help (options take one dash)"},
      {{"--spec", "-halp"},
       unknown + "--spec, -halp.\nFor --spec write -spec (options take one dash); for -halp the "
                 "nearest option is -help"},
  };
  for (Case const& c : cases) {
    appcontext::OptionProcessor options;
    declare(options);
    // Extends the common table for this test: being hidden keeps an option out of help but not out
    // of the suggestions.
    options["-secret"].set_hidden();
    // Its underscore matters to the rows: "-group" is the name up to the underscore and gets
    // advice, "-grou" stops short of it and gets none. "-ex" gets none either, because both -ex_a
    // and -ex_b begin that way.
    options["-group_by"].set_takes_single_value();
    Result const result = outcome_of(options, c.args);
    // Each row leaves at least one argument unrecognised, so a parse error is expected throughout
    // and the table holds only the message.
    EXPECT_EQ(result.outcome, eParse) << testing::PrintToString(c.args);
    EXPECT_EQ(result.message, c.message) << testing::PrintToString(c.args);
  }
}

TEST(OptionProcessorTest, values_are_recorded_as_given) {
  struct Case {
    Strings args;
    std::string option;
    bool supplied;
    Strings values;
  };
  // A list runs up to the next declared option name. Thus -b, -1 and -help are kept as values of
  // -list, and -flag ends it. Repeated uses append their values in order. A fixed count takes
  // whatever follows, so "-two -flag -one" leaves -flag not supplied. An untouched -def is not
  // supplied either, yet it yields its default x.
  std::vector<Case> const cases = {
      {{"-list", "a", "-b", "-1", "-help", "-flag"}, "-list", true, {"a", "-b", "-1", "-help"}},
      {{"-list", "a", "-list", "b"}, "-list", true, {"a", "b"}},
      {{"-two", "-flag", "-one"}, "-two", true, {"-flag", "-one"}},
      {{"-two", "-flag", "-one"}, "-flag", false, {""}},
      {{"-flag", "-flag"}, "-flag", true, {}},
      {{"-many", "3", "-many", "1"}, "-many", true, {"3", "1"}},
      {{"-flag"}, "-def", false, {"x"}},
      {{"-def", "y"}, "-def", true, {"y"}}};
  for (auto const& c : cases) {
    appcontext::OptionProcessor options;
    declare(options);
    run(options, c.args);
    std::string const context = testing::PrintToString(c.args) + " " + c.option;
    EXPECT_EQ(options.check_if_option_was_supplied(c.option), c.supplied) << context;
    // get_values throws for an option that was neither supplied nor given a default, so the values
    // are read only where there is something to read.
    if (c.supplied || options.check_if_option_has_value(c.option)) {
      EXPECT_EQ(options.get_values(c.option), c.values) << context;
    }
  }
}

TEST(OptionProcessorTest, required_options_may_be_satisfied_by_a_default) {
  struct Case {
    bool with_default;
    Strings args;
    bool accepted;
  };
  // A default satisfies the requirement without any argument. The last row is different from an
  // absent option: -data was given but has no values, so the complaint is about the number of
  // values.
  std::vector<Case> const cases = {
      {false, {}, false}, {false, {"-data", "a"}, true}, {true, {}, true}, {false, {"-data"}, false}};
  for (auto const& c : cases) {
    appcontext::OptionProcessor options;
    options.declare_group("G");
    // The reference to the definition is kept so that the default can be added afterwards for some
    // rows only.
    auto& data = options["-data"].set_takes_values_until_next_option().set_is_required();
    if (c.with_default) {
      data.set_default_value("d");
    }
    Result const result = outcome_of(options, c.args);
    if (c.accepted) {
      EXPECT_EQ(result.outcome, eOk);
    } else if (c.args.empty()) {
      EXPECT_EQ(result.outcome, eRequired);
      EXPECT_EQ(result.option, "-data");
      EXPECT_EQ(result.message, "Option \"-data\" must be supplied.");
    } else {
      EXPECT_EQ(result.outcome, eValue);
      EXPECT_EQ(result.message, "Option \"-data\" requires at least 1 value");
    }
  }
}

// The limit in the message counts values, not uses: one use of three values allows 3, and this
// line supplies 6. For -many the same rule gives three uses of one value. -req2 is absent from the
// line but has a default, and the error reported is the one for -three.
TEST(OptionProcessorTest, fixed_counts_give_plural_messages_above_one) {
  appcontext::OptionProcessor options;
  options.declare_group("G");
  options["-req2"].set_takes_values(2).set_is_required().set_default_value(1);
  options["-three"].set_takes_values(3).set_maximum_multiplicity(1);
  Result const result = outcome_of(options, {"-three", "1", "2", "3", "-three", "4", "5", "6"});
  EXPECT_EQ(result.outcome, eValue);
  EXPECT_EQ(result.message, "Option \"-three\" takes at most 3 values");
}

TEST(OptionProcessorTest, group_exclusion_covers_the_options_then_in_the_group) {
  appcontext::OptionProcessor options;
  options.declare_group("A");
  options["-x"];
  options.declare_group("B");
  options["-y"];
  options["-z"];
  // Relates -x to the options that B holds at this moment, -y and -z. That is why -x with -z is
  // rejected below although no relation names -z itself.
  options.option_excludes_group("-x", "B");
  // A group name may be declared again, here to add another option after the exclusion was set.
  options.declare_group("B");
  options["-later"];
  EXPECT_EQ(outcome_of(options, {"-x", "-z"}).outcome, eExclusive);
  // This processor declares no exclusion, so -x and -later are accepted together, and each group
  // then reports a supplied option.
  appcontext::OptionProcessor second;
  second.declare_group("A");
  second["-x"];
  second.declare_group("B");
  second["-later"];
  EXPECT_EQ(outcome_of(second, {"-x", "-later"}).outcome, eOk);
  EXPECT_TRUE(second.check_if_option_was_supplied_in_group("B"));
  EXPECT_TRUE(second.check_if_option_was_supplied_in_group("A"));
}

TEST(OptionProcessorTest, typed_values_must_be_the_whole_text) {
  // value given for -one, then the expected outcome of the conversions
  struct Case {
    std::string text;
    bool int_ok;
    int int_value;
    bool double_ok;
    double double_value;
  };
  // Blanks before a number are accepted, but anything after it is not, not even a blank. Reading
  // 0.5 as an int is an error rather than a cut to 0, and 1e3 is a number only for double.
  // 99999999999 does not fit a 32-bit int but does fit a double. Where a flag is false, the 0
  // beside it is not used.
  std::vector<Case> const cases = {
      {"5", true, 5, true, 5.0},       {" 5", true, 5, true, 5.0},   {"5 ", false, 0, false, 0},
      {"5x", false, 0, false, 0},      {"", false, 0, false, 0},     {"   ", false, 0, false, 0},
      {"-12", true, -12, true, -12.0}, {"0.5", false, 0, true, 0.5}, {"0.5abc", false, 0, false, 0},
      {"1e3", false, 0, true, 1000.0}, {"abc", false, 0, false, 0},  {"99999999999", false, 0, true, 99999999999.0}};
  for (auto const& c : cases) {
    appcontext::OptionProcessor options;
    declare(options);
    // The same text goes once to -one and twice to -list, which is why the expected lists have two
    // equal elements. An empty text is still an argument and is recorded as a value, so it fails
    // on conversion and not on the count.
    run(options, {"-one", c.text, "-list", c.text, c.text});
    if (c.int_ok) {
      EXPECT_EQ(options.get_value<int>("-one"), c.int_value) << c.text;
      EXPECT_EQ(options.get_values<int>("-list"), std::vector<int>(2, c.int_value)) << c.text;
    } else {
      // The specified text first, then the option, the value and what the
      // option takes (the first of the list's values is the one that fails).
      std::vector<std::pair<std::function<void()>, std::string>> const reads = {
          {[&]() { options.get_value<int>("-one"); },
           "Type error.\nOption \"-one\" takes a whole number, not \"" + c.text + "\""},
          {[&]() { options.get_values<int>("-list"); },
           "Type error.\nOption \"-list\" takes whole numbers, not \"" + c.text + "\" (its value 1)"}};
      // Both reads are wrapped as functions so that they share one try block. A read that does not
      // throw is recorded as a failure, and the loop goes on to the next.
      for (auto const& read : reads) {
        try {
          read.first();
          ADD_FAILURE() << "no type error for \"" << c.text << "\"";
        } catch (appcontext::OptionValueInvalidException const& e) {
          EXPECT_EQ(e.message(), read.second);
        }
      }
    }
    if (c.double_ok) {
      EXPECT_DOUBLE_EQ(options.get_value<double>("-one"), c.double_value) << c.text;
      EXPECT_EQ(options.get_values<double>("-list"), std::vector<double>(2, c.double_value)) << c.text;
    } else {
      EXPECT_THROW(options.get_value<double>("-one"), appcontext::OptionValueInvalidException) << c.text;
      EXPECT_THROW(options.get_values<double>("-list"), appcontext::OptionValueInvalidException) << c.text;
    }
  }
}

TEST(OptionProcessorTest, type_errors_carry_the_option_and_its_values) {
  appcontext::OptionProcessor options;
  declare(options);
  // Recording does not convert anything: 0.5 is accepted here, and the error arises when the list
  // is read as int.
  run(options, {"-list", "1", "0.5"});
  try {
    options.get_values<int>("-list");
    FAIL();
  } catch (appcontext::OptionValueInvalidException const& e) {
    EXPECT_EQ(e.option(), "-list");
    // The exception carries all values of the option, not just the bad one, while the message
    // names the bad one and its position counted from 1. what() is a fixed text, so the details
    // have to be taken from message().
    EXPECT_EQ(e.values(), (Strings{"1", "0.5"}));
    EXPECT_EQ(e.message(), "Type error.\nOption \"-list\" takes whole numbers, not \"0.5\" (its value 2)");
    EXPECT_STREQ(e.what(), "OptionProcessingException");
  }
}

// What a type error says the option takes: its declared kind, else what the
// value is read as; and, for a value that looks like an option in a list,
// that the list took it.
TEST(OptionProcessorTest, type_errors_say_what_the_option_takes) {
  struct Case {
    Strings args;
    std::function<void(appcontext::OptionProcessor const&)> read;
    std::string message;
  };
  // Wording follows the option as well as the type: "a number" for a single value, "numbers" for
  // several, and whole numbers for int and unsigned long alike. The position appears if the option
  // holds more than one value, so x in -four is "its value 4" while the lone -2x has none. --flag
  // is not a declared name, so the list takes it and the message explains that.
  std::vector<Case> const cases = {
      {{"-one", "high"},
       [](appcontext::OptionProcessor const& o) { o.get_value<double>("-one"); },
       "Type error.\nOption \"-one\" takes a number, not \"high\""},
      {{"-one", "5x"},
       [](appcontext::OptionProcessor const& o) { o.get_value<unsigned long>("-one"); },
       "Type error.\nOption \"-one\" takes a whole number, not \"5x\""},
      {{"-four", "0", "1", "0", "x"},
       [](appcontext::OptionProcessor const& o) { o.get_values<double>("-four"); },
       "Type error.\nOption \"-four\" takes numbers, not \"x\" (its value 4)"},
      {{"-kind", "2.5"},
       [](appcontext::OptionProcessor const& o) { o.get_value<int>("-kind"); },
       "Type error.\nOption \"-kind\" takes a whole number from 1 to 9, not \"2.5\""},
      {{"-list", "1", "--flag"},
       [](appcontext::OptionProcessor const& o) { o.get_values<int>("-list"); },
       "Type error.\nOption \"-list\" takes whole numbers, not \"--flag\" (its value 2).\n\"--flag\" was read as a "
       "value of -list, whose values run up to the next option name; for --flag write -flag (options take one dash)"},
      // A negative number is not taken for an option.
      {{"-list", "-2x"},
       [](appcontext::OptionProcessor const& o) { o.get_values<int>("-list"); },
       "Type error.\nOption \"-list\" takes whole numbers, not \"-2x\""}};
  for (Case const& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    appcontext::OptionProcessor options;
    declare(options);
    // The declared kind replaces the wording derived from the type: the message says "a whole
    // number from 1 to 9" where a plain int read would say "a whole number".
    options["-kind"].set_takes_single_value().set_value_kind("a whole number from 1 to 9");
    run(options, c.args);
    try {
      c.read(options);
      ADD_FAILURE() << "no type error";
    } catch (appcontext::OptionValueInvalidException const& e) {
      EXPECT_EQ(e.message(), c.message);
    }
  }
}

// A mistyped option after one that takes a list is one of its values; the
// sentences that say so name the list option and the option meant.
TEST(OptionProcessorTest, values_that_look_like_options_are_explained) {
  appcontext::OptionProcessor options;
  declare(options);
  // The list takes everything from a up to -help and ends at -other, which takes the bare --; -one
  // then takes x. Of the list's values, -3 is a negative number and 1:-300 does not begin with a
  // dash, so neither is explained below. The -help among the values raises no request.
  run(options, {"-list", "a", "--one", "1", "-lisst", "-zzzzzz", "-3", "1:-300", "-help", "-other", "--", "-one", "x"});
  // Builds the part common to all explanations for -list, leaving the advice to each expectation.
  auto const read_as = [](std::string const& value, std::string const& advice) {
    return "\"" + value + "\" was read as a value of -list, whose values run up to the next option name; " + advice;
  };
  EXPECT_EQ(options.explain_values_read_as_options("-list"),
            (Strings{read_as("--one", "for --one write -one (options take one dash)"),
                     read_as("-lisst", "for -lisst the nearest option is -list"),
                     read_as("-zzzzzz", "no option has a name near it"),
                     read_as("-help", "-help is a request only where an option name is expected")}));
  // "--" is no option's name.
  EXPECT_EQ(options.explain_values_read_as_options("-other"), Strings());
  // An option of a fixed count takes whatever follows, option names too; a
  // flag takes nothing.
  EXPECT_EQ(options.explain_value_read_as_option("-one", "--flag"),
            "\"--flag\" was read as a value of -one, which takes one value per use; for --flag write -flag (options "
            "take one dash)");
  // Here the value is exactly an option's name, so no spelling is suggested; the advice is to
  // complete the two values first.
  EXPECT_EQ(options.explain_value_read_as_option("-two", "-flag"),
            "\"-flag\" was read as a value of -two, which takes 2 values per use; -flag is an option: give -two its 2 "
            "values before it");
  EXPECT_EQ(options.explain_value_read_as_option("-flag", "-one"), "");
  // The option that an argument is or resembles, letter case aside.
  EXPECT_EQ(options.nearest_option("-ONE"), "-one");
  // An exact name is its own nearest option.
  EXPECT_EQ(options.nearest_option("-two"), "-two");
  // A doubled dash is ignored in the search, and the request names take part in it. Text without a
  // dash, a number, or a name far from all others gives an empty string.
  EXPECT_EQ(options.nearest_option("--spec"), "-spec");
  EXPECT_EQ(options.nearest_option("-zzzzzz"), "");
  EXPECT_EQ(options.nearest_option("one"), "");
  EXPECT_EQ(options.nearest_option("-1"), "");
  // Selects recorded values by the option they resemble: --one was taken by the list and is near
  // -one, whereas no recorded value is near -flag.
  EXPECT_EQ(options.explain_values_resembling({"-one"}),
            Strings{read_as("--one", "for --one write -one (options take one dash)")});
  EXPECT_EQ(options.explain_values_resembling({"-flag"}), Strings());

  // A required option typed that way is said to be missing, and why.
  appcontext::OptionProcessor required;
  declare(required);
  required["-req"].set_takes_single_value().set_is_required();
  try {
    // The list takes a, --req and x, so -req is never supplied. The error for the missing option
    // then adds the explanation of the value that resembles it.
    run(required, {"-list", "a", "--req", "x"});
    ADD_FAILURE() << "no error";
  } catch (appcontext::OptionProcessingException const& e) {
    EXPECT_EQ(e.message(),
              "Option \"-req\" must be supplied.\n" + read_as("--req", "for --req write -req (options take one dash)"));
  }
}

TEST(OptionProcessorTest, getters_fall_back_to_defaults_and_report_their_absence) {
  appcontext::OptionProcessor options;
  declare(options);
  // before processing nothing counts as supplied
  EXPECT_FALSE(options.check_if_option_was_supplied("-def"));
  // Reading falls back to the default even before process has run, though the option does not
  // count as supplied.
  EXPECT_EQ(options.get_value("-def"), "x");
  EXPECT_TRUE(options.check_if_option_has_value("-def"));
  EXPECT_FALSE(options.check_if_option_has_value("-one"));
  // All six getters, typed or not, fail in the same way on an option with neither a value nor a
  // default: the same exception, the option's name, no values and one message.
  for (auto const& get : std::vector<std::function<void()>>{
           [&]() { options.get_value("-one"); }, [&]() { options.get_values("-one"); },
           [&]() { options.get_default_value("-one"); }, [&]() { options.get_default_values("-one"); },
           [&]() { options.get_value<int>("-one"); }, [&]() { options.get_values<double>("-one"); }}) {
    try {
      get();
      ADD_FAILURE() << "no error";
    } catch (appcontext::OptionProcessingException const& e) {
      EXPECT_EQ(e.option(), "-one");
      EXPECT_TRUE(e.values().empty());
      EXPECT_EQ(e.message(), "Option \"-one\" has no default value.");
    }
  }
  run(options, {"-two", "a", "b", "-flag"});
  // The single-value getter needs exactly one value. -two has two and -flag has none, so both
  // throw a value error although both were supplied.
  EXPECT_THROW(options.get_value("-two"), appcontext::OptionValueInvalidException);
  EXPECT_THROW(options.get_value("-flag"), appcontext::OptionValueInvalidException);
}

// A checker belongs to one option and sees its values; a check added with add_check sees the whole
// processor. The recorded calls show that checkers run first and that an exception from one keeps
// the whole-line check from running.
TEST(OptionProcessorTest, value_checkers_and_whole_line_checks_run_last) {
  for (std::string const value : {"ok", "bad"}) {
    appcontext::OptionProcessor options;
    declare(options);
    // Both functions hold a reference to this vector, so it must still exist whenever the
    // processor runs them. Here process is called within the same loop pass.
    std::vector<std::string> calls;
    options.declare_group("C");
    options["-checked"].set_takes_single_value().add_value_checker(
        [&calls](std::string const& name, Strings const& values) {
          // Recorded before the value is judged, so the rejected run leaves its entry as well.
          calls.push_back(name + "=" + values.at(0));
          if (values.at(0) == "bad") {
            throw appcontext::OptionValueInvalidException(name, values, "bad value");
          }
        });
    // Runs once parsing is complete, so it can read option values through the normal getters.
    options.add_check([&calls](appcontext::OptionProcessor const& processor) {
      calls.push_back("line:" + processor.get_value("-checked"));
    });
    Result const result = outcome_of(options, {"-checked", value});
    if (value == "ok") {
      EXPECT_EQ(result.outcome, eOk);
      EXPECT_EQ(calls, (Strings{"-checked=ok", "line:ok"}));
    } else {
      EXPECT_EQ(result.outcome, eValue);
      EXPECT_EQ(result.message, "bad value");
      // There is no "line:" entry, because the exception ended processing before the whole-line
      // check.
      EXPECT_EQ(calls, (Strings{"-checked=bad"}));
    }
  }
}
