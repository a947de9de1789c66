#include "settings/piece_names.hpp"

#include <set>

#include <boost/filesystem.hpp>

#include "db/SQLite3Connection.hpp"
#include "genfile/io/file_utils.hpp"
#include "genfile/string_utils/string_utils.hpp"
#include "kelso/FlatTableDBOutputter.hpp"

namespace core {
namespace impl {
namespace {
using genfile::string_utils::to_lower;

// A file name cut before its ending, which the results' format follows
// (".txt", ".csv.gz"): the text from the last "." of the name itself, and
// the one before it where that is ".gz".
std::pair<std::string, std::string> stem_and_ending(std::string const& file) {
  std::size_t const start = file.rfind('/') == std::string::npos ? 0 : file.rfind('/') + 1;
  std::size_t dot = file.rfind('.');
  if (dot == std::string::npos || dot <= start) {
    return {file, ""};
  }
  if (file.compare(dot, std::string::npos, ".gz") == 0) {
    std::size_t const before = file.rfind('.', dot - 1);
    if (before != std::string::npos && before > start) {
      dot = before;
    }
  }
  return {file.substr(0, dot), file.substr(dot)};
}

// The names that a database holds: those of its tables, views and indexes,
// and those that its analyses claim for their results (a view, and the
// table and index of that view's name), in lower case, as SQL compares
// them; and the names of its analyses as they are. None for a file that
// does not exist or holds no database.
struct DatabaseNames {
  std::set<std::string> objects;
  std::set<std::string> analyses;
};

DatabaseNames names_in(std::string const& file) {
  DatabaseNames names;
  try {
    db::SQLite3Connection connection(file, false);
    db::SQLStatement::UniquePtr objects = connection.get_statement("SELECT name FROM sqlite_master");
    while (objects->step()) {
      names.objects.insert(to_lower(objects->get_column<std::string>(0)));
    }
    bool analysed = false;
    for (std::string const& object : names.objects) {
      analysed = analysed || object == "analysisview";
    }
    if (!analysed) {
      return names;
    }
    db::SQLStatement::UniquePtr analyses = connection.get_statement("SELECT name, \"table\" FROM AnalysisView");
    while (analyses->step()) {
      names.analyses.insert(analyses->get_column<std::string>(0));
      std::string const view = to_lower(analyses->get_column<std::string>(1));
      names.objects.insert(view);
      if (genfile::string_utils::ends_with(view, "view")) {
        std::string const table = view.substr(0, view.size() - 4);
        names.objects.insert(table);
        names.objects.insert(table + "_index");
      }
    }
  } catch (std::exception const&) {
  }
  return names;
}

// Whether a results table of this name can be made where the database
// holds `names`: a valid name, not SQLite's own, whose table, view and
// index are nowhere in it. (The names of the schema that all analyses
// share have no "_" and digits at their end, which a piece's have.)
bool table_is_free(std::string const& table, DatabaseNames const& names) {
  if (!kelso::FlatTableDBOutputter::is_valid_table_name(table) || to_lower(table).compare(0, 7, "sqlite_") == 0) {
    return false;
  }
  for (std::string const& name : {table, table + "View", table + "_index"}) {
    if (names.objects.count(to_lower(name))) {
      return false;
    }
  }
  return true;
}

// `name` followed by "_" and the piece's number, or where `free` refuses
// that, then by "_2", "_3" ... up to "_1000", the first that `free` takes.
template <typename Free>
boost::optional<std::string> numbered(std::string const& name, std::size_t piece, Free const& free) {
  std::string const wanted = name + "_" + std::to_string(piece);
  for (int n = 1; n <= 1000; ++n) {
    std::string const candidate = n == 1 ? wanted : wanted + "_" + std::to_string(n);
    if (free(candidate)) {
      return candidate;
    }
  }
  return boost::none;
}
}  // namespace
}  // namespace impl

std::string file_word(std::string const& name) {
  bool const bare = !name.empty() && name[0] != '/' && name[0] != '.';
  return genfile::string_utils::shell_word(bare ? "./" + name : name);
}

std::string output_folder(appcontext::OptionProcessor const& options) {
  for (char const* option : {"-o", "-odb"}) {
    if (options.check_if_option_was_supplied(option) && options.get_value(option) != "-") {
      return boost::filesystem::path(options.get_value(option)).parent_path().string();
    }
  }
  return "";
}

std::string in_folder(std::string const& folder, std::string const& name) {
  return folder.empty() ? name : (boost::filesystem::path(folder) / name).string();
}

boost::optional<std::vector<PieceOutputs>> piece_outputs(std::size_t count, appcontext::OptionProcessor const& options,
                                                         std::string const& study) {
  auto const given = [&](char const* option) {
    return options.check_if_option_was_supplied(option) ? options.get_value(option) : std::string();
  };
  std::string const database = given("-odb");
  std::string const output = given("-o");
  std::pair<std::string, std::string> const results = output.empty() || output == "-"
                                                          ? std::make_pair(study + "_results", std::string(".txt"))
                                                          : impl::stem_and_ending(output);
  std::pair<std::string, std::string> const log =
      !given("-log").empty() ? impl::stem_and_ending(given("-log"))
      : database.empty()     ? std::make_pair(results.first, std::string(".log"))
                             : std::make_pair(impl::stem_and_ending(database).first, std::string(".log"));
  impl::DatabaseNames const names = database.empty() ? impl::DatabaseNames() : impl::names_in(database);
  std::vector<PieceOutputs> pieces;
  for (std::size_t k = 1; k <= count; ++k) {
    PieceOutputs piece;
    std::string const short_name = "piece_" + std::to_string(k);
    // A log named as the results are is chosen with them, so that the two
    // keep one name.
    bool const together = database.empty() && log.first == results.first;
    if (database.empty()) {
      std::vector<std::string> endings{results.second};
      if (together) {
        endings.push_back(log.second);
      }
      boost::optional<std::string> const stem =
          genfile::free_file_stem(results.first + "_" + std::to_string(k), short_name, endings);
      if (!stem) {
        return boost::none;
      }
      piece.results = *stem + results.second;
      if (together) {
        piece.log = *stem + log.second;
      }
    }
    if (!together) {
      boost::optional<std::string> const stem =
          genfile::free_file_stem(log.first + "_" + std::to_string(k), short_name, {log.second});
      if (!stem) {
        return boost::none;
      }
      piece.log = *stem + log.second;
    }
    if (!database.empty() && options.check_if_option_was_supplied("-table_name")) {
      boost::optional<std::string> const table =
          impl::numbered(options.get_value("-table_name"), k,
                         [&](std::string const& name) { return impl::table_is_free(name, names); });
      if (!table) {
        return boost::none;
      }
      piece.table = *table;
    }
    if (!database.empty() && options.check_if_option_was_supplied("-analysis_name")) {
      boost::optional<std::string> const analysis =
          impl::numbered(options.get_value("-analysis_name"), k,
                         [&](std::string const& name) { return names.analyses.count(name) == 0; });
      if (!analysis) {
        return boost::none;
      }
      piece.analysis = *analysis;
    }
    pieces.push_back(piece);
  }
  return pieces;
}

boost::optional<std::string> joined_results(appcontext::OptionProcessor const& options, std::string const& study) {
  if (options.check_if_option_was_supplied("-o")) {
    std::string const output = options.get_value("-o");
    return output == "-" ? std::string() : output;
  }
  boost::optional<std::string> const stem = genfile::free_file_stem(study + "_results", "joined_results", {".txt"});
  return stem ? *stem + ".txt" : stem;
}
}  // namespace core
