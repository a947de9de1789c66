/*
 * Records one analysis in an SQLite file that several runs share. The constructor creates the
 * schema, prepares the statements, registers the analysis with its metadata and checks the results
 * table's name, all in one transaction. Analyses, classes, options and relationships are all rows
 * of Entity, found by name and description together through a cache in memory. Later calls claim
 * the table, look up or add variants and, in finalise(), mark the analysis completed. Those steps
 * rely on m_analysis_id, m_is_a and m_used_by, which store_metadata() sets, and on prepared
 * statements that are reset after use.
 */
#include "kelso/DBOutputter.hpp"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "appcontext/get_current_time_as_string.hpp"
#include "appcontext/program_version.hpp"
#include "db/Error.hpp"
#include "genfile/Error.hpp"

namespace kelso {
namespace impl {
namespace {
// Longest wait, in seconds, for another process that holds the database.
double const max_wait_seconds = 1200;

// The shared schema, created where missing.
char const* const schema_statements[] = {
    "CREATE TABLE IF NOT EXISTS Variant ( id INTEGER PRIMARY KEY, rsid TEXT, chromosome TEXT, position INTEGER, "
    "alleleA TEXT, alleleB TEXT )",
    "CREATE INDEX IF NOT EXISTS Variant_position_index ON Variant( chromosome, position )",
    "CREATE TABLE IF NOT EXISTS VariantIdentifier ( variant_id INTEGER NOT NULL, identifier TEXT, FOREIGN KEY( "
    "variant_id ) REFERENCES Variant( id ) ) ",
    "CREATE INDEX IF NOT EXISTS VariantIdentifierIdentifierIndex ON VariantIdentifier( identifier )",
    "CREATE TABLE IF NOT EXISTS Entity ( id INTEGER PRIMARY KEY, name TEXT, description TEXT, UNIQUE( name, "
    "description ) )",
    "CREATE TABLE IF NOT EXISTS EntityData ( entity_id INTEGER NOT NULL, variable_id INTEGER NOT NULL, value TEXT, "
    "FOREIGN KEY (entity_id) REFERENCES Entity( id ), FOREIGN KEY (variable_id) REFERENCES Entity( id ) )",
    "CREATE TABLE IF NOT EXISTS EntityRelationship ( entity1_id INTEGER NOT NULL, relationship_id INTEGER NOT NULL, "
    "entity2_id INTEGER NOT NULL, FOREIGN KEY( entity1_id ) REFERENCES Entity( id ), FOREIGN KEY( relationship_id ) "
    "REFERENCES Entity( id ), FOREIGN KEY( entity2_id ) REFERENCES Entity( id ), UNIQUE( entity1_id, "
    "relationship_id, entity2_id ) )",
    "CREATE INDEX IF NOT EXISTS EntityDataIndex ON EntityData( entity_id, variable_id )",
    "CREATE VIEW IF NOT EXISTS EntityDataView AS SELECT ED.entity_id, E.name, ED.variable_id, V.name AS variable, "
    "ED.value FROM EntityData ED INNER JOIN Entity E ON E.id = ED.entity_id INNER JOIN Entity V ON V.id = "
    "ED.variable_id",
    "CREATE VIEW IF NOT EXISTS EntityRelationshipView AS SELECT ER.entity1_id AS entity1_id, E1.name AS entity1, "
    "ER.relationship_id, R.name AS relationship, ER.entity2_id AS entity2_id, E2.name AS entity2 FROM "
    "EntityRelationship ER INNER JOIN Entity E1   ON E1.id = ER.entity1_id INNER JOIN Entity R   ON R.id = "
    "ER.relationship_id INNER JOIN Entity E2   ON E2.id = ER.entity2_id",
    "CREATE VIEW IF NOT EXISTS AnalysisView AS SELECT entity1_id AS id, A.name AS name, Tbl.value AS \"table\", "
    "Tool.value AS tool, A.description AS description FROM EntityRelationshipView ER INNER JOIN Entity A ON A.id = "
    "ER.entity1_id LEFT OUTER JOIN EntityDataView Tool ON Tool.entity_id = A.id AND Tool.variable == 'tool' LEFT "
    "OUTER JOIN EntityDataView Tbl ON Tbl.entity_id = ER.entity1_id AND Tbl.variable == 'table' WHERE "
    "ER.relationship == 'is_a' AND ER.entity2 == 'analysis'",
    "CREATE VIEW IF NOT EXISTS VariantView AS SELECT          V.id AS id, V.rsid AS rsid, V.chromosome AS "
    "chromosome, V.position AS position, V.alleleA AS alleleA, V.alleleB AS alleleB, GROUP_CONCAT( VI.identifier ) "
    "AS alternate_identifier FROM Variant V LEFT OUTER JOIN VariantIdentifier VI   ON VI.variant_id = V.id GROUP BY "
    "V.id",
    "CREATE TABLE IF NOT EXISTS AnalysisStatus ( analysis_id INTEGER NOT NULL REFERENCES Entity( id ), started TEXT "
    "NOT NULL, completed TEXT, status TEXT NOT NULL )",
    "CREATE VIEW IF NOT EXISTS AnalysisStatusView AS SELECT analysis_id, E.name AS analysis, started, completed, "
    "status FROM AnalysisStatus A INNER JOIN Entity E ON E.id == A.analysis_id",
};

// The names of the shared schema's tables, views and indexes, those made
// when an analysis is finalised included. No results table may take them.
char const* const shared_schema_names[] = {
    "Variant",
    "Variant_position_index",
    "VariantIdentifier",
    "VariantIdentifierIdentifierIndex",
    "Entity",
    "EntityData",
    "EntityRelationship",
    "EntityDataIndex",
    "EntityDataView",
    "EntityRelationshipView",
    "AnalysisView",
    "VariantView",
    "AnalysisStatus",
    "AnalysisStatusView",
    "Variant_rsid_index",
    "VariantIdentifierVariantIndex",
};

// The entity whose data name an analysis's results (the view of its table).
char const* const table_variable_name = "table";
// Entities are matched by name and description together, and check_results_table_is_free() finds
// the claims of other runs through this pair. A change to either text would hide the claims
// already recorded in existing files.
char const* const table_variable_description = "Table holding results of an analysis";

// These placeholders are not added to VariantIdentifier. A new variant still keeps one as the rsid
// of its own row.
bool is_no_identifier(std::string const& identifier) {
  return identifier == "---" || identifier == ".";
}

// The options that name and describe an analysis; the metadata lists them
// when the user gave them.
char const* const analysis_name_option = "-analysis_name";
char const* const analysis_description_option = "-analysis_description";

// The second member of a metadata entry says where the values came from. An option that is absent
// counts as not given, just like one marked "default".
bool given_by_user(Metadata const& metadata, std::string const& option) {
  Metadata::const_iterator const where = metadata.find(option);
  return where != metadata.end() && where->second.second != "default";
}

// SQL compares names without regard to the case of ASCII letters.
std::string folded(std::string text) {
  // Bytes outside A to Z stay as they are, which matches SQLite's built-in lower() and its
  // comparison of object names. A locale-aware conversion could make this code and the database
  // disagree about a clash.
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') {
      c = char(c - 'A' + 'a');
    }
  }
  return text;
}

bool file_exists(std::string const& filename) {
  // lstat() looks at the link itself, so a symbolic link whose target is missing counts as
  // existing and the constructor will not remove it on failure.
  struct stat status;
  return ::lstat(filename.c_str(), &status) == 0;
}

// Removes filename where it is an empty file, as opening a new database
// leaves it until its first transaction commits.
void remove_if_empty(std::string const& filename) {
  struct stat status;
  // The size test protects committed data, and the regular-file test together with lstat() leaves
  // symbolic links and devices alone.
  if (::lstat(filename.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size == 0) {
    ::unlink(filename.c_str());
  }
}

// The names of the objects that a results table brings.
std::vector<std::string> results_objects(std::string const& table) {
  // The order matters: check_results_table_is_free() uses the same index for these names and for
  // its descriptions of table, view and index.
  return {table, table + "View", table + "_index"};
}
}  // namespace
}  // namespace impl

