// The results sink of a run: the run driver opens one row per analysed
// variant and hands every computed value to the sink by variable name; the
// sink turns the names into columns and writes the rows in blocks.
#ifndef KELSO_STORAGE_HPP
#define KELSO_STORAGE_HPP

#include <memory>
#include <string>

namespace genfile {
class SNPIdentifyingData2;
class VariantEntry;
}  // namespace genfile

namespace kelso {
// Calling protocol:
// 1. optionally add_variable() for columns known in advance;
// 2. for each variant in file order, create_new_variant(snp) and then any
//    number of store_per_variant_data(snp, name, value) with that snp;
// 3. finalise() once after the last variant;
// 4. destruction, which also happens on error paths without finalise(),
//    where close_incomplete() may come first.
// Columns are the registered variable names in order of first appearance;
// names may be added only until the first block of rows has been stored.
class Storage {
public:
  typedef std::unique_ptr<Storage> UniquePtr;

  Storage() {}
  Storage(Storage const&) = delete;
  Storage& operator=(Storage const&) = delete;
  // Writes any rows still buffered; never throws.
  virtual ~Storage() {}

  // Registers a column; a name already registered is ignored.
  // Throws genfile::BadArgumentError for a new name once the columns are fixed.
  virtual void add_variable(std::string const& name) = 0;

  // Opens a new row holding a copy of snp (also when it equals the
  // previous variant), first storing a full block of rows.
  // Throws the errors of the underlying output when that block is stored.
  virtual void create_new_variant(genfile::SNPIdentifyingData2 const& snp) = 0;

  // Stores value in column `variable` of the row of snp, replacing an
  // earlier value there. Opens a new row itself when snp is not the
  // variant of the last row. Registers an unknown variable while columns
  // may still be added; afterwards an unknown variable throws
  // genfile::BadArgumentError (the row opened by this call stays).
  virtual void store_per_variant_data(genfile::SNPIdentifyingData2 const& snp, std::string const& variable,
                                      genfile::VariantEntry const& value) = 0;

  // Stores the remaining rows and closes the output; the meaning of the
  // option bits is up to the implementation (1: create database indexes).
  virtual void finalise(long options) { (void)options; }

  // For a run that stops before finalise(): stores the rows still buffered,
  // without letting them pass for the results of a completed run, and
  // returns a note saying where they are, to go with the run's error ("" when
  // there is nothing to say); a run that stopped before its first row leaves
  // nothing behind. Never throws; the sink writes nothing more.
  virtual std::string close_incomplete() { return ""; }
};
}  // namespace kelso

#endif
