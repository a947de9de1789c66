// Entry point of tamsel: processes the command line, reports the settings, runs
// the analysis into the results sink and turns every failure into a message on
// the standard error stream and the log, with exit status 255.
#include <csignal>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <sqlite3.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "appcontext/HaltProgramWithReturnCode.hpp"
#include "appcontext/OptionProcessingException.hpp"
#include "core/context.hpp"
#include "core/parameters.hpp"
#include "db/Error.hpp"
#include "genfile/Error.hpp"
#include "genfile/string_utils/string_utils.hpp"

namespace impl {
// What a user can do about a failure of the results database, by its kind;
// SQLite's own words and the failing function say what went wrong, not
// what to do.
std::string advise_on(db::Error const& error) {
  switch (error.primary_code()) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return "Another process holds the database: run again once it has finished, or name another file with -odb.";
    case SQLITE_READONLY:
    case SQLITE_PERM:
      return "The database cannot be written: check the permissions of the file given to -odb and of its folder, or "
             "name another file with -odb.";
    case SQLITE_FULL:
    case SQLITE_IOERR:
      return "The disk that holds the database is full or failing: free space, or name a file on another disk with "
             "-odb.";
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return "The file given to -odb is not a results database, or is damaged: name another file with -odb.";
    case SQLITE_CANTOPEN:
      return "The file given to -odb cannot be opened or created: check that it is not a folder and that its folder "
             "may be written to, or name another file with -odb.";
    default:
      return "The results database could not be used: name another file with -odb, or write the results to a text "
             "file with -o.";
  }
}

void write_hint(core::parameters& params, bool with_prompt) {
  params.errors << "Run \"" << (with_prompt ? "$ " : "") << params.application_name << " "
                << params.options().get_help_option_name() << "\" for usage information." << std::endl;
}

// Runs the analysis; returns the exit status of a completed run.
int run(core::parameters& params, int argc, char** argv) {
  params.process_options(argc, argv);
  params.print_header();
  params.print();
  {
    core::context context(params);
    context.send_results_to(params.get_results_sink());
    context.process();
    context.finalise_results();
  }
  // A stream that stopped accepting writes (a full disk under the log file)
  // means the record of the run is incomplete: that is not a success.
  std::vector<std::string> const failed = params.tee.flush_and_find_failed_streams();
  if (!failed.empty()) {
    for (auto const& name : failed) {
      std::string const message = (name == "log")
                                      ? "!! Error: could not write to the log file \"" +
                                            params.options().get_value("-log") + "\"; the log is incomplete."
                                      : "!! Error: could not write to the standard output; the output is incomplete.";
      params.errors << message << std::endl;
    }
    return 255;
  }
  return 0;
}
}  // namespace impl

int main(int argc, char** argv) {
  // A results stream into a closed pipe ("-o -" into head) must end as a
  // reported write error with status 255, not as a death by signal.
  std::signal(SIGPIPE, SIG_IGN);
#ifdef __GLIBC__
  // Storage of the size of the samples that a variant's fits take and give
  // back (the copies of the separation programme, say) is served again
  // from the heap, not mapped anew at every variant, each page of it a
  // fault: the allocator's own threshold rises so only once a block that
  // large has been given back, which storage kept from variant to variant
  // never is.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
  core::parameters params;
  try {
    return impl::run(params, argc, argv);
  } catch (appcontext::OptionProcessorMutuallyExclusiveOptionsSuppliedException const& e) {
    params.errors << "!! Error (" << e.what() << "):" << std::endl
                  << "Options \"" << e.excluding_option() << "\" and \"" << e.excluded_option()
                  << "\" cannot be supplied at the same time." << std::endl;
    impl::write_hint(params, true);
  } catch (appcontext::OptionProcessorImpliedOptionNotSuppliedException const& e) {
    params.errors << "!! Error (" << e.what() << "):" << std::endl
                  << "When using option \"" << e.option() << "\", option \"" << e.implied_option()
                  << "\" must also be supplied." << std::endl;
    // It may have been typed after an option that takes a list, and read as
    // one of its values.
    for (std::string const& sentence : params.options().explain_values_resembling({e.implied_option()})) {
      params.errors << sentence << "." << std::endl;
    }
    impl::write_hint(params, true);
  } catch (appcontext::OptionProcessingException const& e) {
    params.errors << "!! Error (" << e.what() << "): " << e.message() << "." << std::endl;
    impl::write_hint(params, false);
  } catch (appcontext::OptionProcessorHelpRequestedException const&) {
    params.print_header();
    params.tee << "\nUsage: " << params.application_name << " <options>\n"
               << "\nOPTIONS:\n"
               << params.options() << "\n";
    return 0;
  } catch (appcontext::OptionProcessorSpecRequestedException const&) {
    params.tee << params.options().format_spec();
    return 0;
  } catch (appcontext::HaltProgramWithReturnCode const& e) {
    return e.return_code();
  } catch (genfile::InputError const& e) {
    // Failures met after the run driver's own handlers (a results file that
    // could not be finished) still name the file and the reason.
    params.errors << "!! Error (" << e.what() << "): " << e.format_message() << std::endl;
    for (std::string const& line : genfile::string_utils::split(e.hint(), "\n")) {
      if (!line.empty()) {
        params.errors << "!! " << line << std::endl;
      }
    }
    impl::write_hint(params, true);
  } catch (db::Error const& e) {
    // The results database failed: locked too long, read-only, full.
    params.errors << "!! Error (" << e.what() << "): " << e.format_message() << std::endl
                  << "!! " << impl::advise_on(e) << std::endl;
    impl::write_hint(params, true);
  } catch (std::exception const& e) {
    params.errors << "!! Error (" << e.what() << "): " << std::endl;
    impl::write_hint(params, true);
  }
  return 255;
}
