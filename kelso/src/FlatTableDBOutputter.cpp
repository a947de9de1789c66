/*
 * Writes buffered per-variant values to one database table, a row per variant and a column per
 * variable, beside a view that joins in the variant's and the analysis's details. Each block goes
 * in under one transaction in store_block(); the first also claims the table name, creates table
 * and view, and prepares the insert statement that later blocks reuse. Once set, that statement
 * also shows that a first block was committed. A run ends through finalise() or through
 * close_incomplete(), which the destructor calls at the latest, and m_closed turns later calls of
 * either into no-ops.
 */
#include "kelso/FlatTableDBOutputter.hpp"

#include <iostream>

#include "db/quote_identifier.hpp"
#include "describe_error.hpp"
#include "genfile/Error.hpp"

namespace kelso {
namespace impl {
namespace {
// Longest waits, in seconds, for another process that holds the database.
double const block_max_wait_seconds = 1200;
double const index_max_wait_seconds = 600;

// table_name, once it is known to be empty (the default) or valid.
std::string const& checked_table_name(std::string const& table_name) {
  // The empty name is let through here because is_valid_table_name() refuses it. The constructor
  // calls this while building the arguments of m_outputter, so a bad name throws before
  // m_outputter is constructed.
  if (!table_name.empty() && !FlatTableDBOutputter::is_valid_table_name(table_name)) {
    throw genfile::BadArgumentError("kelso::FlatTableDBOutputter::FlatTableDBOutputter()",
                                    "table_name=\"" + table_name + "\"", "");
  }
  return table_name;
}
}  // namespace
}  // namespace impl

FlatTableDBOutputter::FlatTableDBOutputter(std::string const& filename, std::string const& analysis_name,
                                           std::string const& analysis_description, Metadata const& metadata,
                                           std::string const& table_name)
    : BufferedStorage("kelso::FlatTableDBOutputter"),
      m_outputter(filename, analysis_name, analysis_description, metadata, impl::checked_table_name(table_name)),
      m_closed(false) {}

FlatTableDBOutputter::~FlatTableDBOutputter() {
  // An exception that left a destructor would end the program, so the failure text is printed and
  // anything still thrown is swallowed.
  try {
    std::string const note = close_incomplete();
    if (!note.empty()) {
      std::cerr << note;
    }
  } catch (...) {
  }
}

std::string FlatTableDBOutputter::close_incomplete() {
  if (m_closed) {
    return "";
  }
  // Set before the attempt, so that a write that fails here is not tried again when the destructor
  // calls this method.
  m_closed = true;
  std::string note;
  try {
    if (number_of_buffered_variants() > 0) {
      store_and_erase_block();
    }
  } catch (std::exception const& e) {
    note = "!! Error: the results could not be written to \"" + m_outputter.get_filename() +
           "\": " + impl::describe_error(e) + "\n";
  }
  // The insert statement exists once the first rows are in.
  if (!m_insert_data_statement) {
    // Tried even when the write above failed, because then too no first block was committed. A
    // second failure is appended to the note, so one text can report both.
    try {
      m_outputter.discard();
    } catch (std::exception const& e) {
      note += "!! Error: the analysis \"" + m_outputter.analysis_name() +
              "\", which wrote no rows, could not be "
              "removed from \"" +
              m_outputter.get_filename() + "\" (it stays listed as incomplete): " + impl::describe_error(e) + "\n";
    }
  }
  return note;
}

bool FlatTableDBOutputter::is_valid_table_name(std::string const& name) {
  if (name.empty()) {
    return false;
  }
  // Compares character ranges, not the locale's classes, so accented letters fail. "run_2" passes,
  // "run-2" fails at the hyphen, and a leading digit is allowed.
  for (char const c : name) {
    bool const ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) {
      return false;
    }
  }
  return true;
}

// m_closed is set last: if a step throws, the object still counts as open and the destructor goes
// on to close_incomplete().
void FlatTableDBOutputter::finalise(long options) {
  if (m_closed) {
    return;
  }
  store_and_erase_block();
  db::Connection& connection = m_outputter.connection();
  // Tests the lowest bit alone: options 1 and 3 build the index, 2 does not. The index has its own
  // transaction after the rows are stored, so a failure or a long wait here does not undo them.
  if (options & 1) {
    db::Transaction::UniquePtr transaction = connection.open_transaction(impl::index_max_wait_seconds);
    connection.run_statement("CREATE INDEX IF NOT EXISTS " + db::quote_identifier(m_outputter.results_index()) +
                             " ON " + db::quote_identifier(m_outputter.results_table()) + "( variant_id )");
    transaction->commit();
  }
  m_outputter.finalise(options);
  m_closed = true;
}

