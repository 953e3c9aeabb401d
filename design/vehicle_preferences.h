#pragma once
// The settings of vehicle.cfg that the vehicle designer edits on the own
// vehicle: their rows by the vehicle's type group, one typed value applied
// to the live vehicle, and the "// user preferences" section at the end of
// the file, rewritten or taken away.
#include <string>
#include <vector>

struct vehicle;

// Which rows a vehicle shows and writes: its type group and the settings
// that switch groups of rows on (flaps, spoilers, engine, sails).
// The value rows of the properties list, blanks between the groups:
// "[mass] = 900.00", "[body_cd] = 0.500", "[num_props] = 1".
std::vector<std::string> vehicle_property_rows(const vehicle& v);
// The section from its marker on: the marker, an empty line and one
// "value\t\t[key]" line per key of the type group, CR LF ended.
std::string preferences_section(const vehicle& v);

enum class preference_result { no_vehicle, applied, not_a_number };
// Stores the leading number of `value_text` into every preference key that
// `key_text` contains (a row cut before its "="), with the side effects of
// the splash, wave and deck keys, then rebuilds the default elements. A text
// that does not start with a finite number changes nothing.
preference_result apply_vehicle_preference(vehicle& v, const char* key_text, const char* value_text);
// Rewrites "vehicles\<folder>\vehicle.cfg": the lines before an earlier
// marker, then with `with_preferences` the section from the live values,
// then the lines after the marker that hold no preference key (the panel's
// placement, say). The file is replaced as a whole; false, with the file as
// it was, when it is missing or cannot be written, and `why` (when given)
// says which.
bool write_vehicle_cfg(vehicle& v, bool with_preferences, const char** why = nullptr);
// Reads vehicle.cfg again into the vehicle, puts the model back on the
// origin and rebuilds the default elements; false when it cannot be read.
bool reload_vehicle_cfg(vehicle& v);

// The same on the scene's own vehicle; nothing without one.
preference_result apply_vehicle_preference(const char* key_text, const char* value_text);
bool write_vehicle_cfg(bool with_preferences, const char** why = nullptr);
bool reload_vehicle_cfg();
