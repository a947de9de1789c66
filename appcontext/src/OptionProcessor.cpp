/*
 * Turns a command line into lists of values by option name, checks them against the declared
 * definitions, and renders those definitions as help text, a specification and a metadata map.
 * Options are declared first; process then parses argv into m_option_values, noting unknown
 * arguments and where fixed-count uses end, and runs its checks, leaving by exception at the first
 * failure. The getters read m_option_values and fall back on defaults. Much of the code explains
 * failures: it compares arguments that no option took, or that were read as values, with the
 * declared names and suggests the nearest.
 */
#include "appcontext/OptionProcessor.hpp"

#include <algorithm>
#include <cctype>
#include <iomanip>

#include "appcontext_internal_check.hpp"
#include "genfile/string_utils/string_utils.hpp"

namespace appcontext {
namespace impl {
namespace {
std::string no_default_message(std::string const& name) {
  return "Option \"" + name + "\" has no default value.";
}

// The number of single-character insertions, deletions and substitutions,
// and of swaps of two neighbouring characters, that turn a into b (each
// character edited once): a swap is as common a slip as a wrong letter, and
// in a short name (-hew for -hwe) it would otherwise count as two.
std::size_t edit_distance(std::string const& a, std::string const& b) {
  // Three rows of the table: for a's prefixes of i - 2, i - 1 and i characters.
  std::vector<std::size_t> before(b.size() + 1);
  std::vector<std::size_t> previous(b.size() + 1);
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) {
    // The row for an empty prefix of a: reaching j characters of b takes j insertions.
    row[j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Rotates the rows without copying. The order matters: before takes row i - 2, then previous
    // takes row i - 1, and row is left with stale numbers that the loop overwrites.
    before.swap(previous);
    previous.swap(row);
    // Turning i characters into nothing takes i deletions.
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // The swap case. For -hew and -hwe at i = j = 4 the last two letters cross over, so the cost
      // is before[2] + 1 = 1 instead of 2. The bounds on i and j keep j - 2 from wrapping and
      // before from being read while it holds no row yet.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        row[j] = std::min(row[j], before[j - 2] + 1);
      }
    }
  }
  return row[b.size()];
}

// "one value", "4 values": what one use of a fixed-count option takes.
std::string value_count_words(OptionDefinition const& definition) {
  uint32_t const n = definition.number_of_values_per_use();
  return n == 1 ? "one value" : std::to_string(n) + " values";
}

// A dash and a letter, or two dashes and a name: how options are written,
// and not how numbers (-3), ranges (1:-300) or a lone dash are.
bool looks_like_option(std::string const& text) {
  if (text.size() < 2 || text[0] != '-') {
    return false;
  }
  if (text[1] == '-') {
    return text.find_first_not_of('-') != std::string::npos;
  }
  // The cast matters because isalpha is undefined for a negative char other than EOF, as bytes
  // beyond ASCII may be.
  return std::isalpha(static_cast<unsigned char>(text[1])) != 0;
}
}  // namespace
}  // namespace impl

OptionProcessor::OptionProcessor() {}
OptionProcessor::~OptionProcessor() {}

// Options declared from here on join this group. The empty entry lets the group be looked up
// before it has members, but its name reaches the help only with its first option.
void OptionProcessor::declare_group(std::string const& name) {
  m_current_group = name;
  m_option_groups[name];
}

// Declares a new option; on a const processor the same brackets look one up instead. A name can
// therefore be declared only once, and code that means to read a definition has to go through a
// const reference.
OptionDefinition& OptionProcessor::operator[](std::string const& name) {
  TAMSEL_INTERNAL_CHECK(m_option_definitions.find(name) == m_option_definitions.end());
  OptionDefinition& definition =
      m_option_definitions.insert(std::make_pair(name, OptionDefinition(name))).first->second;
  definition.set_group(m_current_group);
  m_option_groups[m_current_group].insert(name);
  // Keeps the group names in the order of their first options, which is the order the help prints
  // them in.
  if (std::find(m_option_group_names.begin(), m_option_group_names.end(), m_current_group) ==
      m_option_group_names.end()) {
    m_option_group_names.push_back(m_current_group);
  }
  return definition;
}