// Opening the connection may create the file, so the existence test has to run first. Members are
// initialised in order of declaration, whatever the order of this list, so the class must declare
// m_file_existed ahead of m_connection.
DBOutputter::DBOutputter(std::string const& filename, std::string const& analysis_name,
                         std::string const& analysis_description, Metadata const& metadata,
                         std::string const& results_table)
    : m_filename(filename),
      m_file_existed(impl::file_exists(filename)),
      m_connection(db::Connection::create(filename)),
      m_analysis_name(analysis_name),
      m_analysis_description(analysis_description),
      m_metadata(metadata),
      m_analysis_id(0),
      m_is_a(0),
      m_used_by(0) {
  // The file is shared by the analyses of several runs, so it keeps its
  // rollback journal (the default, or the write-ahead log its owner chose):
  // a run that dies in the middle of a write leaves a journal from which
  // the next reader restores the last committed state. Syncing at the
  // critical moments only costs little and still survives a crash.
  try {
    // SQLite refuses to change this setting inside a transaction, so it comes before
    // open_transaction().
    m_connection->run_statement("PRAGMA synchronous = NORMAL");
    db::Transaction::UniquePtr transaction = m_connection->open_transaction(impl::max_wait_seconds);
    // The schema comes first because SQLite resolves table names when a statement is prepared, and
    // store_metadata() then runs on the prepared statements.
    create_schema();
    construct_statements();
    // This sets m_analysis_id, from which the default table name is built: analysis 7 gets
    // "Analysis7", with "Analysis7View" and "Analysis7_index" beside it.
    store_metadata();
    // Checked now, so that a name already in use stops the run before it
    // reads its data; claimed with the first rows (claim_results_table).
    m_results_table = results_table.empty() ? "Analysis" + std::to_string(m_analysis_id) : results_table;
    check_results_table_is_free();
    transaction->commit();
  } catch (...) {
    // The transaction was rolled back: a file that opening the database
    // made is as empty as it was made.
    if (!m_file_existed) {
      // Unwinding has already destroyed the transaction here. A file that was present before this
      // run is left in place even when it is empty.
      impl::remove_if_empty(m_filename);
    }
    throw;
  }
}

