// The navaid table of the world object, read from the current scenery's
// navaids.txt when a scenery is loaded; radios, the GPS and the course lines
// read it by index.
#include "scene/navaids.h"

#include <string>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "scene/scenery_text.h"

// Fills the navaid table from a text file, one parsed station per entry. load_navaids empties the
// table first, then passes each candidate line to parse_navaid_line, which builds a local record
// and copies it out once all five numbers have parsed. The altitude is not in the file: the loader
// takes it from the ground under the station.
int32_t navaid_kind(std::string_view word) {
  if (word == "ADF") return 1;
  if (word == "VOR") return 2;
  if (word == "ILS") return 3;
  return 0;
}

bool parse_navaid_line(std::string_view line, navaid* out) {
  if (line.empty() || static_cast<unsigned char>(line.front()) <= 64) return false;
  std::string_view rest = line;
  const std::string_view type = next_scenery_word(&rest), name = next_scenery_word(&rest);
  // In file order: frequency, east, north, course, range.
  float v[5];
  for (float& value : v)
    if (!parse_scenery_float(next_scenery_word(&rest), &value)) return false;
  navaid n;
  n.kind = navaid_kind(type);
  copy_field(n.name, sizeof n.name, name);
  n.east = v[1];
  n.north = v[2];
  // Course, frequency and range.
  n.values = {v[3], v[0], v[4]};
  *out = n;
  return true;
}

bool scene_proxie::load_navaids() {
  navaid_count = 0;
  navaids.fill(navaid{});
  std::string text;
  if (!scenery_name[0] || !fs_read_whole_file(std::string("scenery\\") + scenery_name + "\\navaids.txt", text))
    return false;
  scenery_line_cursor lines(text);
  lines.set_limit(navaid_line_limit);
  std::string_view line;
  bool too_long = false;
  while (navaid_count < navaid_capacity && lines.next(&line, &too_long)) {
    if (too_long) {
      g_app.log_message("Skipped navaids.txt line %d: longer than %d characters", lines.number(),
                        static_cast<int>(navaid_line_limit));
      continue;
    }
    // Blank and comment lines pass silently here, so that a false from the parser below means a
    // bad number, as the log line says.
    if (line.empty() || static_cast<unsigned char>(line.front()) <= 64) continue;
    navaid n;
    if (!parse_navaid_line(line, &n)) {
      g_app.log_message("Skipped navaids.txt line %d: not a number", lines.number());
      continue;
    }
    float x = 0, z = 0, ground = 0;
    geo_to_world(n.east, n.north, &x, &z);
    ground_altitude(x, z, &ground);
    // The offset turns a height relative to the floating origin into an absolute one.
    n.altitude = ground + origin_offset.y;
    navaids[static_cast<size_t>(navaid_count++)] = n;
  }
  return true;
}
