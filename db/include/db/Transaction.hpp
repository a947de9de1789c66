// A write transaction on a database connection, opened by
// db::Connection::open_transaction().
#ifndef DB_TRANSACTION_HPP
#define DB_TRANSACTION_HPP

#include <memory>

namespace db {
// What the transaction wrote becomes part of the database only through
// commit(). Destroying it uncommitted (an error left the scope) rolls every
// change back, so a failure never leaves half of a transaction behind.
class Transaction {
public:
  typedef std::unique_ptr<Transaction> UniquePtr;

  Transaction() {}
  Transaction(Transaction const&) = delete;
  Transaction& operator=(Transaction const&) = delete;
  // Rolls back unless committed; never throws.
  virtual ~Transaction() {}

  // Makes the changes permanent. Throws db::StatementStepError when the
  // commit fails (the destructor then rolls back). Called once.
  virtual void commit() = 0;
};
}  // namespace db

#endif