DBOutputter::~DBOutputter() {}

void DBOutputter::create_schema() {
  // An object that already exists is kept as it is, so a changed definition in schema_statements
  // reaches new files but not those made earlier. The names also have to be listed in
  // shared_schema_names.
  for (char const* sql : impl::schema_statements) {
    m_connection->run_statement(sql);
  }
}

void DBOutputter::construct_statements() {
  // These statements are kept for the life of the object and shared by several methods. SQLite
  // does not accept new bindings on a statement that has been stepped and not reset, so each user
  // resets it once its results have been read.
  m_insert_entity_statement = m_connection->get_statement("INSERT INTO Entity ( name, description ) VALUES ( ?1, ?2 )");
  m_find_entity_data_statement =
      m_connection->get_statement("SELECT * FROM EntityData WHERE entity_id == ?1 AND variable_id == ?2");
  m_find_entity_statement =
      m_connection->get_statement("SELECT id FROM Entity E WHERE name == ?1 AND description == ?2");
  m_insert_entity_data_statement = m_connection->get_statement(
      "INSERT OR REPLACE INTO EntityData ( entity_id, variable_id, value ) VALUES ( ?1, ?2, ?3 )");
  // The UNIQUE constraint on the three ids makes a repeated relationship replace its own row, so
  // callers need no lookup first.
  m_insert_entity_relationship_statement = m_connection->get_statement(
      "INSERT OR REPLACE INTO EntityRelationship( entity1_id, relationship_id, entity2_id ) VALUES( ?1, ?2, ?3 )");
  // A variant is identified by chromosome, position and both alleles in order; the rsid plays no
  // part. A/G and G/A at one position are therefore two variants.
  m_find_variant_statement = m_connection->get_statement(
      "SELECT id, rsid FROM Variant WHERE chromosome == ?1 AND position == ?2 AND alleleA = ?3 AND alleleB = ?4");
  m_insert_variant_statement = m_connection->get_statement(
      "INSERT INTO Variant ( rsid, chromosome, position, alleleA, alleleB ) VALUES( ?1, ?2, ?3, ?4, ?5 )");
  m_find_variant_identifier_statement =
      m_connection->get_statement("SELECT * FROM VariantIdentifier WHERE variant_id == ?1 AND identifier == ?2");
  m_insert_variant_identifier_statement =
      m_connection->get_statement("INSERT INTO VariantIdentifier( variant_id, identifier ) VALUES ( ?1, ?2 )");
}

