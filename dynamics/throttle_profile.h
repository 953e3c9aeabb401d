#pragma once
// One row of a throttle profile ("profile.csv"), as the vehicle and the
// performance chart both read it.

// "%f, %f": two numbers around a comma, blanks allowed around both; what
// follows the second number is ignored. False for anything else, and for
// numbers that are not finite.
bool parse_profile_row(const char* line, float* throttle, float* factor);
