/*
 * Keeps output streams under names and hands one stream manipulator to them through
 * for_each_stream. Names map to raw pointers in m_streams, while m_owned_streams keeps alive the
 * streams the tee must close itself. A stream added by reference is not owned, so it has to
 * outlive its use through the tee.
 */
#include "appcontext/OstreamTee.hpp"

#include <exception>
#include <iostream>
#include <utility>

#include "appcontext_internal_check.hpp"

namespace appcontext {
OstreamTee::OstreamTee() {}

OstreamTee::~OstreamTee() {
  for (auto& stream : m_owned_streams) {
    try {
      stream.reset();
    } catch (std::exception const& e) {
      std::cerr << "!! Error while closing an output stream: " << e.what() << "\n";
    } catch (...) {
      std::cerr << "!! Error while closing an output stream.\n";
    }
  }
  m_owned_streams.clear();
  m_streams.clear();
}

void OstreamTee::add_stream(std::string const& name, std::ostream& stream) {
  m_streams[name] = &stream;
}

void OstreamTee::add_stream(std::string const& name, StreamPtr stream) {
  TAMSEL_INTERNAL_CHECK(stream.get() != nullptr);
  // The raw pointer is read before the move, which may leave the parameter empty. Reusing a name
  // redirects it, but the earlier owned stream stays open until destruction.
  m_streams[name] = stream.get();
  m_owned_streams.push_back(std::move(stream));
}

std::ostream& OstreamTee::operator[](std::string const& name) {
  auto where = m_streams.find(name);
  // Stops on an undeclared name, where m_streams[name] would insert a null pointer.
  TAMSEL_INTERNAL_CHECK(where != m_streams.end());
  return *where->second;
}

std::vector<std::string> OstreamTee::flush_and_find_failed_streams() {
  std::vector<std::string> result;
  for (auto& entry : m_streams) {
    // Flushing first brings out write errors still hidden by buffering. The error state is not
    // cleared, so a failed stream is reported again on the next call.
    entry.second->flush();
    if (!*entry.second) {
      result.push_back(entry.first);
    }
  }
  return result;
}

// Names such as std::hex or std::endl are overloads or templates, so each manipulator signature
// needs its own concrete parameter type.
OstreamTee& operator<<(OstreamTee& tee, std::ios_base& (*manip)(std::ios_base&)) {
  tee.for_each_stream([manip](std::ostream& stream) { manip(stream); });
  return tee;
}

OstreamTee& operator<<(OstreamTee& tee, std::basic_ios<char>& (*manip)(std::basic_ios<char>&)) {
  tee.for_each_stream([manip](std::ostream& stream) { manip(stream); });
  return tee;
}

OstreamTee& operator<<(OstreamTee& tee, std::ostream& (*manip)(std::ostream&)) {
  tee.for_each_stream([manip](std::ostream& stream) { manip(stream); });
  return tee;
}
}  // namespace appcontext
