// Typed table sinks: a sink has a fixed list of named columns and receives
// values of a small set of built-in types cell by cell, row by row, with
// optional comment lines and a descriptive header.
#ifndef STATFILE_STAT_SINK_HPP
#define STATFILE_STAT_SINK_HPP

#include <cassert>
#include <cstdint>
#include <string>
#include <vector>

namespace statfile {
// The value of the terminal writer level: writes nothing.
struct empty {};

// Marker that closes a row: sink << statfile::end_row().
struct EndRow {};
inline EndRow end_row() {
  return EndRow();
}

// One virtual write_value per type; a concrete sink overrides every one.
template <typename... Types>
class TypeWriterBase;

template <>
class TypeWriterBase<> {
public:
  virtual ~TypeWriterBase() {}
  virtual void write_value(empty const&) {}
};

template <typename T, typename... Rest>
class TypeWriterBase<T, Rest...> : public TypeWriterBase<Rest...> {
public:
  using TypeWriterBase<Rest...>::write_value;
  virtual void write_value(T const& value) = 0;
};

// The calling protocol: add every column before the first value; write
// exactly one value per column, left to right, then end_row(); comments
// only between rows. Breaking it is a programming error (asserted).
template <typename... Types>
class StatSink : public TypeWriterBase<Types...> {
public:
  using TypeWriterBase<Types...>::write_value;

  StatSink() {}
  StatSink(StatSink const&) = delete;
  StatSink& operator=(StatSink const&) = delete;
  virtual ~StatSink() {}

  // Adds a column. Requires that no row is written and no row is open.
  void add_column(std::string const& name) {
    assert(m_number_of_rows_written == 0 && m_current_column == 0);
    add_column_impl(name);
  }
  // Adds the columns in order, as add_column() does for each.
  void add_columns(std::vector<std::string> const& names) { add_columns_impl(names); }

  // Writes value into the next cell of the current row. Requires a cell to
  // be left in the row. Throws what the sink's write_value throws (an error
  // naming the output when writing fails); the cell is then not advanced.
  template <typename T>
  StatSink& operator<<(T const& value) {
    // A failed sink reports its failure from write_value instead.
    assert(!*this || m_current_column < number_of_columns());
    write_value(value);
    m_values_written = true;
    if (*this) {
      ++m_current_column;
    }
    return *this;
  }

  // Closes the current row, which must hold one value per column.
  StatSink& operator<<(EndRow const&) {
    assert(!*this || m_current_column == number_of_columns());
    if (*this) {
      end_row();
      move_to_next_row_impl();
      ++m_number_of_rows_written;
      m_current_column = 0;
    }
    return *this;
  }

  // Records a description of the table; the sink decides where it goes.
  virtual void write_metadata(std::string const&) {}
  // Writes a comment line; only between rows.
  virtual void write_comment(std::string const& comment) = 0;
  // True while the sink can take more values.
  virtual explicit operator bool() const = 0;
  virtual std::size_t number_of_columns() const = 0;
  virtual std::vector<std::string> const& column_names() const = 0;
  // Hands everything written so far to the output. Throws, as writing does,
  // when that fails.
  virtual void flush() {}
  // Finishes the output and reports a failure to do so by throwing; after
  // it nothing more may be written. The destructor closes without throwing.
  virtual void close() {}
  // Finishes the output as close() does, but where the output replaces a
  // file only when it is complete, keeps it apart under a name of its own
  // and leaves that file as it was: for an output that is not complete.
  // Returns the name of the file that holds the output ("" when there is
  // none to name).
  virtual std::string set_aside() {
    close();
    return "";
  }
  // Abandons the output instead of finishing it: an output that replaces a
  // file only when it is complete leaves that file as it was. Never throws;
  // after it nothing more may be written.
  virtual void discard() {}

  std::size_t current_column() const { return m_current_column; }
  uint64_t number_of_rows_written() const { return m_number_of_rows_written; }

protected:
  bool values_written() const { return m_values_written; }

  virtual void add_column_impl(std::string const& name) = 0;
  virtual void add_columns_impl(std::vector<std::string> const& names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
      add_column(names[i]);
    }
  }
  virtual void end_row() {}
  virtual void move_to_next_row_impl() {}

private:
  bool m_values_written = false;
  std::size_t m_current_column = 0;
  uint64_t m_number_of_rows_written = 0;
};
}  // namespace statfile

#endif