void DBOutputter::store_metadata() {
  load_entities();
  // The entities made before the analysis go through the internal function: get_or_create_entity()
  // would link them with m_used_by and m_analysis_id, which have no valid ids yet. These two also
  // have no class, since the is_a relationship is itself being created here.
  m_is_a = get_or_create_entity_internal("is_a", "is_a relationship", boost::none);
  m_used_by = get_or_create_entity_internal("used_by", "used_by relationship", boost::none);
  int64_t const analysis_class = get_or_create_entity_internal("analysis", "class of analyses", boost::none);
  // Must precede the insertion below, because it may change m_analysis_name or
  // m_analysis_description.
  make_analysis_name_unique();
  try {
    // Created outright instead of looked up: finding an existing entity would mix this run's data
    // with those of an earlier analysis. The UNIQUE constraint on name and description turns such
    // a duplicate into an error.
    m_analysis_id = create_entity_internal(m_analysis_name, m_analysis_description, analysis_class);
  } catch (db::StatementStepError const& e) {
    // Only the uniqueness of (name, description) makes this a duplicate;
    // a locked, read-only or failing file is reported as what it is.
    if (e.code() != SQLITE_CONSTRAINT_UNIQUE) {
      throw;
    }
    throw genfile::BadArgumentError("kelso::DBOutputter::store_metadata()", "analysis_name=\"" + m_analysis_name + "\"",
                                    "An analysis with name \"" + m_analysis_name + "\" and description \"" +
                                        m_analysis_description + "\" already exists");
  }
  start_analysis();

  int64_t const tool = get_or_create_entity("tool", "Executable, pipeline, or script used to generate these results.");
  get_or_create_entity_data(m_analysis_id, tool,
                            genfile::VariantEntry(std::string("tamsel v") + appcontext::program_version));
  int64_t const argument_class =
      get_or_create_entity_internal("command-line argument", "Value supplied to a script or executable", boost::none);
  for (Metadata::const_iterator i = m_metadata.begin(); i != m_metadata.end(); ++i) {
    // The option's entity is shared by all analyses that use it; the value belongs to this
    // analysis and is stored separately in EntityData.
    int64_t const option = get_or_create_entity(i->first, "command-line argument", argument_class);
    std::string value;
    std::vector<std::string> const& values = i->second.first;
    // Several values are joined by commas and followed by their source: "a" and "b" with source
    // "user" become "a,b (user)". An option without values becomes " (user)".
    for (std::size_t j = 0; j < values.size(); ++j) {
      value += (j > 0 ? "," : "") + values[j];
    }
    value += " (" + i->second.second + ")";
    get_or_create_entity_data(m_analysis_id, option, genfile::VariantEntry(value));
  }
}

void DBOutputter::make_analysis_name_unique() {
  // Runs started in the same second get the same default name and
  // description (both carry the start time): the first keeps them, the
  // others add a number to the one that the user did not choose. Names
  // the user chose for both are the user's to change.
  bool const name_chosen = impl::given_by_user(m_metadata, impl::analysis_name_option);
  bool const description_chosen = impl::given_by_user(m_metadata, impl::analysis_description_option);
  // With both chosen, a duplicate is left for the insertion in store_metadata() to report.
  if (name_chosen && description_chosen) {
    return;
  }
  // A reference to the member, so the numbering below changes what store_metadata() inserts. When
  // neither was chosen, the name is the one that changes.
  std::string& ours = name_chosen ? m_analysis_description : m_analysis_name;
  std::string const stem = ours;
  // Numbers are added to the original stem so that they do not pile up: if "run" and "run (2)" are
  // taken, the result is "run (3)", not "run (2) (3)".
  for (int k = 2; entity_exists(m_analysis_name, m_analysis_description); ++k) {
    ours = stem + " (" + std::to_string(k) + ")";
  }
}

