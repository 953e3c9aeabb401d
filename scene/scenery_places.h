#pragma once
// Readers of a scenery's place files, for the loaded scenery (the scene's
// tables) and for any other one (the chart's own). `scenery` is the folder
// name under "scenery". Numbers are read in groups whatever the lines; a
// group that is not all finite numbers, or whose first two are both 0,
// ends the file, and so does a full table. Each appends to *count, which it
// keeps within `capacity`, and answers true when it stopped before the end
// of the file.
#include <cstdint>

// locations.txt: east, north, heading (rad); three floats an entry.
bool read_scenery_locations(const char* scenery, int32_t* count, float* table, int32_t capacity);
// runways.txt: east, north, heading (rad), length (m); four floats an entry.
bool read_scenery_runways(const char* scenery, int32_t* count, float* table, int32_t capacity);
// titles.txt: east, north and the rest of the line, of which at most 79
// characters are read, whatever the line's length; leading blanks and
// control codes are skipped and the name is cut to fit `name_size` (always
// terminated). Two floats a position. *name_cut, when given, is set when a
// name was cut: a rewrite from the table would lose text.
bool read_scenery_titles(const char* scenery, int32_t* count, float* positions, char* names, int32_t name_size,
                         int32_t capacity, bool* name_cut = nullptr);
// beacons.txt: one beacon a line (at most 119 characters), east, north, the
// symbol type and the colour as hexadecimal ARGB; blank lines are skipped,
// a line that is not all of these, or whose east and north are both 0, ends
// the file. Two floats a position.
bool read_scenery_beacons(const char* scenery, int32_t* count, float* positions, int32_t* types, uint32_t* colours,
                          int32_t capacity);
