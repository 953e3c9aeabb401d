// Places of a scenery: its locations (start positions with a heading) and
// titles (map texts) read from and appended to its folder, the companion
// files of locations, runways and beacons rewritten at each load, and the
// ground levelled under its runways. Positions are degrees east and north.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "scene/scenery_places.h"
#include "scene/scenery_text.h"

namespace {

constexpr float same_place_degrees = 0.0001f;
constexpr int32_t beacon_limit = 8191;
// Counted from just behind the north value, so the blanks in front of a title use up part of it:
// after the three that add_title writes, 76 characters are left for the name.
constexpr size_t title_text_limit = 79;
constexpr size_t beacon_line_limit = 119;
// Removal reach round a runway, m in x and in z, before the distance test.
constexpr float removal_box = 2000.0f;
// Width of the levelled band either side of a runway's centre line, m.
constexpr float levelled_half_width = 100.0f;
// Cells are visited in quarter-cell steps so that the turned band leaves no
// gaps.
constexpr float level_step = 0.25f;
constexpr float level_step_limit = 64.0f * 1024.0f * 1024.0f;

// Set when the last reading of locations.txt stopped before the end of the
// file: rewriting it from the table would lose what follows. Main thread.
bool g_locations_cut = false;

std::string scenery_file(const char* file) { return std::string("scenery\\") + g_world.scenery_name + "\\" + file; }

bool near_place(float e0, float n0, float e1, float n1) {
  return std::fabs(e0 - e1) < same_place_degrees && std::fabs(n0 - n1) < same_place_degrees;
}

std::string place_file(const char* scenery, const char* file) {
  return std::string("scenery\\") + scenery + "\\" + file;
}

// Groups of `per_entry` numbers, whatever the lines.
bool read_number_groups(const char* scenery, const char* file, int32_t per_entry, int32_t* count, float* table,
                        int32_t capacity) {
  std::string text;
  if (!fs_read_whole_file(place_file(scenery, file), text)) return false;
  // next_scenery_word splits at blanks and tabs alone, so line ends must become blanks for a group
  // to run on over a line break: "10 50" on one line and "1.5" on the next make one location.
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  std::string_view rest = text;
  *count = std::clamp(*count, 0, capacity);
  for (;;) {
    // Room for four numbers: per_entry must not exceed that, or the writes below run past the
    // array.
    float v[4] = {};
    bool read = true;
    int32_t words = 0;
    for (int32_t k = 0; k < per_entry; ++k) {
      const std::string_view w = next_scenery_word(&rest);
      if (w.empty()) break;
      ++words;
      if (!parse_scenery_float(w, &v[k])) read = false;
    }
    // No word left is the plain end of the text. Testing this before the table's room lets a file
    // with exactly `capacity` entries answer false; one more group makes it true.
    if (words == 0) return false;
    if (*count >= capacity || words < per_entry || !read || (v[0] == 0 && v[1] == 0)) return true;
    float* entry = table + static_cast<size_t>(*count) * static_cast<size_t>(per_entry);
    for (int32_t k = 0; k < per_entry; ++k) entry[k] = v[k];
    ++*count;
  }
}

// Writes a whole companion file; the old one stays when anything fails.
template <class line_writer>
bool replace_file(const char* file, line_writer write_lines) {
  if (!g_world.scenery_name[0]) return false;
  fs_atomic_file out;
  if (!out.open(scenery_file(file))) return false;
  write_lines(out.file());
  return out.commit();
}

// Does nothing when the file can't be opened, and the caller isn't told. fputs takes the line as
// it is, so a percent sign in a title is not read as a format.
void append_to_file(const char* file, const char* line) {
  if (FILE* f = fs_fopen(scenery_file(file), "a")) {
    std::fputs(line, f);
    std::fclose(f);
  }
}

}  // namespace

bool read_scenery_locations(const char* scenery, int32_t* count, float* table, int32_t capacity) {
  return read_number_groups(scenery, "locations.txt", 3, count, table, capacity);
}