bool DBOutputter::entity_exists(std::string const& name, std::string const& description) {
  if (m_entity_cache.count(std::make_pair(name, description)) > 0) {
    return true;
  }
  m_find_entity_statement->bind(1, name).bind(2, description);
  bool const found = m_find_entity_statement->step();
  // Reset before returning, because get_or_create_entity_internal() binds the same statement.
  m_find_entity_statement->reset();
  return found;
}

void DBOutputter::claim_results_table() {
  // Checked again although the constructor did so: its transaction has ended, and another run may
  // have taken one of the names since. The check must also come before this analysis's table is
  // made, as it would refuse that table too.
  std::vector<int64_t> const given_up = check_results_table_is_free();
  int64_t const table_variable = get_or_create_entity(impl::table_variable_name, impl::table_variable_description);
  if (!given_up.empty()) {
    // Claims without a table, of runs that stopped before their first
    // rows: the name is this analysis's now, and only it lists the table.
    db::SQLStatement::UniquePtr remove =
        m_connection->get_statement("DELETE FROM EntityData WHERE entity_id == ?1 AND variable_id == ?2");
    for (int64_t const analysis : given_up) {
      remove->bind(1, analysis).bind(2, table_variable);
      remove->step();
      remove->reset();
    }
  }
  // The analysis's "table" names the view, which is what a reader looks at.
  get_or_create_entity_data(m_analysis_id, table_variable, genfile::VariantEntry(results_view()));
}

