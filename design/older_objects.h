#pragma once
// The older object forms of an imported scenery turned into lines of the
// current object file: the object list with its group files, the sound
// list "radio.txt" and the object map "obj.bmp" with its object sets
// "p%03d.def". Positions use the grid of g_import.
#include <cstdio>
#include <string>
#include <string_view>

// One import writes at most this many objects: the scenery's object reader
// holds no more. The conversions below stop there, log it once and leave
// `objects_cut` of g_import set.
constexpr int32_t import_object_limit = 2097152;

// The text with its ASCII letters lower-cased, as the older names are
// compared and written.
std::string lower_cased(std::string_view text);

// The three lines written before each block of converted objects; the
// object reader takes "Imported Scenery" for objects placed above water.
void write_import_header(FILE* out);

// Writes the import header and the scenery's own "objects.txt" converted,
// group files included (nested at most 12 deep, a group naming one being
// converted refused); false when the list could not be opened (the header
// stands alone then).
bool convert_objects_file(FILE* out);

// The older object name changed into the current name or section tag, and
// its seven values (east, north, height and the kind's four) with it.
void convert_object_name(std::string& name, float* values);

// `base` becomes "base.ext" with the first extension whose file the
// scenery folder holds, else with the first one; true when one was found.
bool complete_extension(std::string& base, const char* first, const char* second, const char* third = nullptr);

// Writes the import header and a sound object for every ".wav" record of
// the sound list; false when it cannot be opened.
bool convert_radio_file(const std::string& radio_path, FILE* out);

// Writes the import header and the objects of the object map's sets; false,
// with the reason, when the map cannot be read (missing, or not an 8-bit
// bitmap of the map's size).
bool convert_object_map(const std::string& map_path, FILE* out, std::string& reason);
