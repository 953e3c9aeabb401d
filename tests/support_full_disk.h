#pragma once
// A write that fails as on a full disk, for the tests of files that must
// stay as they were. Inline: test programs of several folders use it.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstddef>

// Runs `act` while no file may grow past `bytes` (writes beyond fail, as on
// a full disk), and gives back what it returns; the limit and the signal
// are put back afterwards.
template <class action>
auto with_full_disk(size_t bytes, action&& act) {
  rlimit limit{};
  EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  auto previous_signal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = limit;
  small.rlim_cur = bytes;
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto result = act();
  setrlimit(RLIMIT_FSIZE, &limit);
  std::signal(SIGXFSZ, previous_signal);
  return result;
}
