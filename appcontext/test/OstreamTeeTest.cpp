/*
 * Exercises a tee that passes each inserted value on to a set of named streams, some borrowed by
 * reference and some owned through a StreamPtr. Two stream buffers stand in for devices: one
 * appends what it receives to a list shared between streams, so that order across them can be
 * compared, and the other accepts nothing. An owning stream ties either buffer to its lifetime and
 * raises a static flag when destroyed, which makes the tee's ownership visible. The time stamp
 * functions are checked at the end.
 */
#include "appcontext/OstreamTee.hpp"
#include "appcontext/get_current_time_as_string.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <iomanip>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

namespace {
// Records, across several streams, which stream received which characters in
// which order: consecutive writes to one stream are merged into one event.
typedef std::vector<std::pair<std::string, std::string>> Events;

// No put area is set, so characters arrive here at once instead of waiting for a flush, and the
// list shows the true order between streams. The list is held by reference and must outlive the
// buffer.
class RecordingBuf : public std::streambuf {
public:
  RecordingBuf(std::string const& name, Events& events) : m_name(name), m_events(events) {}

protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) {
      append(std::string(1, traits_type::to_char_type(c)));
    }
    // Returning eof would tell the stream that the write failed, so even an eof argument is mapped
    // to another value.
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(char const* s, std::streamsize n) override {
    append(std::string(s, std::size_t(n)));
    return n;
  }

private:
  void append(std::string const& text) {
    if (!m_events.empty() && m_events.back().first == m_name) {
      m_events.back().second += text;
    } else {
      m_events.push_back(std::make_pair(m_name, text));
    }
  }
  std::string m_name;
  Events& m_events;
};

// A device that refuses every write, as a file on a full disk does.
class FullDiskBuf : public std::streambuf {
protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(char const*, std::streamsize) override { return 0; }
};

// A stream that owns its buffer, so that the tee can own the pair.
class OwningStream : public std::ostream {
public:
  // The base is initialised before m_buf, so buf.get() is read while buf still owns the buffer.
  explicit OwningStream(std::unique_ptr<std::streambuf> buf) : std::ostream(buf.get()), m_buf(std::move(buf)) {}
  // The flag is shared by all instances and stays true once set, so a test that reads it must
  // reset it first.
  ~OwningStream() { destroyed = true; }
  static bool destroyed;

private:
  std::unique_ptr<std::streambuf> m_buf;
};
bool OwningStream::destroyed = false;
}  // namespace

TEST(OstreamTeeTest, tee_without_streams_accepts_everything) {
  appcontext::OstreamTee tee;
  tee << "text" << 5 << 2.5 << std::vector<int>{1, 2} << std::left << std::endl;
  EXPECT_TRUE(tee.flush_and_find_failed_streams().empty());
}

TEST(OstreamTeeTest, every_write_reaches_log_before_screen) {
  Events events;
  RecordingBuf screen_buf("screen", events);
  std::ostream screen(&screen_buf);
  appcontext::OstreamTee tee;
  tee.add_stream("screen", screen);
  tee.add_stream("log", appcontext::OstreamTee::StreamPtr(
                            new OwningStream(std::unique_ptr<std::streambuf>(new RecordingBuf("log", events)))));
  tee << "a" << 5 << std::endl;
  // The screen was added first, yet the log must come first. The flush of std::endl leaves no
  // event of its own, only the newline does.
  Events const expected = {{"log", "a"},    {"screen", "a"}, {"log", "5"},
                           {"screen", "5"}, {"log", "\n"},   {"screen", "\n"}};
  EXPECT_EQ(events, expected);
}