// Tests the table, view and index names in three steps: against reserved and shared names, against
// the claims of other analyses, and against the objects present in the file. The first clash
// throws. Otherwise it returns the ids of analyses whose claims overlap but have no objects behind
// them, for claim_results_table() to take over.
std::vector<int64_t> DBOutputter::check_results_table_is_free() {
  std::string const& table = m_results_table;
  std::vector<std::string> const ours = impl::results_objects(table);
  char const* const kinds[] = {"the table", "its view", "its index"};
  // Throws whenever it is called, so the code after a call to it does not run. The index k selects
  // both the description and the name for the message.
  auto const refuse = [&](std::size_t k, std::string const& owner) {
    throw genfile::BadArgumentError("kelso::DBOutputter::claim_results_table()", "table_name=\"" + table + "\"",
                                    "The results table \"" + table + "\" cannot be made in \"" + m_filename +
                                        "\": " + kinds[k] + " \"" + ours[k] + "\" belongs to " + owner);
  };
  for (std::size_t k = 0; k < ours.size(); ++k) {
    std::string const name = impl::folded(ours[k]);
    if (name.compare(0, 7, "sqlite_") == 0) {
      refuse(k, "SQLite itself (names beginning \"sqlite_\" are reserved)");
    }
    // All three names are tested because a harmless table name can bring a clashing view:
    // "Analysis" is not in the list, but its view "AnalysisView" is.
    for (char const* shared : impl::shared_schema_names) {
      if (impl::folded(shared) == name) {
        refuse(k, "the schema that all analyses share");
      }
    }
  }
  // The objects in the file that bear one of three names, in any case.
  db::SQLStatement::UniquePtr objects = m_connection->get_statement(
      "SELECT type, name FROM sqlite_master WHERE lower( name ) IN ( lower( ?1 ), lower( ?2 ), lower( ?3 ) )");
  // An analysis records the view of its results table when it writes its
  // first rows, with the table and the view; its index comes last. Its
  // claim holds all three names while any of them exists, so that no other
  // run takes the name of an index still to be made.
  std::vector<int64_t> given_up;
  // This analysis is excluded by id, so its own claim does not count against it.
  db::SQLStatement::UniquePtr claims = m_connection->get_statement(
      "SELECT A.id, A.name, ED.value FROM EntityData ED INNER JOIN Entity A ON A.id == ED.entity_id INNER JOIN "
      "Entity V ON V.id == ED.variable_id WHERE V.name == ?1 AND V.description == ?2 AND A.id != ?3");
  claims->bind(1, impl::table_variable_name).bind(2, impl::table_variable_description).bind(3, m_analysis_id);
  while (claims->step()) {
    if (claims->is_null(2)) {
      continue;
    }
    std::string const view = claims->get_column<std::string>(2);
    // A claim normally names a view, from which the table and index names are derived:
    // "Analysis7View" gives "Analysis7", "Analysis7View" and "Analysis7_index". A value without
    // that ending stands for itself alone. The length test keeps a bare "View" from yielding an
    // empty table name.
    bool const is_view = view.size() > 4 && impl::folded(view.substr(view.size() - 4)) == "view";
    std::vector<std::string> const theirs =
        is_view ? impl::results_objects(view.substr(0, view.size() - 4)) : std::vector<std::string>{view};
    for (std::size_t k = 0; k < ours.size(); ++k) {
      // Each of our names is compared with all of theirs, not just with the one of the same kind:
      // a table called "fooView" clashes with the view of a table "foo".
      bool const shared = std::any_of(theirs.begin(), theirs.end(), [&](std::string const& other) {
        return impl::folded(other) == impl::folded(ours[k]);
      });
      if (!shared) {
        continue;
      }
      // The query has three parameters. A claim with a single name repeats it in all of them,
      // which does not change what IN matches.
      objects->bind(1, theirs[0]).bind(2, theirs.size() > 1 ? theirs[1] : theirs[0]);
      objects->bind(3, theirs.size() > 2 ? theirs[2] : theirs[0]);
      bool const made = objects->step();
      objects->reset();
      if (!made) {
        // One overlapping name is enough to give the claim up, and leaving the loop here keeps the
        // analysis from being listed twice.
        given_up.push_back(claims->get_column<int64_t>(0));
        break;
      }
      refuse(k, "analysis " + std::to_string(claims->get_column<int64_t>(0)) + " (\"" +
                    claims->get_column<std::string>(1) + "\")");
    }
  }
  // What is left is an object that bears one of our names without a live claim, for example a
  // table the user made by hand.
  objects->bind(1, ours[0]).bind(2, ours[1]).bind(3, ours[2]);
  if (objects->step()) {
    std::string const found = impl::folded(objects->get_column<std::string>(1));
    std::size_t k = 0;
    // Finds which of our names the object bears. The bound stops at the last entry, so k stays a
    // valid index.
    while (k + 1 < ours.size() && impl::folded(ours[k]) != found) {
      ++k;
    }
    refuse(k, "no analysis: it is a " + objects->get_column<std::string>(0) + " that was made otherwise");
  }
  objects->reset();
  return given_up;
}

// Removes the analysis's status, data, relationships and entity in one transaction, so a failure
// part-way leaves them all in place. Variants and results tables are not touched. The cache and
// m_analysis_id still refer to the deleted analysis afterwards, so nothing more should be stored
// through this object.
void DBOutputter::discard() {
  db::Transaction::UniquePtr transaction = m_connection->open_transaction(impl::max_wait_seconds);
  char const* const statements[] = {
      "DELETE FROM AnalysisStatus WHERE analysis_id == ?1",
      "DELETE FROM EntityData WHERE entity_id == ?1",
      // Its class, and the entities it made (which stay for other analyses).
      "DELETE FROM EntityRelationship WHERE entity1_id == ?1 OR entity2_id == ?1",
      "DELETE FROM Entity WHERE id == ?1",
  };
  // The order of the list matters: rows that refer to the analysis go before its Entity row, as
  // the foreign keys require where they are enforced.
  for (char const* sql : statements) {
    db::SQLStatement::UniquePtr statement = m_connection->get_statement(sql);
    statement->bind(1, m_analysis_id);
    statement->step();
  }
  transaction->commit();
}

