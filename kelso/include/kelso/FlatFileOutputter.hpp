// The results sink behind "-o": a delimited text table with one row per
// variant, preceded by comment lines describing the analysis and its options
// and followed, on a completed run, by a "Completed successfully" line.
#ifndef KELSO_FLAT_FILE_OUTPUTTER_HPP
#define KELSO_FLAT_FILE_OUTPUTTER_HPP

#include <memory>
#include <string>

#include "kelso/BufferedStorage.hpp"
#include "kelso/Metadata.hpp"
#include "statfile/BuiltInTypeStatSink.hpp"

namespace kelso {
// The delimiter and compression follow the file name (".csv" comma, ".tsv"
// tab, otherwise blank; ".gz" compresses; "-" is the standard output).
// Leading columns: alternate_ids, rsid, chromosome, position, alleleA,
// alleleB; then the variables in order of first appearance.
class FlatFileOutputter : public BufferedStorage {
public:
  typedef std::unique_ptr<FlatFileOutputter> UniquePtr;

  // Opens the output now, so that an unusable name fails before any
  // analysis runs: a regular file is written under a temporary name in its
  // folder ("<filename>.tmp-" and six characters, the name cut short where
  // the whole is too long for the file system) and replaces filename only
  // when the outputter is finalised, so an existing file keeps its contents
  // until the run completes. The description and the table follow with the
  // first block of rows. Throws genfile::ResourceNotOpenedError naming the
  // file and the reason when it cannot be opened.
  FlatFileOutputter(std::string const& filename, std::string const& analysis_name, Metadata const& metadata);

  // Unless finalised: close_incomplete(), with its note written to the
  // standard error stream. Never throws.
  ~FlatFileOutputter();

  // Writes the remaining rows and the line "# Completed successfully at
  // <time>", then closes the file, which replaces any earlier one. The
  // options are ignored. Throws genfile::InputError naming the file when
  // writing fails (the earlier file then stays). Once finalised, the
  // outputter writes nothing more.
  void finalise(long options) override;

  // Before any variant was stored (a run stopped at its start), removes the
  // temporary file. Otherwise writes the rows still buffered and closes the
  // temporary file without a completion line, leaving it under its own name
  // beside filename, and returns a note that names it (none when the output
  // was written directly: "-", a device, a file rewritten in place).
  // Either way an existing file keeps its contents. A failure to write is
  // returned as the note.
  std::string close_incomplete() override;

  std::string const& get_filename() const { return m_filename; }

private:
  std::string const m_filename;
  std::string const m_analysis_name;
  Metadata const m_metadata;
  statfile::BuiltInTypeStatSink::UniquePtr m_sink;

  void store_block() override;
  // The analysis description: name, start time (now) and options.
  std::string format_metadata() const;
};
}  // namespace kelso

#endif
