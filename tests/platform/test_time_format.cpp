// Local time and date texts: the user's LC_TIME through a locale object of
// their own, the plain forms where it is C or does not load, and texts cut
// to the caller's buffer.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win/time_format.h"

namespace {

// Sets the locale variables for one test and puts them back afterwards.
class time_format_test : public ::testing::Test {
 protected:
  // Clears all three variables, so that a test sees only what it sets itself and not the settings
  // of the machine.
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      const char* v = std::getenv(names[i]);
      had[i] = v != nullptr;
      saved[i] = v ? v : "";
      unsetenv(names[i]);
    }
  }
  void TearDown() override {
    for (int i = 0; i < 3; ++i) {
      if (had[i])
        setenv(names[i], saved[i].c_str(), 1);
      else
        unsetenv(names[i]);
    }
  }
  // Takes the fields unchecked, so a test can build month 13 or hour 24. Fields not named here
  // stay zero.
  static system_time at(int year, int month, int day, int hour, int minute, int second) {
    system_time t{};
    t.year = static_cast<uint16_t>(year);
    t.month = static_cast<uint16_t>(month);
    t.day = static_cast<uint16_t>(day);
    t.hour = static_cast<uint16_t>(hour);
    t.minute = static_cast<uint16_t>(minute);
    t.second = static_cast<uint16_t>(second);
    return t;
  }
  const char* names[3] = {"LC_ALL", "LC_TIME", "LANG"};
  // Tells a variable that was unset from one that was set but empty; `saved` is "" for both, and
  // TearDown must not create the first kind.
  bool had[3] = {};
  std::string saved[3];
};

TEST_F(time_format_test, plain_forms_where_the_locale_is_c_missing_or_does_not_load) {
  const system_time t = at(2026, 12, 15, 21, 5, 9);
  // The empty name stands for no variable at all: LC_TIME is then unset, not set to "".
  for (const char* name : {"C", "POSIX", "xx_NOWHERE.UTF-8", ""}) {
    if (*name)
      setenv("LC_TIME", name, 1);
    else
      unsetenv("LC_TIME");
    char text[120];
    // The result counts the characters without the terminator: 8 for "21:05:09", 10 for the date.
    EXPECT_EQ(format_local_time(t, text, sizeof text), 8) << name;
    EXPECT_STREQ(text, "21:05:09") << name;
    EXPECT_EQ(format_local_date(t, text, sizeof text), 10) << name;
    EXPECT_STREQ(text, "2026-12-15") << name;
  }
}

TEST_F(time_format_test, the_users_locale_writes_its_own_date_and_lc_all_comes_first) {
  setenv("LC_TIME", "C.UTF-8", 1);
  const system_time t = at(2026, 12, 15, 7, 30, 0);
  char text[120];
  format_local_date(t, text, sizeof text);
  EXPECT_STREQ(text, "12/15/26");  // C.UTF-8's short date
  // LC_TIME still names C.UTF-8, so the change to the plain form can only come from LC_ALL.
  setenv("LC_ALL", "C", 1);
  format_local_date(t, text, sizeof text);
  EXPECT_STREQ(text, "2026-12-15");
  // The program's own locale stays as it was.
  EXPECT_STREQ(std::setlocale(LC_TIME, nullptr), "C");
}

TEST_F(time_format_test, a_forced_twenty_four_hour_time_in_any_locale) {
  setenv("LC_TIME", "C.UTF-8", 1);
  char text[120];
  format_local_time(at(2026, 1, 2, 23, 59, 58), text, sizeof text, true);
  EXPECT_STREQ(text, "23:59:58");
}

TEST_F(time_format_test, fields_out_of_range_give_an_empty_text) {
  // Each row breaks a single field. The time ignores a bad date and the date a bad time: month 13
  // still gives a time, hour 24 still gives a date.
  struct case_row {
    system_time t;
    bool time_ok, date_ok;
  } rows[] = {
      {at(2026, 13, 1, 10, 0, 0), true, false},
      {at(2026, 0, 1, 10, 0, 0), true, false},
      {at(2026, 1, 0, 10, 0, 0), true, false},
      {at(2026, 1, 1, 24, 0, 0), false, true},
      {at(2026, 1, 1, 10, 60, 0), false, true},
  };
  for (const auto& r : rows) {
    // Old text in the buffer shows that a refusal empties it and does not merely leave it alone.
    char text[120] = "old";
    EXPECT_EQ(format_local_time(r.t, text, sizeof text) > 0, r.time_ok);
    if (!r.time_ok) {
      EXPECT_STREQ(text, "");
    }
    std::strcpy(text, "old");
    EXPECT_EQ(format_local_date(r.t, text, sizeof text) > 0, r.date_ok);
    if (!r.date_ok) {
      EXPECT_STREQ(text, "");
    }
  }
}

TEST_F(time_format_test, a_short_buffer_gets_the_text_cut_and_terminated) {
  // Room for five characters and the terminator, so "12:34:56" becomes "12:34" and the result is
  // the 5 written, not the 8 wanted.
  char text[6];
  std::memset(text, 'x', sizeof text);
  EXPECT_EQ(format_local_time(at(2026, 1, 2, 12, 34, 56), text, sizeof text), 5);
  EXPECT_STREQ(text, "12:34");
  // A size of 1 has room for the terminator only; the buffer still held "12:34" before this call.
  EXPECT_EQ(format_local_date(at(2026, 1, 2, 12, 34, 56), text, 1), 0);
  EXPECT_STREQ(text, "");
}

}  // namespace