// The name need not be declared as an option. While it is empty, no argument counts as the
// request.
void OptionProcessor::set_help_option_name(std::string const& name) {
  m_help_option_name = name;
}
void OptionProcessor::set_spec_option_name(std::string const& name) {
  m_spec_option_name = name;
}

void OptionProcessor::option_excludes_option(std::string const& excluding, std::string const& excluded) {
  TAMSEL_INTERNAL_CHECK(check_if_option_is_defined(excluding));
  TAMSEL_INTERNAL_CHECK(check_if_option_is_defined(excluded));
  // One direction is enough, since the check fires only when both options were supplied, in
  // whichever order they were typed.
  m_mutually_exclusive_options[excluding].insert(excluded);
}

void OptionProcessor::option_excludes_group(std::string const& excluding, std::string const& group) {
  TAMSEL_INTERNAL_CHECK(check_if_option_is_defined(excluding));
  auto where = m_option_groups.find(group);
  TAMSEL_INTERNAL_CHECK(where != m_option_groups.end());
  // Covers the members declared so far; options that join the group later are not excluded. The
  // excluding option has to lie outside the group, or it would conflict with itself whenever
  // supplied.
  for (auto const& member : where->second) {
    option_excludes_option(excluding, member);
  }
}

// Both options must be declared already. The implied one must then be typed as well: its default
// does not satisfy the rule.
void OptionProcessor::option_implies_option(std::string const& option, std::string const& implied) {
  TAMSEL_INTERNAL_CHECK(check_if_option_is_defined(option));
  TAMSEL_INTERNAL_CHECK(check_if_option_is_defined(implied));
  m_implied_options[option].insert(implied);
}

void OptionProcessor::add_check(Check check) {
  m_checks.push_back(check);
}

// The order lets each step rely on the ones before it: the added checks run last, when presence,
// conflicts and value counts have been settled. A second call would append to the values of the
// first.
void OptionProcessor::process(int argc, char** argv) {
  parse_options(argc, argv);
  check_required_options_are_supplied();
  check_mutually_exclusive_options_are_not_supplied();
  check_implied_options_are_supplied();
  check_option_values();
  run_user_checks();
}

void OptionProcessor::parse_options(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string const arg = argv[i];
    // A request ends parsing at once, so it wins over any unknown argument, even one typed before
    // it. It is seen only where an option name is expected; among an option's values it is read as
    // a value.
    if (!m_help_option_name.empty() && arg == m_help_option_name) {
      throw OptionProcessorHelpRequestedException();
    }
    if (!m_spec_option_name.empty() && arg == m_spec_option_name) {
      throw OptionProcessorSpecRequestedException();
    }
    // Named options are tried first, so an option name standing in a positional slot is still read
    // as the option. Arguments that neither reading takes are kept under their argv index and
    // reported together after the loop.
    if (!try_to_parse_named_option_and_values(argc, argv, i) && !try_to_parse_positional_option(argc, argv, i)) {
      m_unknown_options[i] = arg;
    }
  }
  if (!m_unknown_options.empty()) {
    process_unknown_options();
  }
}

