// Keeps the ordered column names of a table sink.
#ifndef STATFILE_COLUMN_NAMING_STAT_SINK_HPP
#define STATFILE_COLUMN_NAMING_STAT_SINK_HPP

#include <string>
#include <vector>

namespace statfile {
// Holds the column names in the order they were added, so an index in the list is a cell's
// position in the row. Other pure virtual methods of Sink are left to the derived class.
template <typename Sink>
class ColumnNamingStatSink : public Sink {
public:
  std::size_t number_of_columns() const override { return m_column_names.size(); }
  std::vector<std::string> const& column_names() const override { return m_column_names; }

protected:
  void add_column_impl(std::string const& name) override { m_column_names.push_back(name); }

private:
  std::vector<std::string> m_column_names;
};
}  // namespace statfile

#endif
