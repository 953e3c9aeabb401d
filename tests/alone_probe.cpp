// A program whose second tests lean on what the first ones left behind, to
// show what --alone (test_main.cpp) promises: run plainly every test passes;
// with --alone the leaning test of an ordinary suite fails, as it would in a
// program started for it alone, while a suite that runs together keeps its
// tests in one copy.
#include <gtest/gtest.h>

#include "run_together.h"

namespace {

int alone_mark = 0;
int together_mark = 0;

[[maybe_unused]] const bool together = run_suite_together("together_probe");

TEST(alone_probe, first_leaves_a_mark) {
  alone_mark = 1;
  EXPECT_EQ(alone_mark, 1);
}

TEST(alone_probe, second_finds_the_mark) { EXPECT_EQ(alone_mark, 1); }

TEST(together_probe, first_leaves_a_mark) {
  together_mark = 1;
  EXPECT_EQ(together_mark, 1);
}

TEST(together_probe, second_finds_the_mark) { EXPECT_EQ(together_mark, 1); }

}  // namespace
