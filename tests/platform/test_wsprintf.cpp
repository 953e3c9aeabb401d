// The Windows text formatter: conversions, flags, and fields too wide for
// the buffer or for an int.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/win/wsprintf.h"

namespace {

struct format_case {
  const char* format;
  int number;          // the argument, unless `text` is set
  const char* text;    // a string argument
  size_t size;         // buffer size given to the formatter
  std::string expected;
};

std::string run(const format_case& c) {
  // Guard bytes past the size given must stay as they are.
  std::vector<char> buffer(c.size + 64, '#');
  const int n = c.text ? win_sprintf(buffer.data(), c.size, c.format, c.text)
                       : win_sprintf(buffer.data(), c.size, c.format, c.number);
  for (size_t i = c.size; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], '#') << "written past the buffer at " << i;
  const std::string out(buffer.data());
  EXPECT_EQ(n, static_cast<int>(out.size()));
  return out;
}

}  // namespace

TEST(win_sprintf, conversions_and_flags) {
  const format_case cases[] = {
      {"%05d", -42, nullptr, 64, "-0042"},
      {"%.4d", 7, nullptr, 64, "0007"},
      {"%8.4d", -7, nullptr, 64, "   -0007"},
      {"%#x", 255, nullptr, 64, "0xff"},
      {"%#X", 255, nullptr, 64, "0XFF"},
      {"%u", -1, nullptr, 64, "4294967295"},
      {"%.0d", 0, nullptr, 64, ""},
      {"%c%%", 'A', nullptr, 64, "A%"},
      {"[%6.3s]", 0, "abcdef", 64, "[   abc]"},
      {"[%-6s]", 0, "ab", 64, "[ab    ]"},
      {"%s", 0, "a longer text", 6, "a lon"},
  };
  for (const format_case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(run(c), c.expected);
  }
  // Several arguments in one format.
  char buffer[32];
  EXPECT_EQ(win_sprintf(buffer, sizeof buffer, "%d|%5d|%-5d|", 1, 2, 3), 14);
  EXPECT_STREQ(buffer, "1|    2|3    |");
}

// Precisions past the digit store and widths whose digits overflow an int
// stop at 1,024 characters, and the output stays within the buffer.
TEST(win_sprintf, wide_fields_are_bounded) {
  const std::string zeros39(39, '0');
  const format_case cases[] = {
      {"%.40d", 5, nullptr, 64, zeros39 + "5"},
      {"%.40d", -5, nullptr, 64, "-" + zeros39 + "5"},
      {"%#.40x", 255, nullptr, 64, "0x" + std::string(38, '0') + "ff"},
      {"%.40d", 5, nullptr, 16, std::string(15, '0')},
      {"%.2000u", 9, nullptr, 4096, std::string(1023, '0') + "9"},
      {"%9999999999d", 7, nullptr, 4096, std::string(1023, ' ') + "7"},
      {"%-9999999999d|", 7, nullptr, 4096, "7" + std::string(1023, ' ') + "|"},
      {"%09999999999d", -7, nullptr, 4096, "-" + std::string(1022, '0') + "7"},
      {"%.99999999999999999999d", 1, nullptr, 4096, std::string(1023, '0') + "1"},
      {"%4294967297d", 3, nullptr, 8, std::string(7, ' ')},
      {"%.4294967297s", 0, "text", 64, "text"},
      {"%99999999999s", 0, "end", 4096, std::string(1021, ' ') + "end"},
  };
  for (const format_case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(run(c), c.expected);
  }
}
