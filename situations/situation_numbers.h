#pragma once
// Numbers of situation lines, scanned the way the format's scan formats read
// them (blanks before each value, the values before the first mismatch kept)
// but with range checks: "nan", "inf" and values outside the type do not
// parse.
#include <cstdint>

// `format` holds one letter per value: 'f' a float, 'd' a 32-bit integer.
// The arguments are float* and int32_t* in that order. Returns the number of
// values read before the first that does not parse.
int scan_situation_numbers(const char* line, const char* format, ...);

// The integer part of a finite value that fits in 32 bits.
bool int_part_of(double value, int32_t& out);
