// The test programs' main. Run plainly it is GoogleTest's own main: the
// tests the filter selects, one after another in this process.
//
// With --alone every selected test runs by itself in a fresh copy of the
// program, one after another: the program forks before any test has run, so
// each copy starts from the state a newly started program has, and a test
// that leans on what an earlier one left behind fails as it would when the
// program is started for it alone. Starting a test program costs a fifth of
// a second of processor time (most of it loading and relocating a hundred
// shared libraries); a forked copy costs about a third of that, so CTest
// runs one entry per test suite with --alone in place of one program start
// per test.
//
//   test_x --alone [--alone_limit=SECONDS] [--gtest_filter=...]
// Each test gets SECONDS (default 300) before it is ended as failed. The
// exit status is 0 when every test passed (or skipped itself), 1 otherwise;
// the failed tests are listed at the end.
//
// A suite whose tests share what is costly to make (see run_together.h)
// runs its selected tests together in one copy.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "run_together.h"

namespace {

// GoogleTest's filter: patterns with '*' and '?', ':' between them, and
// after a '-' the patterns that leave a test out.
bool matches_pattern(const char* pattern, const char* end, const char* name) {
  if (pattern == end) return *name == 0;
  if (*pattern == '*') {
    for (const char* n = name;; ++n) {
      if (matches_pattern(pattern + 1, end, n)) return true;
      if (*n == 0) return false;
    }
  }
  if (*name == 0) return false;
  if (*pattern == '?' || *pattern == *name) return matches_pattern(pattern + 1, end, name + 1);
  return false;
}

bool matches_any(const std::string& patterns, const std::string& name) {
  size_t start = 0;
  while (start <= patterns.size()) {
    size_t stop = patterns.find(':', start);
    if (stop == std::string::npos) stop = patterns.size();
    if (stop > start && matches_pattern(patterns.data() + start, patterns.data() + stop, name.c_str())) return true;
    start = stop + 1;
  }
  return false;
}

bool filter_selects(const std::string& filter, const std::string& name) {
  const size_t minus = filter.find('-');
  const std::string positive = minus == std::string::npos ? filter : filter.substr(0, minus);
  const std::string negative = minus == std::string::npos ? std::string() : filter.substr(minus + 1);
  if (!matches_any(positive.empty() ? std::string("*") : positive, name)) return false;
  return !matches_any(negative, name);
}

std::vector<std::string>& together_suites() {
  static std::vector<std::string> suites;
  return suites;
}

// What one copy of the program runs: one test, or every selected test of a
// suite that runs together.
struct run_unit {
  std::string filter;
  size_t tests = 0;
};

// The tests the filter selects, in the order a plain run takes them, as
// the copies that run them.
std::vector<run_unit> selected_units() {
  const std::string filter = GTEST_FLAG_GET(filter);
  const bool disabled_too = GTEST_FLAG_GET(also_run_disabled_tests);
  std::vector<run_unit> units;
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
    const std::vector<std::string>& together = together_suites();
    const bool one_copy = std::find(together.begin(), together.end(), suite.name()) != together.end();
    run_unit suite_unit;
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const ::testing::TestInfo& info = *suite.GetTestInfo(t);
      const std::string name = std::string(info.test_suite_name()) + "." + info.name();
      const bool disabled = std::strncmp(info.test_suite_name(), "DISABLED_", 9) == 0 ||
                            std::strncmp(info.name(), "DISABLED_", 9) == 0;
      if (disabled && !disabled_too) continue;
      if (!filter_selects(filter, name)) continue;
      if (one_copy) {
        suite_unit.filter += (suite_unit.tests ? ":" : "") + name;
        ++suite_unit.tests;
      } else {
        units.push_back({name, 1});
      }
    }
    if (suite_unit.tests) units.push_back(suite_unit);
  }
  return units;
}

// Runs the tests `filter` names in a forked copy of the program; true when
// they passed.
bool run_alone(const std::string& filter, unsigned limit_seconds) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t child = fork();
  if (child < 0) {
    std::perror("fork");
    return false;
  }
  if (child == 0) {
    // The default action of the alarm ends the copy: a test that hangs
    // fails without holding up the ones after it.
    alarm(limit_seconds);
    GTEST_FLAG_SET(filter, filter);
    const int result = RUN_ALL_TESTS();
    std::exit(result);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) {
      std::perror("waitpid");
      return false;
    }
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status) == 0;
  std::printf("%s ended by signal %d (%s)\n", filter.c_str(), WTERMSIG(status),
              WTERMSIG(status) == SIGALRM ? "over its time" : strsignal(WTERMSIG(status)));
  return false;
}

int run_each_alone(unsigned limit_seconds) {
  const std::vector<run_unit> units = selected_units();
  size_t tests = 0, failed_tests = 0;
  std::vector<std::string> failed;
  for (const run_unit& unit : units) {
    tests += unit.tests;
    // A suite that runs together has the time of each of its tests.
    if (!run_alone(unit.filter, limit_seconds * static_cast<unsigned>(unit.tests))) {
      failed.push_back(unit.filter);
      failed_tests += unit.tests;
    }
  }
  std::printf("[  ALONE   ] %zu test%s in %zu cop%s of the program: %zu passed, %zu failed\n", tests,
              tests == 1 ? "" : "s", units.size(), units.size() == 1 ? "y" : "ies", tests - failed_tests,
              failed_tests);
  for (const std::string& filter : failed) std::printf("[  FAILED  ] %s (alone)\n", filter.c_str());
  std::fflush(stdout);
  return failed.empty() ? 0 : 1;
}

}  // namespace

bool run_suite_together(const char* suite) {
  together_suites().push_back(suite);
  return true;
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  bool alone = false;
  unsigned limit_seconds = 300;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--alone") == 0) {
      alone = true;
    } else if (std::strncmp(argv[i], "--alone_limit=", 14) == 0) {
      limit_seconds = static_cast<unsigned>(std::strtoul(argv[i] + 14, nullptr, 10));
    } else {
      std::fprintf(stderr, "unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  if (alone && !GTEST_FLAG_GET(list_tests)) return run_each_alone(limit_seconds);
  return RUN_ALL_TESTS();
}