// On success i is left at the last argument consumed, so that the caller's loop steps on to the
// next name. When the name is not declared, i is untouched and the positional reading can try it.
bool OptionProcessor::try_to_parse_named_option_and_values(int argc, char** argv, int& i) {
  std::string const name = argv[i];
  auto where = m_option_definitions.find(name);
  if (where == m_option_definitions.end()) {
    return false;
  }
  OptionDefinition const& definition = where->second;
  uint64_t n = definition.number_of_values_per_use();
  if (n == 0) {
    // A flag is marked as supplied by having an entry, which holds no values.
    m_option_values[name].clear();
    return true;
  }
  if (definition.takes_values_until_next_option()) {
    n = 0;
    // Only a declared name ends the list. With -b declared, "-a x y -b" gives -a two values; a
    // misspelt -b would become a third, which is why later messages look for option names among
    // the values.
    while (i + 1 + int(n) < argc && !check_if_option_is_defined(argv[i + 1 + n])) {
      ++n;
    }
    // Recorded even without values, so that the value check reports a list
    // option given empty instead of treating it as absent.
    m_option_values[name];
  } else if (uint64_t(argc - i - 1) < n) {
    // Too few arguments remain: with argc 5 and the name at index 3, one is left for an option
    // that takes 2. The exception carries the values of earlier uses, if there were any.
    std::vector<std::string> recorded;
    auto values = m_option_values.find(name);
    if (values != m_option_values.end()) {
      recorded = values->second;
    }
    std::ostringstream message;
    message << "Option\"" << name << "\" takes " << n << " values per use.\n";
    throw OptionParseException(name, recorded, message.str());
  }
  std::vector<std::string>& values = m_option_values[name];
  // A fixed count is taken as it stands, even where an argument is a declared option's name.
  // Repeated uses append to the same list.
  for (uint64_t k = 0; k < n; ++k) {
    values.push_back(argv[++i]);
  }
  if (!definition.takes_values_until_next_option()) {
    // i is now the index of this use's last value, the key by which arguments_left_after finds
    // what followed it. The last n entries of the list are this use's own: a name at index 3 with
    // 2 values is kept under 5.
    m_ends_of_fixed_uses[i] = FixedUse{name, std::vector<std::string>(values.end() - std::ptrdiff_t(n), values.end())};
  }
  return true;
}

bool OptionProcessor::try_to_parse_positional_option(int, char** argv, int i) {
  for (auto const& entry : m_option_definitions) {
    // A position is an index into argv and not a count of positional arguments: position 1 takes
    // argv[1] and nothing else. Zero and the initial -1 mean that the option has no such slot.
    if (entry.second.position() > 0 && entry.second.position() == i) {
      m_option_values[entry.first].push_back(argv[i]);
      return true;
    }
  }
  return false;
}

// The test for an empty name matters because an unset request name is empty too and would
// otherwise match.
bool OptionProcessor::is_request_name(std::string const& name) const {
  return !name.empty() && (name == m_help_option_name || name == m_spec_option_name);
}

std::string OptionProcessor::find_near_option(std::string const& name) const {
  // Letter case is compared apart from the letters: a name that differs in
  // case only (-HWE) is nearer than any other, and a name of three
  // characters is near what differs from it by one (-o2 and -o), while
  // shorter ones are near too many others to suggest one on a difference.
  std::string const lower = genfile::string_utils::to_lower(name);
  // The size includes the dash: -o allows no difference, -hwe (4) allows one and -stratify (9)
  // allows two.
  std::size_t const limit = name.size() <= 2 ? 0 : (name.size() <= 5 ? 1 : 2);
  std::string nearest;
  std::size_t best = limit + 1;
  bool best_in_case = false;
  auto const consider = [&](std::string const& candidate) {
    std::size_t const distance = impl::edit_distance(lower, genfile::string_utils::to_lower(candidate));
    // True when letter case adds no edits of its own. For -HWF, both -HWE and -hwe are at distance
    // 1 once lowered, but only -HWE is still at 1 as typed, so it wins the tie.
    bool const in_case = distance == 0 || impl::edit_distance(name, candidate) == distance;
    // Among equals the first one considered stays, so a declared option is preferred to a request
    // that is no better in distance or case.
    if (distance <= limit && (distance < best || (distance == best && in_case && !best_in_case))) {
      best = distance;
      best_in_case = in_case;
      nearest = candidate;
    }
  };
  // Hidden options are among them: the command line takes them as it takes
  // the others, so a misspelt one would otherwise pass as a value.
  for (auto const& entry : m_option_definitions) {
    consider(entry.first);
  }
  for (std::string const& request : {m_help_option_name, m_spec_option_name}) {
    if (!request.empty()) {
      consider(request);
    }
  }
  return nearest;
}