bool read_scenery_runways(const char* scenery, int32_t* count, float* table, int32_t capacity) {
  return read_number_groups(scenery, "runways.txt", 4, count, table, capacity);
}

bool read_scenery_titles(const char* scenery, int32_t* count, float* positions, char* names, int32_t name_size,
                         int32_t capacity, bool* name_cut) {
  std::string text;
  if (!fs_read_whole_file(place_file(scenery, "titles.txt"), text)) return false;
  scenery_line_cursor lines(text);
  // Every line is read, however long: only its first 79 characters after
  // the position make the title.
  lines.set_limit(text.size());
  std::string_view line;
  bool too_long = false;
  *count = std::clamp(*count, 0, capacity);
  while (lines.next(&line, &too_long)) {
    std::string_view rest = line;
    float east = 0, north = 0;
    const std::string_view a = next_scenery_word(&rest), b = next_scenery_word(&rest);
    if (a.empty() && b.empty()) continue;
    if (*count >= capacity || !parse_scenery_float(a, &east) || !parse_scenery_float(b, &north) ||
        (east == 0 && north == 0))
      return true;
    const bool line_cut = rest.size() > title_text_limit;
    if (line_cut) rest = rest.substr(0, title_text_limit);
    while (!rest.empty() && static_cast<unsigned char>(rest.front()) <= 32) rest.remove_prefix(1);
    // name_size includes the terminator: with 32, a name of 31 characters fits and one of 32 is
    // cut. The flag is set here but not cleared, so the caller must clear it first.
    if (name_cut && (line_cut || rest.size() >= static_cast<size_t>(name_size))) *name_cut = true;
    const size_t t = static_cast<size_t>((*count)++);
    positions[2 * t] = east;
    positions[2 * t + 1] = north;
    copy_field(names + t * static_cast<size_t>(name_size), static_cast<size_t>(name_size), rest);
  }
  return false;
}

bool read_scenery_beacons(const char* scenery, int32_t* count, float* positions, int32_t* types, uint32_t* colours,
                          int32_t capacity) {
  std::string text;
  if (!fs_read_whole_file(place_file(scenery, "beacons.txt"), text)) return false;
  scenery_line_cursor lines(text);
  lines.set_limit(beacon_line_limit);
  std::string_view line;
  bool too_long = false;
  *count = std::clamp(*count, 0, capacity);
  while (lines.next(&line, &too_long)) {
    // An overlong line comes back empty and would pass for a blank one, so too_long is tested
    // first: such a line ends the reading below instead of being skipped.
    if (!too_long && is_blank_line(line)) continue;
    std::string_view rest = line;
    float east = 0, north = 0;
    int32_t type = 0;
    const std::string_view e = next_scenery_word(&rest), n = next_scenery_word(&rest);
    const std::string_view t = next_scenery_word(&rest), c = next_scenery_word(&rest);
    uint32_t colour = 0;
    // The digits must fill the whole word and carry no prefix: "ff00ff00" is taken, while
    // "0xff00ff00" stops at the x and ends the reading.
    const bool hex = !c.empty() && std::from_chars(c.data(), c.data() + c.size(), colour, 16).ptr == c.data() + c.size();
    if (too_long || *count >= capacity || !parse_scenery_float(e, &east) || !parse_scenery_float(n, &north) ||
        !parse_scenery_int(t, &type) || !hex || (east == 0 && north == 0))
      return true;
    const size_t b = static_cast<size_t>((*count)++);
    positions[2 * b] = east;
    positions[2 * b + 1] = north;
    types[b] = type;
    colours[b] = colour;
  }
  return false;
}

// Both counts must be zeroed first, as the readers append at the count they are given. A missing
// locations.txt leaves g_locations_cut false, so write_locations may create the file. The answer
// for titles is dropped: titles.txt is appended to here, not rewritten from the table.
void scene::load_locations() {
  location_count = 0;
  title_count = 0;
  g_locations_cut = read_scenery_locations(g_world.scenery_name, &location_count, locations[0].data(), place_capacity);
  read_scenery_titles(g_world.scenery_name, &title_count, title_positions[0].data(), title_names[0].data(),
                      title_name_size, place_capacity);
}

