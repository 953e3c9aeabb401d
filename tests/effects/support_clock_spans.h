#pragma once
// Seconds that no millisecond clock holds, as a file gives them (a text) or
// as something else may leave them in a field (NaN and the infinities, which
// the files refuse), with the span of the clock each comes to: a billion
// milliseconds at the most either way, none for NaN.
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