std::string OptionProcessor::find_option_begun_by(std::string const& name) const {
  std::string const lower = genfile::string_utils::to_lower(name);
  std::string found;
  if (name.size() <= 2) {
    return found;
  }
  for (auto const& entry : m_option_definitions) {
    std::string const candidate = genfile::string_utils::to_lower(entry.first);
    // The typed part must end where a word ends: -stratify matches -stratify_on, while -strat does
    // not.
    if (candidate.size() > lower.size() && candidate.compare(0, lower.size(), lower) == 0 &&
        candidate[lower.size()] == '_') {
      // Two options with the same beginning leave the meaning open, so neither is suggested.
      if (!found.empty()) {
        return "";
      }
      found = entry.first;
    }
  }
  return found;
}

OptionProcessor::Misspelling OptionProcessor::read_misspelling(std::string const& argument) const {
  // The index of the first other character is also the number of leading dashes: 0 for a plain
  // value, 1 for -hwe, 2 for --hwe.
  std::size_t const name_start = argument.find_first_not_of('-');
  Misspelling result{name_start > 1, "", false, ""};
  // Dashes alone give npos, which also sets two_dashes, so callers must test one_dash for
  // emptiness before they look at that flag.
  if (name_start == 0 || name_start == std::string::npos) {
    return result;
  }
  result.one_dash = "-" + argument.substr(name_start);
  // The help and specification requests are names the command line takes
  // too, though no option declares them.
  if (result.two_dashes && (check_if_option_is_defined(result.one_dash) || is_request_name(result.one_dash))) {
    result.exact = true;
    result.nearest = result.one_dash;
  } else {
    result.nearest = find_near_option(result.one_dash);
  }
  return result;
}

// Returns a clause without a capital or a full stop, since callers join it into longer sentences;
// an empty result means there is nothing to suggest.
std::string OptionProcessor::advise_on_unknown_option(std::string const& argument) const {
  Misspelling const misspelling = read_misspelling(argument);
  if (misspelling.one_dash.empty()) {
    // A stray value, or dashes alone: nothing to compare with the options.
    return "";
  }
  if (misspelling.exact) {
    return "for " + argument + " write " + misspelling.one_dash + " (options take one dash)";
  }
  // An argument that no option took may be an option's name with its last
  // words left off (-stratify of -stratify_on); a value, such as a column
  // named -sex, is not refused for that.
  std::string const nearest =
      misspelling.nearest.empty() ? find_option_begun_by(misspelling.one_dash) : misspelling.nearest;
  // Two dashes are worth a remark even when no name is near, whereas a one-dash argument with no
  // near name gets none.
  if (misspelling.two_dashes) {
    return argument + ": options take one dash, and " +
           (nearest.empty() ? "there is no option " + misspelling.one_dash
                            : misspelling.one_dash + " is not an option; the nearest is " + nearest);
  }
  return nearest.empty() ? "" : "for " + argument + " the nearest option is " + nearest;
}

// Gives an empty string when there is nothing to explain: the option is undeclared or a flag, or
// the value is not written like an option. Callers use that to filter values.
std::string OptionProcessor::explain_value_read_as_option(std::string const& option, std::string const& value) const {
  if (!check_if_option_is_defined(option) || (*this)[option].number_of_values_per_use() == 0 ||
      !impl::looks_like_option(value)) {
    return "";
  }
  OptionDefinition const& definition = (*this)[option];
  std::string advice;
  if (is_request_name(value)) {
    advice = value + " is a request only where an option name is expected";
  } else if (check_if_option_is_defined(value)) {
    // Only a fixed count of values takes an option's name as a value.
    uint32_t const n = definition.number_of_values_per_use();
    advice = value + " is an option: give " + option +
             (n == 1 ? " its value" : " its " + std::to_string(n) + " values") + " before it";
  } else {
    advice = advise_on_unknown_option(value);
    if (advice.empty()) {
      advice = "no option has a name near it";
    }
  }
  std::string const how = definition.takes_values_until_next_option()
                              ? "whose values run up to the next option name"
                              : "which takes " + impl::value_count_words(definition) + " per use";
  return "\"" + value + "\" was read as a value of " + option + ", " + how + "; " + advice;
}

