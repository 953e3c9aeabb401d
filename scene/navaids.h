#pragma once
// The navaid file of a scenery ("navaids.txt"): one station a line, the
// type word ("ADF", "VOR", "ILS"), name, frequency, east, north, course and
// range separated by blanks or tabs. A line starting with a code of 64 or
// less ("@", digits, blanks, "//" comments) is not a station.
#include <string_view>

#include "scene/scene_proxie.h"

// Longest line of the file, characters; a longer one is skipped whole.
constexpr size_t navaid_line_limit = 256;

// 1 ADF, 2 VOR, 3 ILS, 0 any other word (case-sensitive).
int32_t navaid_kind(std::string_view word);
// A station line into a record (altitude left 0): the name cut to 23
// characters. False when it is no station line or a number does not parse
// or is not finite (the record is then untouched).
bool parse_navaid_line(std::string_view line, navaid* out);
