// Holds the owned output stream of a text sink.
#ifndef STATFILE_OSTREAM_AGGREGATOR_HPP
#define STATFILE_OSTREAM_AGGREGATOR_HPP

#include <memory>
#include <ostream>

namespace statfile {
class OstreamAggregator {
public:
  OstreamAggregator() {}
  OstreamAggregator(OstreamAggregator const&) = delete;
  OstreamAggregator& operator=(OstreamAggregator const&) = delete;
  virtual ~OstreamAggregator() {}

protected:
  // Takes ownership of stream, releasing any earlier one.
  void set_stream(std::unique_ptr<std::ostream> stream) { m_stream = std::move(stream); }
  // Requires a stream.
  std::ostream& stream() const { return *m_stream; }
  bool has_stream() const { return m_stream.get() != nullptr; }
  // Gives up ownership of the stream (to close it); nullptr when there is none.
  std::unique_ptr<std::ostream> release_stream() { return std::move(m_stream); }

private:
  std::unique_ptr<std::ostream> m_stream;
};
}  // namespace statfile

#endif
