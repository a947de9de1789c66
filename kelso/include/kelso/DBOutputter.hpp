// Everything in a results database but the results table of an analysis: the
// shared schema of variants, entities and analysis status, the record of this
// analysis with its tool and options, and the variants shared by all analyses.
// kelso::FlatTableDBOutputter holds one and adds the results table.
#ifndef KELSO_DB_OUTPUTTER_HPP
#define KELSO_DB_OUTPUTTER_HPP

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <boost/optional.hpp>

#include "db/Connection.hpp"
#include "genfile/values/SNPIdentifyingData2.hpp"
#include "genfile/values/VariantEntry.hpp"
#include "kelso/Metadata.hpp"

namespace kelso {
// Many analyses, from one run or from several runs at once, can share one
// database file: every write happens inside a transaction that waits while
// another process writes, and either commits whole or rolls back whole. An
// entity (a named thing: the analysis, an option, a results column) is the
// pair (name, description); analyses are entities of class "analysis".
class DBOutputter {
public:
  // Opens or creates the database, creates the shared schema where missing,
  // and records the analysis (status "incomplete", its tool and options) in
  // one transaction. The analysis's results table is named results_table,
  // or "Analysis" and the analysis id when that is empty; the table, its
  // view "<table>View" and its index "<table>_index" are made later by the
  // caller, after claim_results_table.
  //
  // metadata lists the options of the run, "-analysis_name" and
  // "-analysis_description" among them when the user gave them. Runs
  // started in the same second share the default name and description, as
  // both hold the start time: when an analysis of this name and description
  // exists already, the name (or, when the user chose the name, the
  // description) that the user did not choose gets " (2)", " (3)", ...
  // added, the first that is free.
  //
  // Throws genfile::BadArgumentError when an analysis with this name and
  // description, both chosen by the user, exists already, and when one of
  // the results table's three names (compared as SQL compares them, without
  // regard to case) is taken: by the results of another analysis, by the
  // shared schema, by SQLite (names beginning "sqlite_") or by any other
  // object in the file; the message names the file, the object and its
  // owner. Throws the db::Error family for every other failure (a file that
  // cannot be opened or written, a database locked by another process for
  // more than 20 minutes). After an error the database is unchanged, and a
  // file that the constructor created is removed while it holds nothing.
  DBOutputter(std::string const& filename, std::string const& analysis_name, std::string const& analysis_description,
              Metadata const& metadata, std::string const& results_table = "");
  // Releases the statements and the connection; writes nothing, so an
  // analysis that was not finalised stays "incomplete".
  ~DBOutputter();

  DBOutputter(DBOutputter const&) = delete;
  DBOutputter& operator=(DBOutputter const&) = delete;

  db::Connection& connection() { return *m_connection; }
  std::string const& get_filename() const { return m_filename; }
  int64_t analysis_id() const { return m_analysis_id; }
  // The analysis's name and description as recorded (see the constructor).
  std::string const& analysis_name() const { return m_analysis_name; }
  std::string const& analysis_description() const { return m_analysis_description; }
  // The name of the analysis's results table, and of its view and index.
  std::string const& results_table() const { return m_results_table; }
  std::string results_view() const { return m_results_table + "View"; }
  std::string results_index() const { return m_results_table + "_index"; }

  // The following write to the database and belong inside a transaction of
  // connection().

  // The id of the entity (name, description), created when missing; a new
  // entity is_a class_id (when given) and is used_by this analysis.
  int64_t get_or_create_entity(std::string const& name, std::string const& description,
                               boost::optional<int64_t> class_id = boost::none);
  // Records value as the variable_id of entity_id, unless a value is recorded
  // for them already.
  void get_or_create_entity_data(int64_t entity_id, int64_t variable_id, genfile::VariantEntry const& value);
  // The id of the variant with snp's chromosome, position and alleles,
  // created when missing; an rsid other than the stored one and snp's
  // further identifiers are recorded as its identifiers ("---" and "." never).
  int64_t get_or_create_variant(genfile::SNPIdentifyingData2 const& snp);

  // Belongs in the transaction that makes the results table and writes its
  // first rows: checks again, as the constructor did, that the table's
  // names are free, and records the view as the analysis's "table". A name
  // is held by the analysis that wrote rows under it (or made its empty
  // table), not by one that only chose it: two runs that start with the
  // same name both pass the constructor's check, and the second to write
  // is refused here. A name that an analysis of an earlier version of the
  // program recorded without ever making its table is taken over (that
  // record is removed). Throws as the constructor does.
  void claim_results_table();

  // Removes the analysis and everything recorded of it (its status, its
  // data, its relationships), in one transaction, for a run that stops
  // before it writes any result row: such a run leaves nothing behind that
  // would hold its name. The entities it made for all analyses (options,
  // columns) stay. Throws the db::Error family.
  void discard();

  // Creates the late indexes when bit value 1 of options is set, then marks
  // the analysis "successfully completed" with the time; each in its own
  // transaction. Only a run that ends normally calls this.
  void finalise(long options);

private:
  typedef std::map<std::pair<std::string, std::string>, int64_t> EntityCache;

  std::string const m_filename;
  // Whether a file had the name before the database was opened.
  bool const m_file_existed;
  db::Connection::UniquePtr m_connection;
  std::string m_analysis_name;
  std::string m_analysis_description;
  Metadata const m_metadata;
  db::SQLStatement::UniquePtr m_find_entity_statement;
  db::SQLStatement::UniquePtr m_find_entity_data_statement;
  db::SQLStatement::UniquePtr m_insert_entity_statement;
  db::SQLStatement::UniquePtr m_insert_entity_data_statement;
  db::SQLStatement::UniquePtr m_insert_entity_relationship_statement;
  db::SQLStatement::UniquePtr m_find_variant_statement;
  db::SQLStatement::UniquePtr m_insert_variant_statement;
  db::SQLStatement::UniquePtr m_find_variant_identifier_statement;
  db::SQLStatement::UniquePtr m_insert_variant_identifier_statement;
  int64_t m_analysis_id;
  std::string m_results_table;
  int64_t m_is_a;
  int64_t m_used_by;
  EntityCache m_entity_cache;

  void create_schema();
  void construct_statements();
  void store_metadata();
  // Adds the number to the default name or description (see the
  // constructor) while an entity of that name and description exists.
  void make_analysis_name_unique();
  bool entity_exists(std::string const& name, std::string const& description);
  // Throws when one of the results table's names is taken (see the
  // constructor); returns the analyses that recorded one of them as theirs
  // but made none of the three objects.
  std::vector<int64_t> check_results_table_is_free();
  void load_entities();
  void start_analysis();
  void end_analysis();
  int64_t create_entity_internal(std::string const& name, std::string const& description,
                                 boost::optional<int64_t> class_id);
  // As get_or_create_entity, without the used_by relationship; *created
  // (when given) tells whether the entity is new.
  int64_t get_or_create_entity_internal(std::string const& name, std::string const& description,
                                        boost::optional<int64_t> class_id, bool* created = nullptr);
  void create_entity_relationship(int64_t entity1_id, int64_t relationship_id, int64_t entity2_id);
  void add_alternative_variant_identifier(int64_t variant_id, genfile::string_utils::slice const& identifier,
                                          std::string const& rsid);
  void add_variant_identifier(int64_t variant_id, std::string const& identifier);
};
}  // namespace kelso

#endif
