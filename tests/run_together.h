#pragma once
// A test suite whose tests share something costly to make (a started world
// on a real window) and only read it, or put back what they change: the
// test programs' --alone run (test_main.cpp) runs its tests together in one
// copy of the program instead of each in its own, so the costly thing is
// made once. Each of its tests must still pass run by itself
// (--gtest_filter), making what it shares on first use.
//
//   [[maybe_unused]] const bool together = run_suite_together("suite_name");
bool run_suite_together(const char* suite);
