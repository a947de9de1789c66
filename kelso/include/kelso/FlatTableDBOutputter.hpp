// The results sink behind "-odb": the results of one analysis go into an
// SQLite database file, one row per variant in a results table of the
// analysis's own, with a view that adds each row's variant and analysis.
#ifndef KELSO_FLAT_TABLE_DB_OUTPUTTER_HPP
#define KELSO_FLAT_TABLE_DB_OUTPUTTER_HPP

#include <cstdint>
#include <memory>
#include <string>

#include "db/SQLStatement.hpp"
#include "kelso/BufferedStorage.hpp"
#include "kelso/DBOutputter.hpp"
#include "kelso/Metadata.hpp"

namespace kelso {
// The results table (default name "Analysis" and the analysis id) has the
// columns analysis_id, variant_id and one per variable, in order of first
// appearance; a missing value is NULL. The view "<table>View" adds the
// variant's chromosome, position, rsid, alleleA and alleleB and the analysis
// name. Table and view are created with the first block of rows; each block
// is written in one transaction.
class FlatTableDBOutputter : public BufferedStorage {
public:
  typedef std::unique_ptr<FlatTableDBOutputter> UniquePtr;

  // Opens or creates the database and records the analysis as
  // "incomplete", with table_name as the name of its results table ("" for
  // the default). Throws genfile::BadArgumentError with the arguments
  // table_name="<name>" for a name that is not valid, before the database
  // is opened; see kelso::DBOutputter for the rest, a name that another
  // analysis or the shared schema has taken among them.
  FlatTableDBOutputter(std::string const& filename, std::string const& analysis_name,
                       std::string const& analysis_description, Metadata const& metadata,
                       std::string const& table_name = "");
  // Unless finalised or closed: close_incomplete(), with its note written
  // to the standard error stream. Never throws.
  ~FlatTableDBOutputter();

  // True for a non-empty name of letters A-Z and a-z, digits and underscores.
  static bool is_valid_table_name(std::string const& name);
  std::string const& get_table_name() const { return m_outputter.results_table(); }

  // Writes the remaining rows (creating the table and view even when there
  // are none), indexes the table by variant when bit value 1 of options is
  // set, and marks the analysis "successfully completed". Throws the
  // db::Error family. Once finalised, the outputter writes nothing more.
  void finalise(long options) override;

  // For a run that stops before finalise(): writes the rows still buffered,
  // leaving the analysis "incomplete", so that an interrupted run keeps
  // what it computed. A run that wrote no row at all leaves nothing behind:
  // its analysis is removed from the database (kelso::DBOutputter::discard),
  // so that neither its table name nor its analysis name stands in the way
  // of the run that follows. Returns a note when this fails, "" otherwise.
  // Never throws; the outputter writes nothing more.
  std::string close_incomplete() override;

  // The names under which the analysis is recorded.
  DBOutputter const& analysis() const { return m_outputter; }

private:
  DBOutputter m_outputter;
  db::SQLStatement::UniquePtr m_insert_data_statement;
  // Finalised or closed: nothing more is written.
  bool m_closed;

  void store_block() override;
  // Claims the results table (kelso::DBOutputter::claim_results_table),
  // creates it and its view, and returns the insert statement.
  db::SQLStatement::UniquePtr create_schema();
  void create_variables();
  void store_data_for_variant(db::SQLStatement& insert, std::size_t row, int64_t variant_id);
};
}  // namespace kelso

#endif
