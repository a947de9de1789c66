// /dev/full opens like a file and fails every write with "No space left on
// device": the tests of failed writes in every library write to it.
#ifndef TEST_SUPPORT_FULL_DEVICE_HPP
#define TEST_SUPPORT_FULL_DEVICE_HPP

#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

namespace test_support {
char const* const full_device = "/dev/full";

// Makes `name` a symbolic link to /dev/full, so that a name that asks for
// compression (".gz") fails its writes too. Returns whether it could.
inline bool link_to_full_device(std::string const& name) {
  return ::symlink(full_device, name.c_str()) == 0;
}
}  // namespace test_support

// Skips the calling test where /dev/full cannot be written.
#define SKIP_WITHOUT_FULL_DEVICE()                                    \
  if (::access(test_support::full_device, W_OK) != 0) {               \
    GTEST_SKIP() << test_support::full_device << " is not available"; \
  }

#endif