TEST(OstreamTeeTest, vectors_are_written_with_single_blanks_between_elements) {
  struct Case {
    std::vector<int> ints;
    std::string expected;
  };
  std::vector<Case> const cases = {{{1, 2, 3}, "1 2 3"}, {{7}, "7"}, {{}, ""}, {{-1, 0}, "-1 0"}};
  for (auto const& c : cases) {
    std::ostringstream a, b;
    appcontext::OstreamTee tee;
    tee.add_stream("a", a);
    tee.add_stream("b", b);
    tee << c.ints;
    EXPECT_EQ(a.str(), c.expected);
    EXPECT_EQ(b.str(), c.expected);
  }
  std::ostringstream out;
  appcontext::OstreamTee tee;
  tee.add_stream("screen", out);
  // Default formatting applies to each element: 1e-7 gets a two-digit exponent and 3 no decimal
  // point.
  tee << std::vector<double>{0.5, 1e-7, 3};
  EXPECT_EQ(out.str(), "0.5 1e-07 3");
}

TEST(OstreamTeeTest, manipulators_change_every_stream) {
  std::ostringstream a, b;
  appcontext::OstreamTee tee;
  tee.add_stream("a", a);
  tee.add_stream("b", b);
  tee << std::left;
  // Writing to the streams directly shows that their own flags changed. The width lasts for one
  // insertion, so "x" is padded to four characters and "|" is not.
  a << std::setw(4) << "x"
    << "|";
  b << std::setw(4) << "y"
    << "|";
  EXPECT_EQ(a.str(), "x   |");
  EXPECT_EQ(b.str(), "y   |");
  tee << std::right;
  tee["a"] << std::setw(3) << "z";
  EXPECT_EQ(a.str(), "x   |  z");
}

TEST(OstreamTeeTest, rebinding_an_owned_name_silences_but_keeps_the_owned_stream) {
  Events events;
  OwningStream::destroyed = false;
  {
    appcontext::OstreamTee tee;
    tee.add_stream("log", appcontext::OstreamTee::StreamPtr(
                              new OwningStream(std::unique_ptr<std::streambuf>(new RecordingBuf("owned", events)))));
    tee << "1";
    std::ostringstream borrowed;
    tee.add_stream("log", borrowed);
    tee << "2";
    EXPECT_EQ(borrowed.str(), "2");
    EXPECT_FALSE(OwningStream::destroyed);
  }
  EXPECT_TRUE(OwningStream::destroyed);
  Events const expected = {{"owned", "1"}};
  EXPECT_EQ(events, expected);
}

TEST(OstreamTeeTest, a_stream_that_stops_accepting_writes_is_reported) {
  std::ostringstream screen;
  appcontext::OstreamTee tee;
  tee.add_stream("screen", screen);
  tee.add_stream("log",
                 appcontext::OstreamTee::StreamPtr(new OwningStream(std::unique_ptr<std::streambuf>(new FullDiskBuf))));
  // Flushing alone does not fail here, because the buffer inherits a sync that succeeds; the log
  // turns bad only once a character is refused.
  EXPECT_TRUE(tee.flush_and_find_failed_streams().empty());
  tee << "a line" << std::endl;
  EXPECT_EQ(screen.str(), "a line\n");
  EXPECT_EQ(tee.flush_and_find_failed_streams(), std::vector<std::string>{"log"});
}

TEST(OstreamTeeTest, time_stamps_are_zero_padded_local_time) {
  std::tm local = {};
  local.tm_year = 2021 - 1900;
  local.tm_mon = 0;
  local.tm_mday = 5;
  local.tm_hour = 9;
  local.tm_min = 4;
  local.tm_sec = 3;
  // A negative value lets mktime work out whether daylight saving time applies, so the hour stays
  // 9 in the local zone.
  local.tm_isdst = -1;
  EXPECT_EQ(appcontext::format_time_as_string(std::mktime(&local)), "2021-01-05 09:04:03");

  std::string const now = appcontext::get_current_time_as_string();
  ASSERT_EQ(now.size(), 19u);
  for (std::size_t i = 0; i < now.size(); ++i) {
    // The current time is unknown, so only its shape is checked: '0' stands for any digit, and
    // positions 4, 7, 10, 13 and 16 hold the separators.
    char const expected = (i == 4 || i == 7) ? '-' : (i == 10) ? ' ' : (i == 13 || i == 16) ? ':' : '0';
    if (expected == '0') {
      EXPECT_TRUE(now[i] >= '0' && now[i] <= '9') << now;
    } else {
      EXPECT_EQ(now[i], expected) << now;
    }
  }
}