// Something written like no option gives an empty string and an exact name gives itself; otherwise
// the answer is the nearest name, if one is close enough, so --hwe gives -hwe where that is
// declared.
std::string OptionProcessor::nearest_option(std::string const& argument) const {
  if (!impl::looks_like_option(argument)) {
    return "";
  }
  if (check_if_option_is_defined(argument) || is_request_name(argument)) {
    return argument;
  }
  return read_misspelling(argument).nearest;
}

std::vector<std::string> OptionProcessor::explain_values_read_as_options(std::string const& option) const {
  std::vector<std::string> result;
  auto const where = m_option_values.find(option);
  // Looks at supplied values only; defaults were not typed and need no such explanation.
  if (where != m_option_values.end()) {
    for (std::string const& value : where->second) {
      std::string const sentence = explain_value_read_as_option(option, value);
      if (!sentence.empty()) {
        result.push_back(sentence);
      }
    }
  }
  return result;
}

// Searches the values of every supplied option for ones that probably stood for a wanted name. If
// a list option was given x and -pvale, and -pvalue is wanted, the sentence about -pvale is
// returned.
std::vector<std::string> OptionProcessor::explain_values_resembling(std::vector<std::string> const& wanted) const {
  std::vector<std::string> result;
  for (auto const& entry : m_option_values) {
    for (std::string const& value : entry.second) {
      std::string const sentence = explain_value_read_as_option(entry.first, value);
      std::string const meant = read_misspelling(value).nearest;
      if (!sentence.empty() && std::find(wanted.begin(), wanted.end(), meant) != wanted.end()) {
        result.push_back(sentence);
      }
    }
  }
  return result;
}

std::string OptionProcessor::type_error_message(std::string const& name, std::size_t index,
                                                std::pair<char const*, char const*> const& words) const {
  OptionDefinition const& definition = (*this)[name];
  // Falls back on the defaults, so a default of the wrong type can be reported too; an option with
  // neither values nor defaults throws here instead.
  std::vector<std::string> const values = get_values(name);
  bool const several = definition.takes_values_until_next_option() || definition.number_of_values_per_use() > 1 ||
                       definition.maximum_multiplicity() > 1;
  // The option's own value kind goes before the caller's words, of which the first is for a single
  // value and the second for several.
  std::string const kind =
      definition.value_kind().empty() ? (several ? words.second : words.first) : definition.value_kind();
  std::string const value = index < values.size() ? values[index] : std::string();
  std::string message = "Type error.\nOption \"" + name + "\" takes " + kind + ", not \"" + value + "\"";
  if (values.size() > 1) {
    // index counts from 0 and the message from 1: index 1 is shown as value 2.
    message += " (its value " + std::to_string(index + 1) + ")";
  }
  std::string const why = explain_value_read_as_option(name, value);
  // The catcher ends the message with a full stop.
  return why.empty() ? message : message + ".\n" + why;
}

std::vector<std::string> OptionProcessor::arguments_left_after(int end) const {
  std::vector<std::string> result;
  // Follows a run of consecutive argv indices, relying on the map's order; the growing result sets
  // the next index expected. With unknown arguments at 6, 7 and 9 and end 5, it returns those at 6
  // and 7.
  for (auto entry = m_unknown_options.find(end + 1);
       entry != m_unknown_options.end() && entry->first == end + 1 + int(result.size()); ++entry) {
    result.push_back(entry->second);
  }
  return result;
}

// Joins what was left over after each use of the option, in command-line order.
std::vector<std::string> OptionProcessor::arguments_left_after(std::string const& option) const {
  std::vector<std::string> result;
  for (auto const& use : m_ends_of_fixed_uses) {
    if (use.second.option == option) {
      std::vector<std::string> const left = arguments_left_after(use.first);
      result.insert(result.end(), left.begin(), left.end());
    }
  }
  return result;
}