// False has one meaning: a location already lies within same_place_degrees on both axes. True is
// also the answer when no scenery is loaded or the table is full, and then nothing is stored or
// written.
bool scene::add_location(float east, float north, float heading) {
  if (!g_world.scenery_loaded || location_count >= place_capacity) return true;
  for (int32_t i = 0; i < location_count; ++i) {
    const auto& l = locations[static_cast<size_t>(i)];
    if (near_place(l[0], l[1], east, north)) return false;
  }
  locations[static_cast<size_t>(location_count++)] = {east, north, heading};
  char line[128];
  std::snprintf(line, sizeof line, "%8.6f   %8.6f   %5.3f\n", east, north, heading);
  append_to_file("locations.txt", line);
  return true;
}

bool scene::add_title(float east, float north, const char* text) {
  if (!g_world.scenery_loaded || title_count >= place_capacity) return true;
  for (int32_t i = 0; i < title_count; ++i) {
    const auto& t = title_positions[static_cast<size_t>(i)];
    if (near_place(t[0], t[1], east, north)) return false;
  }
  const size_t t = static_cast<size_t>(title_count++);
  title_positions[t] = {east, north};
  // The name is cut to the field first and the line printed from the field, so that table and file
  // are given the same text.
  copy_field(title_names[t].data(), title_name_size, text ? text : "");
  char line[192];
  std::snprintf(line, sizeof line, "%8.6f   %8.6f   %s\n", east, north, title_names[t].data());
  append_to_file("titles.txt", line);
  return true;
}

bool scene::write_locations() {
  if (g_locations_cut) {
    g_app.log_message("Kept %s\\locations.txt: it holds more than was read", g_world.scenery_name);
    return false;
  }
  const int32_t n = std::clamp(location_count, 0, place_capacity);
  return replace_file("locations.txt", [&](FILE* f) {
    for (int32_t i = 0; i < n; ++i) {
      const auto& l = locations[static_cast<size_t>(i)];
      // Same format as add_location's, so appended and rewritten lines look alike: 12.5, 47.25 and
      // 1.5708 give 12.500000, 47.250000 and 1.571.
      std::fprintf(f, "%8.6f   %8.6f   %5.3f\n", l[0], l[1], l[2]);
    }
  });
}

bool scene::write_runways() {
  const int32_t n = std::clamp(runway_count, 0, place_capacity);
  if (n >= place_capacity) g_app.log_message("%s\\runways.txt cut at %d runways", g_world.scenery_name, n);
  return replace_file("runways.txt", [&](FILE* f) {
    for (int32_t i = 0; i < n; ++i) {
      const auto& r = runway_list[static_cast<size_t>(i)];
      std::fprintf(f, "%8.6f\t%8.6f\t%8.6f\t%8.6f\n", r[0], r[1], r[2], r[3]);
    }
  });
}

bool scene::write_beacons() {
  const int32_t n = std::clamp(beacon_count, 0, beacon_limit);
  if (n >= beacon_limit) g_app.log_message("%s\\beacons.txt cut at %d beacons", g_world.scenery_name, n);
  return replace_file("beacons.txt", [&](FILE* f) {
    for (int32_t i = 0; i < n; ++i) {
      const auto& p = beacon_positions[static_cast<size_t>(i)];
      // The colour is padded to eight hexadecimal digits without a prefix, a form
      // read_scenery_beacons takes: 0xff00 is written as 0000ff00.
      std::fprintf(f, "%8.6f\t%8.6f\t%d\t%08x\n", p[0], p[1], static_cast<int>(beacon_kinds[static_cast<size_t>(i)]),
                   static_cast<unsigned>(beacon_colours[static_cast<size_t>(i)]));
    }
  });
}

