#pragma once
// Seconds that no millisecond clock holds, as a file gives them (a text) or
// as something else may leave them in a field (NaN and the infinities, which
// the files refuse), with the span of the clock each comes to: a billion
// milliseconds at the most either way, none for NaN. And spans added to a
// clock late in its range, which the sum must not carry past its end.
#include <cstdint>
#include <limits>
#include <string>

struct out_of_range_seconds {
  const char* file_value;  // null: the value is put in the field
  float field_value;
  int32_t span_ms;

  std::string trace() const { return file_value ? file_value : std::to_string(field_value); }
};

inline constexpr out_of_range_seconds out_of_range_seconds_cases[] = {
    {"1e30", 0, 1000000000},
    {"-1e30", 0, -1000000000},
    {nullptr, std::numeric_limits<float>::quiet_NaN(), 0},
    {nullptr, std::numeric_limits<float>::infinity(), 1000000000},
    {nullptr, -std::numeric_limits<float>::infinity(), -1000000000}};

// The clock is the machine's tick count cut to 31 bits: about 24.8 days in
// all, so a machine up for two weeks gives a clock past 1.2e9 ms. A time
// beyond the clock's end is held at its end, where no wait is ever over.
struct late_clock_span {
  int32_t clock_ms;
  const char* seconds;  // as the file gives them
  int32_t until_ms;
};

inline constexpr late_clock_span late_clock_spans[] = {
    {1200000000, "1e6", std::numeric_limits<int32_t>::max()},  // 13.9 days and a billion ms
    {1200000000, "2", 1200002000},
    {2147483000, "1", std::numeric_limits<int32_t>::max()}};
