// The program's message channel: one object holding several named output
// streams ("screen", "log") that passes every value written to it on to each of
// them, in name order, so the log file repeats what the screen shows.
#ifndef APPCONTEXT_OSTREAMTEE_HPP
#define APPCONTEXT_OSTREAMTEE_HPP

#include <iosfwd>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace appcontext {
class OstreamTee {
public:
  typedef std::unique_ptr<std::ostream> StreamPtr;

  // An empty tee: writes are accepted and go nowhere.
  OstreamTee();
  // Destroys the owned streams in the order they were added (which flushes
  // and closes them); borrowed streams are left alone. Never throws: a
  // failure while closing a stream is reported on std::cerr.
  ~OstreamTee();

  OstreamTee(OstreamTee const&) = delete;
  OstreamTee& operator=(OstreamTee const&) = delete;

  // Registers a stream that stays owned by the caller, who keeps it alive
  // while the tee is written to. A name already present is rebound.
  void add_stream(std::string const& name, std::ostream& stream);
  // Registers a stream and takes ownership of it; `stream` is left empty.
  // A name already present is rebound; the stream previously owned under
  // it stays alive (and silent) until the tee is destroyed.
  void add_stream(std::string const& name, StreamPtr stream);

  // The stream registered under `name`, which must be registered (an
  // unregistered name is an internal error that stops the program).
  std::ostream& operator[](std::string const& name);

  // Flushes every stream, then returns the names (in name order) of the
  // streams that are in a failed state, for example a log file on a full
  // disk. Returns an empty list when every stream is good.
  std::vector<std::string> flush_and_find_failed_streams();

  // Applies `f` to every stream in name order (used by the write operators).
  template <typename F>
  void for_each_stream(F f) {
    for (auto& entry : m_streams) {
      f(*entry.second);
    }
  }

private:
  std::map<std::string, std::ostream*> m_streams;
  std::vector<StreamPtr> m_owned_streams;
};

// Writes `value` to each stream of the tee in name order with that stream's
// own formatting, and returns the tee so that writes chain.
template <typename T>
OstreamTee& operator<<(OstreamTee& tee, T const& value) {
  tee.for_each_stream([&value](std::ostream& stream) { stream << value; });
  return tee;
}

// Writes the elements in order with one blank between neighbours (each
// blank and each element reaching every stream before the next one).
template <typename T>
OstreamTee& operator<<(OstreamTee& tee, std::vector<T> const& values) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) {
      tee << " ";
    }
    tee << values[i];
  }
  return tee;
}

// Manipulators (std::left, std::endl, ...) applied to every stream.
OstreamTee& operator<<(OstreamTee& tee, std::ios_base& (*manip)(std::ios_base&));
OstreamTee& operator<<(OstreamTee& tee, std::basic_ios<char>& (*manip)(std::basic_ios<char>&));
OstreamTee& operator<<(OstreamTee& tee, std::ostream& (*manip)(std::ostream&));
}  // namespace appcontext

#endif
