#pragma once
// Numbers of situation lines, scanned the way the format's scan formats read
// them (blanks before each value, the values before the first mismatch kept)
// but with range checks: "nan", "inf" and values outside the type do not
// parse.
#include <cstdint>
#include <string_view>

// `format` holds one letter per value: 'f' a float, 'd' a 32-bit integer.
// The arguments are float* and int32_t* in that order. Returns the number of
// values read before the first that does not parse.
int scan_situation_numbers(const char* line, const char* format, ...);

// The integer part of a finite value that fits in 32 bits.
bool int_part_of(double value, int32_t& out);

// True when a blank-separated word of `text` is, after one optional sign
// and in any case, "nan", "nan(...)", "inf" or "infinity": what the C
// library writes and reads for a value that is not a number or an infinity.
bool holds_non_finite_word(std::string_view text);