void FlatTableDBOutputter::store_block() {
  db::Transaction::UniquePtr transaction = m_outputter.connection().open_transaction(impl::block_max_wait_seconds);
  // The table made here exists only once the transaction commits.
  db::SQLStatement::UniquePtr created;
  // The new statement stays in a local until the commit succeeds. If a row throws, the member is
  // still null, so a later call creates the schema again and close_incomplete() knows that there
  // are no rows to keep. As the local is declared after the transaction, it is also destroyed
  // before it.
  if (!m_insert_data_statement) {
    created = create_schema();
    create_variables();
  }
  db::SQLStatement& insert = m_insert_data_statement ? *m_insert_data_statement : *created;
  for (std::size_t row = 0; row < number_of_buffered_variants(); ++row) {
    int64_t const variant_id = m_outputter.get_or_create_variant(get_buffered_variant(row));
    store_data_for_variant(insert, row, variant_id);
  }
  transaction->commit();
  if (created) {
    m_insert_data_statement = std::move(created);
  }
}

db::SQLStatement::UniquePtr FlatTableDBOutputter::create_schema() {
  try {
    // The name is claimed with the first block, not at construction, so another run can take it in
    // between. The error is caught by non-const reference so that the hint is added to the very
    // object that is rethrown.
    m_outputter.claim_results_table();
  } catch (genfile::BadArgumentError& e) {
    e.add_hint("The name \"" + m_outputter.results_table() +
               "\" was free when this run started, and was taken since (by "
               "another run into \"" +
               m_outputter.get_filename() +
               "\", most likely); this run wrote no rows. Run it again with another table name.");
    throw;
  }
  std::vector<std::string> const& variables = variable_names();
  std::string const table = db::quote_identifier(m_outputter.results_table());
  std::string table_sql = "CREATE TABLE IF NOT EXISTS " + table +
                          " ( analysis_id INT NOT NULL REFERENCES Entity( id ), variant_id INT NOT NULL REFERENCES "
                          "Variant( id )";
  std::string insert_sql = "INSERT INTO " + table + " ( analysis_id, variant_id";
  std::string parameters = "?1, ?2";
  for (std::size_t i = 0; i < variables.size(); ++i) {
    std::string const column = db::quote_identifier(variables[i]);
    table_sql += ", " + column + " NULL";
    insert_sql += ", " + column;
    // Parameters 1 and 2 are the two ids, so variable i gets number i + 3: two variables give "?1,
    // ?2, ?3, ?4". store_data_for_variant() binds with the same offset and the same variable
    // order.
    parameters += ", ?" + std::to_string(i + 3);
  }
  table_sql += " )";
  insert_sql += " ) VALUES ( " + parameters + " )";
  std::string const view_sql = "CREATE VIEW IF NOT EXISTS " + db::quote_identifier(m_outputter.results_view()) +
                               " AS SELECT V.chromosome, V.position, V.rsid, V.alleleA, V.alleleB, A.name AS "
                               "analysis, T.* FROM " +
                               table +
                               " T INNER JOIN Variant V ON V.id = T.variant_id INNER JOIN Entity A ON A.id = "
                               "T.analysis_id";

  db::Connection& connection = m_outputter.connection();
  // The table comes first because the insert statement prepared below names it.
  connection.run_statement(table_sql);
  connection.run_statement(view_sql);
  return connection.get_statement(insert_sql);
}

void FlatTableDBOutputter::create_variables() {
  int64_t const variable_class =
      m_outputter.get_or_create_entity("per-variant variable", "per-variant variable values");
  for (std::string const& variable : variable_names()) {
    m_outputter.get_or_create_entity(variable, variable, variable_class);
  }
}

void FlatTableDBOutputter::store_data_for_variant(db::SQLStatement& insert, std::size_t row, int64_t variant_id) {
  insert.bind(1, m_outputter.analysis_id()).bind(2, variant_id);
  std::size_t const number_of_variables = variable_names().size();
  // Binds every column for every row. The statement is reused, so a skipped column could carry
  // over the value of the row before.
  for (std::size_t column = 0; column < number_of_variables; ++column) {
    insert.bind(column + 3, get_value(row, column));
  }
  insert.step();
  // Makes the statement ready for the next row's bindings and step.
  insert.reset();
}
}  // namespace kelso
