/*
 * Checks how a motor's thrust table is read from a text file, and what stays in place when the
 * reading fails. A fixture gives each test a temporary folder, and a generator builds a complete
 * table that the tests write whole, cut short or damage in one spot before loading it. Success
 * shows in the flag and both columns, failure in a lowered flag, table entries left alone and the
 * text in the global log.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "support_dynamics.h"

namespace {

struct throttle_profile : dynamics_test {
  std::filesystem::path dir;
  void SetUp() override {
    dynamics_test::SetUp();
    // mkdtemp writes the final name over the X's, so this must be a writable array, not a pointer
    // to a literal.
    char pattern[] = "/tmp/korrin_profile_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // With an error code the removal does not throw, so the base teardown still runs.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    dynamics_test::TearDown();
  }
  std::string write(const std::string& text) {
    const std::filesystem::path p = dir / "profile.csv";
    // Binary mode keeps the line ends as given, and the temporary stream closes with this
    // statement, so the file is complete before it is loaded.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
};

// The header and 21 rows for throttle -1 to 1, thrust factor 0.5 + throttle / 4.
std::string full_profile(const char* line_end = "\n") {
  std::string text = std::string("Throttle, Efficiency") + line_end;
  char row[64];
  for (int i = 0; i < profile_rows; ++i) {
    const float t = -1 + 0.1f * static_cast<float>(i);
    std::snprintf(row, sizeof row, "%.2f, %.3f%s", t, 0.5f + t / 4, line_end);
    text += row;
  }
  return text;
}

TEST_F(throttle_profile, a_full_file_fills_both_columns) {
  for (const char* end : {"\n", "\r\n"}) {
    rigid_body r;
    EXPECT_TRUE(r.load_profile(write(full_profile(end)).c_str()));
    EXPECT_TRUE(r.has_thrust_profile);
    EXPECT_FLOAT_EQ(r.profile_throttle[0], -1);
    EXPECT_FLOAT_EQ(r.profile_throttle[20], 1);
    EXPECT_FLOAT_EQ(r.thrust_profile[10], 0.5f);
    EXPECT_FLOAT_EQ(r.thrust_profile[20], 0.75f);
  }
}

struct bad_case {
  const char* name;
  std::string text;
};

// Without all 21 rows there is no profile: every motor would run at a thrust
// factor of 0. The tables are left as they were and one line is logged.
TEST_F(throttle_profile, without_all_rows_there_is_no_profile) {
  std::string long_row = full_profile();
  // Row 5 padded past the 120-character line buffer: skipped whole, so
  // its tail is not read as another row.
  const size_t at = long_row.find("-0.60, ");
  long_row.insert(at + 7, "0.350" + std::string(150, '0') + "1, 2\n-0.55, ");
  const bad_case cases[] = {
      {"header only", "Throttle, Efficiency\n"},
      {"empty", ""},
      {"short", full_profile().substr(0, full_profile().find("0.00, "))},
      {"unparsable row", [] {
         std::string t = full_profile();
         // The first match lies inside "-0.30, ", so the row spoiled is the one for throttle -0.3.
         t.replace(t.find("0.30, "), 6, "x.30; ");
         return t;
       }()},
      {"not a number", [] {
         std::string t = full_profile();
         // Searching with the factor, 0.5 + 0.3 / 4 = 0.575, picks the positive row; the
         // replacement has the same 11 characters.
         t.replace(t.find("0.30, 0.575"), 11, "0.30, nan  ");
         return t;
       }()},
      {"long line", long_row},
  };
  for (const bad_case& c : cases) {
    rigid_body r;
    // The 7 and the raised flag show whether a failed load leaves the table and lowers the flag.
    // Entry 0 must stay 0 even where the first row is readable and holds 0.25, so rows may not be
    // stored before the whole file is accepted.
    r.thrust_profile[3] = 7;
    r.has_thrust_profile = true;
    g_app.log_text[0] = 0;
    EXPECT_FALSE(r.load_profile(write(c.text).c_str())) << c.name;
    EXPECT_FALSE(r.has_thrust_profile) << c.name;
    EXPECT_FLOAT_EQ(r.thrust_profile[3], 7) << c.name;
    EXPECT_FLOAT_EQ(r.thrust_profile[0], 0) << c.name;
    EXPECT_NE(std::string(g_app.log_text).find("profile.csv"), std::string::npos) << c.name;
  }
}

TEST_F(throttle_profile, a_missing_file_clears_the_flag_quietly) {
  rigid_body r;
  r.has_thrust_profile = true;
  r.thrust_profile[2] = 3;
  EXPECT_FALSE(r.load_profile((dir / "none.csv").c_str()));
  EXPECT_FALSE(r.has_thrust_profile);
  EXPECT_FLOAT_EQ(r.thrust_profile[2], 3);
  EXPECT_STREQ(g_app.log_text, "");
}

}  // namespace