// Does not return: it gathers everything known about the unknown arguments into one message and
// throws it.
void OptionProcessor::process_unknown_options() const {
  std::vector<std::string> arguments;
  std::vector<std::string> advice;
  for (auto const& entry : m_unknown_options) {
    arguments.push_back(entry.second);
    std::string const words = advise_on_unknown_option(entry.second);
    if (!words.empty()) {
      advice.push_back(words);
    }
  }
  std::string message =
      "The following options were not recognised: " + genfile::string_utils::join(arguments, ", ") + ".";
  if (!advice.empty()) {
    // The catcher ends the message with a full stop.
    advice.front()[0] = char(std::toupper(static_cast<unsigned char>(advice.front()[0])));
    message += "\n" + genfile::string_utils::join(advice, "; ");
  }
  // An option that takes a fixed number of values takes an option typed
  // among them as one, and leaves a value of its own over; where none looks
  // like an option, the arguments left over after its values were meant as
  // more of them.
  std::vector<std::string> sentences;
  std::set<std::string> explained;
  for (auto const& entry : m_option_values) {
    // List options are passed over: they stop at a declared name and so leave no value of theirs
    // behind.
    if (!(*this)[entry.first].takes_values_until_next_option()) {
      for (std::string const& sentence : explain_values_read_as_options(entry.first)) {
        sentences.push_back(sentence);
        explained.insert(entry.first);
      }
    }
  }
  for (auto const& use : m_ends_of_fixed_uses) {
    std::vector<std::string> const left = arguments_left_after(use.first);
    // An option whose values already looked like option names has had its explanation; a second
    // one about leftovers would only compete with it.
    if (left.empty() || explained.count(use.second.option)) {
      continue;
    }
    OptionDefinition const& definition = (*this)[use.second.option];
    std::string const kind = definition.value_kind().empty() ? "" : ", " + definition.value_kind();
    auto const quoted = [](std::vector<std::string> const& texts) {
      std::vector<std::string> result;
      for (std::string const& text : texts) {
        result.push_back("\"" + text + "\"");
      }
      return genfile::string_utils::join(result, " ");
    };
    // For an option of one value given a and b this reads: -o takes one value per use: "b" follows
    // its value "a" and is not one of them.
    sentences.push_back(use.second.option + " takes " + impl::value_count_words(definition) + " per use" + kind + ": " +
                        quoted(left) + (left.size() == 1 ? " follows " : " follow ") +
                        (use.second.values.size() == 1 ? "its value " : "its values ") + quoted(use.second.values) +
                        " and " + (left.size() == 1 ? "is" : "are") + " not one of them");
  }
  if (!sentences.empty()) {
    message += "\n" + genfile::string_utils::join(sentences, ".\n");
  }
  // The option name is left empty because the message may concern several arguments.
  throw OptionParseException("", std::vector<std::string>(), message);
}

void OptionProcessor::check_required_options_are_supplied() const {
  for (auto const& entry : m_option_definitions) {
    // A default satisfies the requirement, so only an option with neither a typed value nor a
    // default is reported, and the first such one ends the check.
    if (entry.second.minimum_multiplicity() > 0 && !check_if_option_was_supplied(entry.first) &&
        !entry.second.has_default_value()) {
      // The option may have been typed after an option that takes a list,
      // and read as one of its values.
      std::vector<std::string> const read_as_values = explain_values_resembling({entry.first});
      std::string message = "Option \"" + entry.first + "\" must be supplied.";
      if (!read_as_values.empty()) {
        message += "\n" + genfile::string_utils::join(read_as_values, ".\n");
      }
      throw OptionProcessingException(entry.first, message);
    }
  }
}

void OptionProcessor::check_mutually_exclusive_options_are_not_supplied() const {
  for (auto const& entry : m_mutually_exclusive_options) {
    // Defaults do not count on either side: only options typed on the command line can conflict.
    if (check_if_option_was_supplied(entry.first)) {
      for (auto const& excluded : entry.second) {
        if (check_if_option_was_supplied(excluded)) {
          throw OptionProcessorMutuallyExclusiveOptionsSuppliedException(entry.first, excluded);
        }
      }
    }
  }
}