void DBOutputter::load_entities() {
  // Reads the whole table once, so that later lookups of known entities need no query.
  db::SQLStatement::UniquePtr statement = m_connection->get_statement("SELECT id, name, description FROM Entity");
  while (statement->step()) {
    m_entity_cache.insert(
        std::make_pair(std::make_pair(statement->get_column<std::string>(1), statement->get_column<std::string>(2)),
                       statement->get_column<int64_t>(0)));
  }
}

// The row is committed with the rest of the constructor's work, so a run that dies later still
// shows as "incomplete", with completed left NULL.
void DBOutputter::start_analysis() {
  db::SQLStatement::UniquePtr statement =
      m_connection->get_statement("INSERT INTO AnalysisStatus( analysis_id, started, status ) VALUES( ?, ?, ? )");
  statement->bind(1, m_analysis_id).bind(2, appcontext::get_current_time_as_string()).bind(3, "incomplete");
  statement->step();
}

void DBOutputter::end_analysis() {
  db::SQLStatement::UniquePtr statement =
      m_connection->get_statement("UPDATE AnalysisStatus SET completed = ?, status = ? WHERE analysis_id == ?");
  statement->bind(1, appcontext::get_current_time_as_string()).bind(2, "successfully completed").bind(3, m_analysis_id);
  statement->step();
}

int64_t DBOutputter::create_entity_internal(std::string const& name, std::string const& description,
                                            boost::optional<int64_t> class_id) {
  m_insert_entity_statement->bind(1, name).bind(2, description);
  m_insert_entity_statement->step();
  // Read before create_entity_relationship() runs, since its insertion would change the last row
  // id.
  int64_t const id = m_connection->get_last_insert_row_id();
  m_entity_cache.insert(std::make_pair(std::make_pair(name, description), id));
  m_insert_entity_statement->reset();
  if (class_id) {
    create_entity_relationship(id, m_is_a, *class_id);
  }
  return id;
}

// Looks in the cache, then in the table, and inserts as a last resort. class_id takes effect on
// insertion alone: an entity that already exists keeps the relationships it has. When created is
// given, it tells the caller which case applied.
int64_t DBOutputter::get_or_create_entity_internal(std::string const& name, std::string const& description,
                                                   boost::optional<int64_t> class_id, bool* created) {
  if (created) {
    *created = false;
  }
  EntityCache::const_iterator const where = m_entity_cache.find(std::make_pair(name, description));
  if (where != m_entity_cache.end()) {
    return where->second;
  }
  // Another run may have added the entity since load_entities() filled the cache, so a miss there
  // does not prove that it is absent.
  m_find_entity_statement->bind(1, name).bind(2, description);
  int64_t id;
  if (m_find_entity_statement->step()) {
    id = m_find_entity_statement->get_column<int64_t>(0);
    m_find_entity_statement->reset();
  } else {
    m_find_entity_statement->reset();
    id = create_entity_internal(name, description, class_id);
    if (created) {
      *created = true;
    }
  }
  return id;
}

int64_t DBOutputter::get_or_create_entity(std::string const& name, std::string const& description,
                                          boost::optional<int64_t> class_id) {
  bool created = false;
  int64_t const id = get_or_create_entity_internal(name, description, class_id, &created);
  // The link marks the analysis that introduced the entity. Later analyses that find it already
  // there add none, so used_by does not list all users of an entity.
  if (created) {
    create_entity_relationship(id, m_used_by, m_analysis_id);
  }
  return id;
}

void DBOutputter::create_entity_relationship(int64_t entity1_id, int64_t relationship_id, int64_t entity2_id) {
  m_insert_entity_relationship_statement->bind(1, entity1_id).bind(2, relationship_id).bind(3, entity2_id);
  m_insert_entity_relationship_statement->step();
  m_insert_entity_relationship_statement->reset();
}

void DBOutputter::get_or_create_entity_data(int64_t entity_id, int64_t variable_id,
                                            genfile::VariantEntry const& value) {
  m_find_entity_data_statement->bind(1, entity_id).bind(2, variable_id);
  bool const exists = m_find_entity_data_statement->step();
  m_find_entity_data_statement->reset();
  // EntityData has no unique constraint, so this lookup is what prevents a second value for the
  // same pair. A value already stored is kept, even when the new one differs.
  if (!exists) {
    m_insert_entity_data_statement->bind(1, entity_id).bind(2, variable_id).bind(3, value);
    m_insert_entity_data_statement->step();
    m_insert_entity_data_statement->reset();
  }
}

