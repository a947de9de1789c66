// What the settings record shows and hands on once the options are processed:
// the banner, the settings report and the results sink.
#include "core/parameters.hpp"

#include "appcontext/OptionProcessingException.hpp"
#include "genfile/Error.hpp"
#include "kelso/FlatFileOutputter.hpp"
#include "kelso/FlatTableDBOutputter.hpp"

namespace core {
namespace impl {
namespace {
// Identifies the build in the banner.
char const* const revision = "r1";

// The returned text goes straight into the " -method " line of the report, so the entry for
// METHOD_EXPECTED also carries the notice about renormalization. A value outside the listed ones
// gives an empty string rather than null, which would not be valid to write to a stream.
char const* method_name(Method method) {
  switch (method) {
    case METHOD_NONE:
      return "none";
    case METHOD_THRESHOLD:
      return "threshold";
    case METHOD_SCORE:
      return "score";
    case METHOD_EXPECTED:
      return "expected [Automatically turning on renormalization of genotype probabilities]";
    case METHOD_ML:
      return "ml";
    case METHOD_NEWML:
      return "newml";
    case METHOD_EM:
      return "em";
    default:
      return "";
  }
}
}  // namespace
}  // namespace impl

void parameters::print_header() {
  tee << "Welcome to TAMSEL v" << version << " (revision " << impl::revision << ")" << std::endl;
  tee << "Genome-wide association testing of genotype files against sample phenotypes." << std::endl;
  tee << std::endl;
}

void parameters::print() {
  tee << "==============" << std::endl << std::endl;
  tee << "Data Files : " << std::endl;
  tee << " -gen files : ";
  for (auto const& name : data) {
    tee << name << " ";
  }
  tee << std::endl;
  tee << " -sample files : ";
  for (auto const& name : sample_data) {
    tee << name << " ";
  }
  tee << std::endl << std::endl;
  tee << "Tests : " << std::endl;
  if (!frequentist.empty()) {
    tee << " -frequentist : " << frequentist << std::endl;
  }
  if (!bayesian.empty()) {
    tee << " -bayesian : " << bayesian << std::endl;
  }
  // The flag decides whether the line appears, not the value of mean_bf, so a mean of 0 is still
  // reported when the flag is set.
  if (use_mean_bf) {
    tee << " -mean_bf " << mean_bf << std::endl;
  }
  if (frequentist.empty() && bayesian.empty() && !use_mean_bf) {
    tee << " (no tests specified)\n";
  }
  // No line end is written here. The first covariate text below continues this line, which is why
  // each begins with a space: method "score" with columns 3 and 4 prints " -method score -cov 3 4
  // ". Without covariates, the "\n" at the end of the function closes the line.
  tee << " -method " << impl::method_name(method);
  if (!covariate_columns.empty()) {
    // The first entry is either a marker or a column number. -1, -2 and -3 stand for whole groups
    // of covariates, and entries after them are not printed. A positive first entry means that the
    // whole vector is a list of columns. Zero, or a negative number below -3, prints nothing.
    int const selector = covariate_columns.front();
    if (selector == -1) {
      tee << " -cov_all : conditioning on all covariates" << std::endl;
    } else if (selector == -2) {
      tee << " -cov_all_discrete : conditioning on all discrete covariates" << std::endl;
    } else if (selector == -3) {
      tee << " -cov_all_continuous : conditioning on all continuous covariates" << std::endl;
    } else if (selector > 0) {
      tee << " -cov ";
      for (int const column : covariate_columns) {
        tee << column << " ";
      }
      tee << std::endl;
    }
  }
  // Tested apart from the column numbers above, so with both filled the report has two " -cov "
  // entries, the second on a line of its own.
  if (!cov_names.empty()) {
    tee << " -cov ";
    for (auto const& name : cov_names) {
      tee << name << " ";
    }
    tee << std::endl;
  }
  tee << "\n";
}

// Makes the outputter that receives the results and passes its ownership to the caller. -o is
// tested first, so where both options are given -odb is not looked at.
kelso::Storage::UniquePtr parameters::get_results_sink() {
  if (m_options.check_if_option_was_supplied("-o")) {
    std::string const filename = m_options.get_value("-o");
    // Comes before the outputter is built, so that an exception from this check leaves no
    // outputter behind.
    check_no_clobber(filename);
    return kelso::Storage::UniquePtr(
        new kelso::FlatFileOutputter(filename, m_options.get_value("-analysis_name"), m_options.get_values_as_map(1)));
  } else if (m_options.check_if_option_was_supplied("-odb")) {
    std::string const filename = m_options.get_value("-odb");
    check_no_clobber(filename);
    // Checked before anything opens the database, so that a bad name leaves
    // the user's file untouched.
    bool const table_named = m_options.check_if_option_was_supplied("-table_name");
    std::string const table_name = table_named ? m_options.get_value("-table_name") : "";
    // The name is tested only where the option was given; a run without -table_name passes the
    // empty string on to the outputter untested.
    if (table_named && !kelso::FlatTableDBOutputter::is_valid_table_name(table_name)) {
      throw appcontext::OptionValueInvalidException(
          "-table_name", m_options.get_values("-table_name"),
          "Table name \"" + table_name +
              "\" may contain only the letters A-Z and a-z, the digits 0-9 and the underscore");
    }
    try {
      return kelso::Storage::UniquePtr(new kelso::FlatTableDBOutputter(filename, m_options.get_value("-analysis_name"),
                                                                       m_options.get_value("-analysis_description"),
                                                                       m_options.get_values_as_map(1), table_name));
    } catch (genfile::BadArgumentError& e) {
      // The database refuses a name that an earlier analysis holds; the
      // options that choose another are named here, where they are known.
      if (e.arguments().compare(0, 11, "table_name=") == 0) {
        // The 11 characters compared are the length of "table_name=", so arguments such as
        // table_name=scan1 match whatever name follows. The 14 in the next branch is likewise the
        // length of "analysis_name=".
        e.add_hint("Name another results table with -table_name, or write to another database with -odb.");
      } else if (e.arguments().compare(0, 14, "analysis_name=") == 0) {
        e.add_hint(
            "Give the analysis another name with -analysis_name (or another description with "
            "-analysis_description), or write to another database with -odb.");
      }
      // Rethrows the caught object itself. As it was caught by reference, a hint added above
      // travels with it, and an error that matched neither prefix goes on without one.
      throw;
    }
  }
  throw appcontext::OptionProcessingException("-o/-odb", "You must supply either -o or -odb.");
}
}  // namespace core
