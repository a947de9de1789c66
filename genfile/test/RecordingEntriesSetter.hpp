// A per-sample setter for tests that records every call it receives as a
// short text, so that a test compares the whole calling sequence at once:
// "N=2" (samples), "K=2" (alleles), "i=0" (sample), "n=3" (entries),
// "o=4/2" (order type/value type), "." (missing), "I:1", "D:0.5", "S:x".
#ifndef GENFILE_TEST_RECORDINGENTRIESSETTER_HPP
#define GENFILE_TEST_RECORDINGENTRIESSETTER_HPP

#include <sstream>
#include <string>
#include <vector>
#include "genfile/vcf/PerSampleEntriesSetter.hpp"

namespace genfile {
namespace test {
struct RecordingEntriesSetter : public genfile::vcf::PerSampleEntriesSetter {
  void set_number_of_samples(std::size_t n) override { record("N=" + std::to_string(n)); }
  void set_number_of_alleles(std::size_t n) override { record("K=" + std::to_string(n)); }
  bool set_sample(std::size_t i) override {
    record("i=" + std::to_string(i));
    return true;
  }
  void set_number_of_entries(std::size_t n) override { record("n=" + std::to_string(n)); }
  void set_order_type(OrderType const order, ValueType const value) override {
    record("o=" + std::to_string(int(order)) + "/" + std::to_string(int(value)));
  }
  void operator()(genfile::MissingValue const) override { record("."); }
  void operator()(std::string& value) override { record("S:" + value); }
  void operator()(Integer const value) override { record("I:" + std::to_string(value)); }
  void operator()(double const value) override {
    std::ostringstream text;
    text << "D:" << value;
    record(text.str());
  }

  // The calls so far, separated by single spaces.
  std::string text() const {
    std::string result;
    for (std::string const& call : calls) {
      result += (result.empty() ? "" : " ") + call;
    }
    return result;
  }

  void record(std::string const& call) { calls.push_back(call); }
  std::vector<std::string> calls;
};
}  // namespace test
}  // namespace genfile

#endif