// Returns the id of the matching Variant row, adding the row if there is none. The rsid of an
// existing row is not overwritten: if "rs1" is stored and the same variant arrives as "rs2", the
// row keeps "rs1" and "rs2" goes to VariantIdentifier.
int64_t DBOutputter::get_or_create_variant(genfile::SNPIdentifyingData2 const& snp) {
  std::string const chromosome(snp.get_position().chromosome);
  m_find_variant_statement->bind(1, chromosome)
      .bind(2, snp.get_position().position)
      .bind(3, snp.get_first_allele())
      .bind(4, snp.get_second_allele());
  std::string const rsid(snp.get_rsid().begin(), snp.get_rsid().end());
  int64_t id;
  std::string stored_rsid;
  if (m_find_variant_statement->step()) {
    id = m_find_variant_statement->get_column<int64_t>(0);
    stored_rsid = m_find_variant_statement->get_column<std::string>(1);
    m_find_variant_statement->reset();
    if (rsid != stored_rsid && !impl::is_no_identifier(rsid)) {
      add_variant_identifier(id, rsid);
    }
  } else {
    m_find_variant_statement->reset();
    m_insert_variant_statement->bind(1, rsid)
        .bind(2, chromosome)
        .bind(3, snp.get_position().position)
        .bind(4, snp.get_first_allele())
        .bind(5, snp.get_second_allele());
    m_insert_variant_statement->step();
    id = m_connection->get_last_insert_row_id();
    m_insert_variant_statement->reset();
    stored_rsid = rsid;
  }
  // Alternatives are compared with the rsid in the Variant row, which may differ from the one in
  // snp, so that the row's own name is not repeated in VariantIdentifier.
  snp.get_alternative_identifiers([this, id, &stored_rsid](genfile::string_utils::slice identifier) {
    add_alternative_variant_identifier(id, identifier, stored_rsid);
  });
  return id;
}

void DBOutputter::add_alternative_variant_identifier(int64_t variant_id, genfile::string_utils::slice const& identifier,
                                                     std::string const& rsid) {
  std::string const text(identifier.begin(), identifier.end());
  if (text != rsid && !impl::is_no_identifier(text)) {
    add_variant_identifier(variant_id, text);
  }
}

void DBOutputter::add_variant_identifier(int64_t variant_id, std::string const& identifier) {
  // The table has no unique constraint, and the same variant can come back in later runs with the
  // same identifiers, so the lookup keeps one row per pair.
  m_find_variant_identifier_statement->bind(1, variant_id).bind(2, identifier);
  bool const exists = m_find_variant_identifier_statement->step();
  m_find_variant_identifier_statement->reset();
  if (!exists) {
    m_insert_variant_identifier_statement->bind(1, variant_id).bind(2, identifier);
    m_insert_variant_identifier_statement->step();
    m_insert_variant_identifier_statement->reset();
  }
}

// Bit 1 of options asks for the indexes; with 0 just the status is updated. The indexes are
// committed in a transaction of their own, which ends before the next one opens.
void DBOutputter::finalise(long options) {
  if (options & 1) {
    db::Transaction::UniquePtr transaction = m_connection->open_transaction(impl::max_wait_seconds);
    // Names of indexes made here also belong in shared_schema_names, so that a results table
    // cannot take them before they exist.
    m_connection->run_statement("CREATE INDEX IF NOT EXISTS Variant_rsid_index ON Variant( rsid )");
    m_connection->run_statement(
        "CREATE INDEX IF NOT EXISTS VariantIdentifierVariantIndex ON VariantIdentifier( variant_id )");
    transaction->commit();
  }
  db::Transaction::UniquePtr transaction = m_connection->open_transaction(impl::max_wait_seconds);
  // Comes last, so that a failure while building the indexes leaves the analysis marked
  // "incomplete".
  end_analysis();
  transaction->commit();
}
}  // namespace kelso
