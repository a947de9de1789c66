// The names that advice writes into the commands it gives: file names that
// every command reads as files, the folder where the run's results go, and
// for the pieces of a study run one by one, names of their own that are
// free where they will be written.
#ifndef CORE_SETTINGS_PIECE_NAMES_HPP
#define CORE_SETTINGS_PIECE_NAMES_HPP

#include <string>
#include <vector>

#include <boost/optional.hpp>

#include "appcontext/OptionProcessor.hpp"

namespace core {
// `name` as one shell word that a command reads as the name of a file: a
// relative name gets "./" before it (unless it begins with "."), so that a
// name that begins with a dash is no option, and one of the form
// name=value no assignment of awk.
std::string file_word(std::string const& name);

// The folder the run writes its results to: that of -o (but of -o -, the
// standard output) or of -odb; "" (the current folder) without either.
std::string output_folder(appcontext::OptionProcessor const& options);

// `name` in `folder` ("" the current folder).
std::string in_folder(std::string const& folder, std::string const& name);

// What one piece writes, beside the run's other options: its -o (empty
// with -odb), its -log, and with -odb its -table_name and -analysis_name
// where the run names them (else empty).
struct PieceOutputs {
  std::string results;
  std::string log;
  std::string table;
  std::string analysis;
};

// Outputs for `count` pieces of the run, each named after the run's own
// with "_1", "_2" ... for the piece (then "_2", "_3" ... where that is
// taken): results after -o (in the current folder after `study` without
// one, or with -o -), logs after -log (or after the results, or after
// -odb, with ".log"); with -odb, the pieces' tables after -table_name and
// their analyses after -analysis_name. Each file name is one that no file
// has (falling back to "piece_1" ... in the folder where a name would be
// too long), and each table and analysis name one that the database holds
// nowhere, without regard to case for tables as SQL compares them. None
// where no such names can be found. Never throws.
boost::optional<std::vector<PieceOutputs>> piece_outputs(std::size_t count, appcontext::OptionProcessor const& options,
                                                         std::string const& study);

// The file the pieces' results are joined into: the run's -o, or a name
// no file has after `study` without one; "" for -o - (the standard
// output). None where no such name can be found.
boost::optional<std::string> joined_results(appcontext::OptionProcessor const& options, std::string const& study);
}  // namespace core

#endif