void OptionProcessor::check_implied_options_are_supplied() const {
  for (auto const& entry : m_implied_options) {
    if (check_if_option_was_supplied(entry.first)) {
      for (auto const& implied : entry.second) {
        if (!check_if_option_was_supplied(implied)) {
          throw OptionProcessorImpliedOptionNotSuppliedException(entry.first, implied);
        }
      }
    }
  }
}

void OptionProcessor::check_option_values() {
  for (auto const& entry : m_option_values) {
    // Going through a const reference selects the lookup form of the brackets; on the object
    // itself they would try to declare the option again. Only supplied values are checked here,
    // not defaults.
    OptionProcessor const& self = *this;
    self[entry.first].check_option_values(entry.first, entry.second);
  }
}

void OptionProcessor::run_user_checks() const {
  for (auto const& check : m_checks) {
    check(*this);
  }
}

OptionDefinition const& OptionProcessor::operator[](std::string const& name) const {
  auto where = m_option_definitions.find(name);
  TAMSEL_INTERNAL_CHECK(where != m_option_definitions.end());
  return where->second;
}

bool OptionProcessor::check_if_option_is_defined(std::string const& name) const {
  return m_option_definitions.find(name) != m_option_definitions.end();
}

// Asks for an entry, not for values, so a flag counts as supplied although its list is empty.
bool OptionProcessor::check_if_option_was_supplied(std::string const& name) const {
  return m_option_values.find(name) != m_option_values.end();
}

bool OptionProcessor::check_if_option_has_value(std::string const& name) const {
  return check_if_option_was_supplied(name) || (*this)[name].has_default_value();
}

bool OptionProcessor::check_if_option_was_supplied_in_group(std::string const& group) const {
  auto where = m_option_groups.find(group);
  TAMSEL_INTERNAL_CHECK(where != m_option_groups.end());
  for (auto const& name : where->second) {
    if (check_if_option_was_supplied(name)) {
      return true;
    }
  }
  return false;
}

// Supplied values replace the defaults as a whole; the two are not merged. With neither,
// get_default_values throws.
std::vector<std::string> OptionProcessor::get_values(std::string const& name) const {
  auto where = m_option_values.find(name);
  if (where != m_option_values.end()) {
    return where->second;
  }
  return get_default_values(name);
}

std::vector<std::string> OptionProcessor::get_default_values(std::string const& name) const {
  OptionDefinition const& definition = (*this)[name];
  if (!definition.has_default_value()) {
    throw OptionProcessingException(name, impl::no_default_message(name));
  }
  return definition.default_values();
}

std::string OptionProcessor::get_value(std::string const& name) const {
  auto where = m_option_values.find(name);
  if (where != m_option_values.end()) {
    // The list must hold exactly one value: a flag has none, and a repeated single-value option
    // may have several, so both are refused here.
    if (where->second.size() != 1) {
      std::ostringstream message;
      message << "Option \"" << name << "\" holds " << where->second.size() << " values where exactly one was expected";
      throw OptionValueInvalidException(name, where->second, message.str());
    }
    return where->second[0];
  }
  return get_default_value(name);
}

std::string OptionProcessor::get_default_value(std::string const& name) const {
  OptionDefinition const& definition = (*this)[name];
  if (!definition.has_default_value()) {
    throw OptionProcessingException(name, impl::no_default_message(name));
  }
  // has_default_value does not settle the count; default_value itself requires that there be just
  // one.
  return definition.default_value();
}

// Adds each option to the group its definition names now, which may differ from the one noted at
// declaration if set_group was called since. Entries already present stay.
void OptionProcessor::calculate_option_groups() {
  for (auto const& entry : m_option_definitions) {
    m_option_groups[entry.second.group()].insert(entry.first);
  }
}

// ---- Help, specification and metadata ----

void OptionProcessor::format_options(std::ostream& out) const {
  for (auto const& group : m_option_group_names) {
    format_option_group(out, group);
  }
}