// For each runway, takes the meshes from nearby objects, then sets a turned band of cells to the
// height of the cell at the runway's position. Runways are handled in table order, so one whose
// position lies in an earlier band takes over that band's height.
void scene::level_runway_ground() {
  const int32_t runways_known = std::clamp(runway_count, 0, place_capacity);
  const int32_t indexed = std::clamp(indexed_object_count, 0, object_capacity);
  const float L = terrain.cell_size;
  const int32_t R = terrain.rows, C = terrain.cols;
  for (int32_t r = 0; r < runways_known; ++r) {
    const auto& rw = runway_list[static_cast<size_t>(r)];
    float x = 0, z = 0;
    terrain.geo_to_grid(rw[0], rw[1], &x, &z);
    const float length = rw[3], heading = rw[2];
    // A NaN or infinite value would make the casts to int32_t below undefined.
    if (!std::isfinite(x) || !std::isfinite(z) || !std::isfinite(length) || !std::isfinite(heading)) continue;

    // Comes before the grid tests, so objects lose their mesh even where no ground is levelled.
    // The reach is the runway's length, held inside the box: 1500 m clears a circle of that
    // radius, 3000 m just what lies within 2000 m in x and in z.
    if (object_records && object_mesh_index) {
      for (int32_t i = 0; i < indexed; ++i) {
        const object_record& o = object_records[static_cast<size_t>(i)];
        const float ex = o.x - x, ez = o.z - z;
        if (std::fabs(ex) < removal_box && std::fabs(ez) < removal_box && std::hypot(ex, ez) < length)
          object_mesh_index[static_cast<size_t>(i)] = -1;
      }
    }

    if (!(L > 0) || !terrain.has_grid()) continue;
    // From here on lengths are in cells: with 100 m cells a runway of 1500 m has d = 15 and w = 1,
    // which makes 121 by 9 quarter-cell steps.
    const float b = x / L, c = z / L, d = length / L, w = levelled_half_width / L;
    // The band reaches a full d each way from the position, so a runway nearer than that to an
    // edge of the grid is not levelled.
    if (!(d <= b && d <= c && c <= static_cast<float>(R) - d && b <= static_cast<float>(C) - d)) continue;
    // A band of more quarter-cell steps than this is no runway of this grid.
    if ((2.0f * d / level_step + 1.0f) * (2.0f * w / level_step + 1.0f) > level_step_limit) {
      g_app.log_message("Runway %d not levelled: too large for the grid", r);
      continue;
    }
    const int32_t row0 = static_cast<int32_t>(c), col0 = static_cast<int32_t>(b);
    // With a length of 0 the edge test lets c equal R or b equal C, one past the last cell.
    if (row0 < 0 || row0 >= R || col0 < 0 || col0 >= C) continue;
    const int16_t h = terrain.elevations[static_cast<size_t>(row0) * static_cast<size_t>(C) + static_cast<size_t>(col0)];
    // e runs along the runway and f across it. Heading 0 lies along a row (col = b + e, row = c +
    // f); a heading of pi / 2 gives row = c - e and col = b + f.
    const float t = -heading, st = std::sin(t), ct = std::cos(t);
    for (float e = -d; e <= d; e += level_step)
      for (float f = -w; f <= w; f += level_step) {
        const int32_t row = static_cast<int32_t>(c + e * st + f * ct);
        const int32_t col = static_cast<int32_t>(b + e * ct - f * st);
        // The edge test leaves the band's width out of account, so a corner of the band can still
        // fall outside the grid.
        if (row < 0 || row >= R || col < 0 || col >= C) continue;
        const size_t cell = static_cast<size_t>(row) * static_cast<size_t>(C) + static_cast<size_t>(col);
        if (terrain.elevations[cell] <= 0) continue;
        terrain.elevations[cell] = h;
        if (terrain.levelled_map) terrain.levelled_map[cell] = 1;
      }
  }
}