void OptionProcessor::format_option_group(std::ostream& out, std::string const& group) const {
  auto where = m_option_groups.find(group);
  TAMSEL_INTERNAL_CHECK(where != m_option_groups.end());
  // Measured over all groups, so that the descriptions line up from one group to the next.
  std::size_t const width = get_maximum_option_length();
  bool heading_written = false;
  for (auto const& name : where->second) {
    if ((*this)[name].is_hidden()) {
      continue;
    }
    // The heading waits for the first visible option, so a group of hidden ones prints no name,
    // only the closing blank line.
    if (!heading_written) {
      out << group << ":\n";
      heading_written = true;
    }
    out << " ";
    format_option_and_description(out, name, width);
  }
  out << "\n";
}

void OptionProcessor::format_option_and_description(std::ostream& out, std::string const& name,
                                                    std::size_t width) const {
  OptionDefinition const& definition = (*this)[name];
  // Right-aligns the name against the colon. The caller's space, the field of width + 1 and the
  // two characters of ": " add up to width + 4, the column handed to wrap below: 14 for a width of
  // 10.
  out << std::setw(int(width + 1)) << std::right << format_option_and_arguments(name) << ": ";
  std::string text = definition.description();
  if (definition.has_default_value()) {
    text += "  Defaults to \"" + genfile::string_utils::join(definition.default_values(), ", ") + "\".";
  }
  out << genfile::string_utils::wrap(text, 120, uint32_t(width + 4), width + 4) << "\n";
}

std::string OptionProcessor::format_option_and_arguments(std::string const& name) const {
  OptionDefinition const& definition = (*this)[name];
  std::string result = name;
  if (definition.takes_values_until_next_option()) {
    result += " <a> <b>...";
  } else {
    for (uint32_t k = 0; k < definition.number_of_values_per_use(); ++k) {
      result += " <";
      // Placeholders run from a to z and then start again at a.
      result += char('a' + (k % 26));
      result += ">";
    }
  }
  return result;
}

std::size_t OptionProcessor::get_maximum_option_length() const {
  std::size_t result = 0;
  for (auto const& entry : m_option_definitions) {
    // Hidden options are left out, so that a long name nobody sees does not widen the column.
    if (!entry.second.is_hidden()) {
      result = std::max(result, format_option_and_arguments(entry.first).size());
    }
  }
  return result;
}

std::size_t OptionProcessor::get_maximum_option_length(std::string const& group) const {
  auto where = m_option_groups.find(group);
  TAMSEL_INTERNAL_CHECK(where != m_option_groups.end());
  std::size_t result = 0;
  for (auto const& name : where->second) {
    if (!(*this)[name].is_hidden()) {
      result = std::max(result, format_option_and_arguments(name).size());
    }
  }
  return result;
}

std::string OptionProcessor::format_spec() const {
  std::string result = "{\n";
  for (auto i = m_option_definitions.begin(); i != m_option_definitions.end(); ++i) {
    // The separator goes before each entry but the first, as an entry ends at its brace without a
    // newline. Hidden options are listed too, and no options at all give a pair of braces on two
    // lines.
    if (i != m_option_definitions.begin()) {
      result += ",\n";
    }
    result += i->second.format_spec(2);
  }
  if (!m_option_definitions.empty()) {
    result += "\n";
  }
  return result + "}\n";
}

// Bit 1 of the mask asks for supplied values and bit 2 for defaults, so 3 gives both. An option
// that was supplied is not listed with its default under mask 2, and one with neither values nor a
// default is left out.
kelso::Metadata OptionProcessor::get_values_as_map(int mask) const {
  kelso::Metadata result;
  for (auto const& entry : m_option_definitions) {
    auto values = m_option_values.find(entry.first);
    if (values != m_option_values.end()) {
      if (mask & 1) {
        result[entry.first] = std::make_pair(values->second, std::string("user-supplied"));
      }
    } else if (entry.second.has_default_value() && (mask & 2)) {
      result[entry.first] = std::make_pair(entry.second.default_values(), std::string("default"));
    }
  }
  return result;
}

std::ostream& operator<<(std::ostream& out, OptionProcessor const& processor) {
  processor.format_options(out);
  return out;
}
}  // namespace appcontext
