// The scenery's object files: the user object file and its groups, the
// generated object index, the tile object files it is generated from, the
// importer of geographic object lists and the array table. They fill the
// scene's name table (up to 2048 names) and instance table (up to 2,097,152
// placements); positions there are grid metres of the current scenery.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "app/utilities.h"
#include "platform/fs/fs.h"
#include "platform/number_text.h"
#include "scene/object_file_source.h"
#include "scene/scenery_text.h"
#include "terrain/blinker.h"

namespace {

constexpr int32_t index_name_limit = 1024;
constexpr int32_t index_placement_limit = 1048576;
constexpr int32_t runway_limit = 1024;
constexpr int32_t location_limit = 1024;
constexpr int32_t beacon_limit = 8191;
constexpr int32_t tile_record_limit = 1024;
constexpr int32_t array_table_limit = 256;
constexpr int32_t array_word_size = 40;
// Group files may name further groups; deeper than this is a loop or a
// mistake.
constexpr int32_t group_depth_limit = 8;
// Lines one load reads from group files at most, however often they are
// named: groups naming groups several times each read their files at every
// naming, and past the placements the instance table holds such a load
// only repeats itself.
constexpr int64_t group_line_limit = object_capacity;
// Objects the groups of one object file make at most: 65,536 frames, each
// drawn on its own, are more than a scenery draws at a usable frame rate
// even spread over its tiles, and the mass of a scenery's objects comes
// from the generated object index, not from groups. Past this a file of a
// few lines whose groups name groups many times over would only hold the
// start and fill memory.
constexpr int32_t group_object_limit = 65536;
// The start-up status is refreshed this seldom (object lines, index lines).
constexpr int32_t object_status_interval = 4097;
constexpr int32_t index_status_interval = 65537;
// Two runways nearer than this in both coordinates share a location, deg.
constexpr float same_place_degrees = 0.0001f;
constexpr float quarter_turn = 1.5707964f;

constexpr const char* failure_comment =
    "// Failed to save tile_objects.txt because too many tile objects were found.\n"
    "// Reduce the number of objects in each tile_name.txt file.\n"
    "// Then delete tile_objects.txt and run the program again.\n";

bool contains(const char* text, const char* part) { return std::strstr(text, part) != nullptr; }

void lower_case(char* text) {
  for (; *text; ++text)
    if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
}

// The files being read, outermost first, as the file system spells them,
// so that a group naming itself or an enclosing file is refused. Main
// thread only.
std::vector<std::string> g_open_object_files;

// One object file of the load under way, looked up and read once however
// often a group names it.
struct object_file_text {
  bool found = false;
  bool read = false;
  std::string path;
  std::string native_path;
  std::string text;
};

// What one load (a top-level file and its groups) has read. Main thread
// only.
struct object_load {
  // By the name as written in the line.
  std::map<std::string, object_file_text> files;
  // By the name as written in the line: the name the resource search made
  // of it and whether it found the file.
  std::map<std::string, std::pair<std::string, bool>> resolved;
  int64_t group_lines = 0;
  int32_t group_objects = 0;
  bool groups_stopped = false;
};
object_load g_object_load;

// Where the outermost file's entries came from, and the number of its line
// being read.
object_file_source g_source;
int32_t g_outermost_line = 0;

// A group's origin and turn (relative files only).
struct group_frame {
  float dx = 0, dz = 0;
  float heading = 0;
  float sx = 1, sy = 1, sz = 1;
};

// Found under the scenery's folder, else under common; false for a name
// that would leave them.
bool object_file_path(const char* file, std::string* path) {
  if (!file || !*file || !utilities::is_data_name(file)) return false;
  const std::string in_scenery = std::string("scenery\\") + g_world.scenery_name + "\\" + file;
  if (fs_exists(in_scenery)) {
    *path = in_scenery;
    return true;
  }
  const std::string in_common = std::string("common\\") + file;
  if (fs_exists(in_common)) {
    *path = in_common;
    return true;
  }
  return false;
}

// The present flag of a name: tags are always present, files when the
// resource search finds them (the name becomes the path found, lower-cased).
// A tag is checked as a file name too: the words of its name ("array",
// "decal", ".def" ...) make the frame load it as a path. With `load`, a
// name is searched for once in the load, however many objects carry it.
float resolve_present(char* name, size_t size, object_load* load = nullptr) {
  if (!utilities::is_data_name(name)) {
    g_app.log_message("Refused object name %s", name);
    return 0.0f;
  }
  if (std::strchr(name, '[')) return 1.0f;
  std::pair<std::string, bool>* searched = nullptr;
  if (load) {
    const auto [at, added] = load->resolved.try_emplace(name);
    if (!added) {
      copy_field(name, size, at->second.first);
      return at->second.second ? 1.0f : 0.0f;
    }
    searched = &at->second;
  }
  const bool found = utilities::find_resource_file(name, size, name);
  lower_case(name);
  if (searched) *searched = {name, found};
  return found ? 1.0f : 0.0f;
}

// Relative group: parameters turned and scaled with the group, by the first
// name test that matches.
void adjust_for_group(const char* name, float* p, const group_frame& g) {
  const float al = g.heading, sx = g.sx, sy = g.sy, sz = g.sz;
  if (contains(name, "[Path")) {
    p[1] += al, p[2] *= sx, p[3] *= sy, p[4] *= sz;
  } else if (contains(name, "[LightArray]")) {
    p[0] *= sx;
  } else if (contains(name, "array")) {
    p[2] *= sx, p[3] *= sy, p[4] *= sz;
  } else if (contains(name, "decal")) {
    p[2] *= sx, p[3] *= sy;
  } else if (contains(name, "patch") || contains(name, "runway") || contains(name, "group")) {
    p[1] -= al, p[2] *= sx, p[3] *= sy, p[4] *= sz;
  } else if (contains(name, "road") || contains(name, "track")) {
    p[1] += al, p[2] *= sx, p[3] *= sy;
  } else if (contains(name, "anim")) {
    p[1] -= al, p[2] *= sx;
  } else {
    p[1] -= al, p[2] *= sx, p[3] *= sy, p[4] *= sz;
  }
}

// Index of an earlier entry of exactly that name, or -1.
int32_t earlier_entry(const scene& s, const char* name, int32_t before) {
  for (int32_t i = 0; i < before; ++i)
    if (std::strcmp(s.mesh_names[static_cast<size_t>(i)].data(), name) == 0) return i;
  return -1;
}

void clear_entry(scene& s, int32_t i) {
  if (i < 0 || i >= mesh_table_capacity) return;
  s.mesh_names[static_cast<size_t>(i)].fill(0);
  s.mesh_placements[static_cast<size_t>(i)].fill(0.0f);
}

void add_runway_and_location(scene& s, const object_record& o) {
  if (s.runway_count >= runway_limit) return;
  s.runway_list[static_cast<size_t>(s.runway_count++)] = {o.east, o.north, o.params[1], 100.0f * o.params[2]};
  const int32_t n = std::clamp(s.location_count, 0, place_capacity);
  for (int32_t i = 0; i < n; ++i) {
    const auto& l = s.locations[static_cast<size_t>(i)];
    if (std::fabs(l[0] - o.east) < same_place_degrees && std::fabs(l[1] - o.north) < same_place_degrees) return;
  }
  if (s.location_count < location_limit)
    s.locations[static_cast<size_t>(s.location_count++)] = {o.east, o.north, o.params[1] + quarter_turn};
}

uint32_t beacon_rgb(const float* p) {
  auto byte = [](float v) { return static_cast<uint32_t>(truncate_to_int32(v)) & 0xFFu; };
  return 0xC0000000u | byte(p[2]) << 16 | byte(p[3]) << 8 | byte(p[4]);
}

void add_beacon(scene& s, const char* name, const object_record& o) {
  if (s.beacon_count >= beacon_limit) return;
  uint32_t colour = 0;
  int32_t kind = 0;
  if (contains(name, "[Blink")) {
    colour = beacon_rgb(o.params.data()), kind = 0;
  } else if (contains(name, "[Decal")) {
    colour = beacon_rgb(o.params.data()), kind = 1;
  } else if (contains(name, "[Beam")) {
    colour = 0xC0FFFFFFu, kind = 2;
  } else if (contains(name, ".def")) {
    blinker::definition_color(name, &colour), kind = 3;
  } else {
    return;
  }
  const size_t b = static_cast<size_t>(s.beacon_count++);
  s.beacon_positions[b] = {o.east, o.north};
  s.beacon_colours[b] = colour;
  s.beacon_kinds[b] = kind;
}

bool read_object_file(scene& s, const char* file, bool relative, int32_t depth);

// The file of that name as this load found and read it; null for a name
// that would leave the folders or that neither folder holds. A std::map
// keeps each text in place while further files are added.
const object_file_text* object_file_of_load(const char* file) {
  const auto [at, added] = g_object_load.files.try_emplace(file);
  object_file_text& f = at->second;
  if (added && object_file_path(file, &f.path)) {
    f.found = true;
    f.native_path = fs_native_path(f.path);
    f.read = fs_read_whole_file(f.path, f.text);
  }
  return f.found ? &f : nullptr;
}

// One object line of an object file into the tables.
void read_object_line(scene& s, std::string_view line, const std::string& path, int32_t number, bool relative,
                      const group_frame& g, int32_t depth) {
  char name[mesh_name_size] = {};
  float v[7] = {};
  if (!parse_name_and_numbers(line, name, sizeof name, v, 7)) {
    g_app.log_message("Skipped %s line %d: not a number", path.c_str(), number);
    return;
  }
  const int32_t entry = s.mesh_count;
  const size_t e = static_cast<size_t>(entry);
  object_record& o = s.object_records[static_cast<size_t>(s.object_count)];
  std::memcpy(s.mesh_names[e].data(), name, sizeof name);
  auto& placement = s.mesh_placements[e];
  for (int k = 0; k < 5; ++k) placement[static_cast<size_t>(k)] = v[k + 2];
  placement[5] = 0;
  o.x = v[0];
  o.z = v[1];

  if (contains(name, ".txt")) {
    const bool group_relative = !contains(name, "abs_");
    char group[mesh_name_size];
    std::memcpy(group, name, sizeof group);
    read_object_file(s, group, group_relative, depth + 1);
    // The group's own line adds nothing; its slot may hold that line still.
    clear_entry(s, s.mesh_count);
    return;
  }
  placement[5] = resolve_present(s.mesh_names[e].data(), mesh_name_size, &g_object_load);
  const char* resolved = s.mesh_names[e].data();

  float p[5] = {v[2], v[3], v[4], v[5], v[6]};
  if (relative) {
    const float c = std::cos(g.heading), sn = std::sin(g.heading);
    const float x = o.x, z = o.z;
    o.x = g.dx + g.sx * (x * c - z * sn);
    o.z = g.dz + g.sx * (x * sn + z * c);
    adjust_for_group(resolved, p, g);
  } else {
    s.terrain.geo_to_grid(v[0], v[1], &o.x, &o.z);
  }
  if (!std::isfinite(o.x) || !std::isfinite(o.z)) {
    g_app.log_message("Skipped %s line %d: not a number", path.c_str(), number);
    clear_entry(s, entry);
    return;
  }
  g_world.grid_to_geo(&o.east, &o.north, o.x, o.z);
  for (int k = 0; k < 5; ++k) o.params[static_cast<size_t>(k)] = p[k];

  if (contains(resolved, "runway")) add_runway_and_location(s, o);
  add_beacon(s, resolved, o);

  const int32_t same = earlier_entry(s, resolved, entry);
  int32_t index = entry;
  if (same >= 0) {
    index = same;
    clear_entry(s, entry);
  } else {
    ++s.mesh_count;
  }
  s.object_mesh_index[static_cast<size_t>(s.object_count)] = index;
  s.object_frames[static_cast<size_t>(s.object_count)] = nullptr;
  ++s.object_count;
  const bool from_group = g_open_object_files.size() > 1;
  if (from_group) ++g_object_load.group_objects;
  g_source.entry_lines.push_back(from_group ? -g_outermost_line : g_outermost_line);
}

bool read_object_file(scene& s, const char* file, bool relative, int32_t depth) {
  group_frame g;
  if (relative) {
    if (!s.allocate_object_tables() || s.mesh_count >= mesh_table_capacity || s.object_count >= object_capacity)
      return false;
    // The line that named the group was just read into the current slots.
    object_record& o = s.object_records[static_cast<size_t>(s.object_count)];
    const auto& line = s.mesh_placements[static_cast<size_t>(s.mesh_count)];
    s.terrain.geo_to_grid(o.x, o.z, &o.x, &o.z);
    g = {o.x, o.z, line[1], line[2], line[3], line[4]};
  }
  if (depth >= group_depth_limit) {
    g_app.log_message("Group %s not read: groups nested deeper than %d", file, group_depth_limit);
    return false;
  }
  const bool in_group = !g_open_object_files.empty();
  if (in_group && g_object_load.groups_stopped) return false;
  const object_file_text* source = file ? object_file_of_load(file) : nullptr;
  if (!source) {
    if (file && *file && !utilities::is_data_name(file)) g_app.log_message("Refused object file name %s", file);
    return false;
  }
  const std::string& path = source->path;
  for (const std::string& open : g_open_object_files) {
    if (open == source->native_path) {
      g_app.log_message("Group %s not read: it is being read already", path.c_str());
      return false;
    }
  }
  if (!source->read) return false;
  if (!s.allocate_object_tables()) return false;
  if (!relative) s.imported_scenery = 0;

  if (!in_group) {
    g_source = object_file_source{};
    g_source.tables = &s;
    g_source.path = path;
    g_source.text_size = source->text.size();
    g_source.text_hash = object_text_hash(source->text);
    g_source.first_entry = s.object_count;
  }
  g_open_object_files.push_back(source->native_path);
  scenery_line_cursor lines(source->text);
  std::string_view line;
  bool too_long = false;
  int32_t object_lines = 0;
  while (s.mesh_count < mesh_table_capacity && s.object_count < object_capacity && lines.next(&line, &too_long)) {
    if (in_group && !g_object_load.groups_stopped) {
      if (++g_object_load.group_lines > group_line_limit) {
        g_app.log_message("Group %s not read further: groups gave more than %d lines in this load", path.c_str(),
                          static_cast<int>(group_line_limit));
        g_object_load.groups_stopped = true;
      } else if (g_object_load.group_objects >= group_object_limit) {
        g_app.log_message("Groups of %s not read further: they made %d objects, the most one file's groups may make",
                          g_source.path.c_str(), static_cast<int>(group_object_limit));
        g_object_load.groups_stopped = true;
      }
    }
    if (in_group && g_object_load.groups_stopped) break;
    if (too_long) {
      g_app.log_message("Skipped %s line %d: longer than %d characters", path.c_str(), lines.number(),
                        static_cast<int>(scenery_line_limit));
      continue;
    }
    if (is_blank_line(line)) continue;
    if (line.find("//") != std::string_view::npos) {
      if (line.find("Imported Scenery") != std::string_view::npos) s.imported_scenery = 1;
      continue;
    }
    if (++object_lines % object_status_interval == 0) g_world.print_status("Loading Objects");
    if (!s.reserve_object_entries(s.object_count + 1)) break;
    if (!in_group) g_outermost_line = lines.number();
    read_object_line(s, line, path, lines.number(), relative, g, depth);
  }
  g_open_object_files.pop_back();
  return true;
}

std::string scenery_file(const char* file) {
  return std::string("scenery\\") + g_world.scenery_name + "\\" + (file ? file : "");
}

// A file name of the scenery's own folder from outside (a caller's): a plain
// data name only.
bool scenery_file_path(const char* file, std::string* path) {
  if (!file || !*file || !utilities::is_data_name(file) || !g_world.scenery_name[0]) return false;
  *path = scenery_file(file);
  return true;
}

void write_index_names(FILE* f, const scene& s, int32_t names) {
  std::fprintf(f, "\n[object_index]\n\n");
  for (int32_t i = 0; i < names; ++i) {
    const auto& p = s.mesh_placements[static_cast<size_t>(i)];
    std::fprintf(f, "%s\t%f\t%f\t%f\t%f\t%f\n", s.mesh_names[static_cast<size_t>(i)].data(), p[0], p[1], p[2], p[3],
                 p[4]);
  }
  std::fprintf(f, "\n[object_list]\n\n");
}

// One record of a tile object file.
struct tile_record {
  char name[array_word_size] = {};
  float x = 0, z = 0;
  float p[5] = {};
  int32_t cell = 0;
  int32_t texture = 0;
};

void scale_tile_record(tile_record& r, float s) {
  const char* n = r.name;
  if (contains(n, "[Fire]") || contains(n, "[Smoke]") || contains(n, "[Light]") || contains(n, "[Thermal]")) return;
  if (contains(n, "[Path")) {
    r.p[2] *= s, r.p[3] *= s;
  } else if (contains(n, "[LightArray]")) {
    r.p[0] *= s, r.p[1] *= s;
  } else if (contains(n, "[Decal") || contains(n, "[Beam]") || contains(n, "[Blink]")) {
  } else if (contains(n, "array")) {
    r.p[1] *= s, r.p[4] *= s;
  } else if (contains(n, "decal")) {
  } else if (contains(n, "patch") || contains(n, "runway") || contains(n, "group")) {
    r.p[2] *= s, r.p[3] *= s, r.p[4] *= s;
  } else if (contains(n, "road") || contains(n, "track")) {
    r.p[2] *= s, r.p[3] *= s;
  }
}

}  // namespace

const object_file_source& last_object_file_source() { return g_source; }

uint64_t object_text_hash(std::string_view text) {
  uint64_t h = 14695981039346656037ull;
  for (const char c : text) {
    h ^= static_cast<uint8_t>(c);
    h *= 1099511628211ull;
  }
  return h;
}

bool scene::load_objects_file(const char* file, bool relative) {
  const bool whole_load = g_open_object_files.empty();
  if (whole_load) g_object_load = object_load{};
  const bool read = read_object_file(*this, file, relative, static_cast<int32_t>(g_open_object_files.size()));
  // The texts go with the load: the next one reads the files as they are then.
  if (whole_load) g_object_load = object_load{};
  return read;
}

bool scene::object_file_present(const char* file) {
  std::string path;
  return object_file_path(file, &path);
}

bool scene::object_index_present(const char* file) {
  std::string path;
  return scenery_file_path(file, &path) && fs_exists(path);
}

bool scene::load_object_index(const char* file) {
  std::string path, text;
  if (!scenery_file_path(file, &path) || !fs_read_whole_file(path, text)) return false;
  if (!allocate_object_tables()) return false;
  mesh_count = 0;
  object_count = 0;
  indexed_object_count = 0;
  int32_t section = 0, counted = 0;
  scenery_line_cursor lines(text);
  std::string_view line;
  bool too_long = false;
  while (lines.next(&line, &too_long)) {
    if (too_long) {
      g_app.log_message("Skipped %s line %d: longer than %d characters", path.c_str(), lines.number(),
                        static_cast<int>(scenery_line_limit));
      continue;
    }
    if (line.empty()) continue;
    if (line.find("[object_index]") != std::string_view::npos || line.find("[object_list]") != std::string_view::npos) {
      ++section;
      continue;
    }
    if (++counted % index_status_interval == 0) g_world.print_status("Loading Objects");
    if (section == 1 && mesh_count < index_name_limit) {
      char name[mesh_name_size] = {};
      float p[5];
      if (is_blank_line(line)) continue;
      if (!parse_name_and_numbers(line, name, sizeof name, p, 5)) {
        g_app.log_message("Skipped %s line %d: not a number", path.c_str(), lines.number());
        continue;
      }
      const size_t e = static_cast<size_t>(mesh_count++);
      std::memcpy(mesh_names[e].data(), name, sizeof name);
      for (size_t k = 0; k < 5; ++k) mesh_placements[e][k] = p[k];
      mesh_placements[e][5] = resolve_present(mesh_names[e].data(), mesh_name_size);
    } else if (section == 2 && object_count < index_placement_limit) {
      std::string_view rest = line;
      float x = 0, z = 0;
      int32_t k = 0;
      const std::string_view wx = next_scenery_word(&rest), wz = next_scenery_word(&rest),
                             wk = next_scenery_word(&rest);
      if (wx.empty()) continue;
      // Missing trailing fields read as 0, as in every object line.
      if (!parse_scenery_float(wx, &x) || (!wz.empty() && !parse_scenery_float(wz, &z)) ||
          (!wk.empty() && !parse_scenery_int(wk, &k))) {
        g_app.log_message("Skipped %s line %d: not a number", path.c_str(), lines.number());
        continue;
      }
      if (k < 0 || k >= mesh_count) {
        g_app.log_message("Skipped %s line %d: no object %d", path.c_str(), lines.number(), k);
        continue;
      }
      if (!reserve_object_entries(object_count + 1)) break;
      const size_t i = static_cast<size_t>(object_count++);
      object_record& o = object_records[i];
      o = object_record{};
      o.x = x;
      o.z = z;
      g_world.grid_to_geo(&o.east, &o.north, x, z);
      object_mesh_index[i] = k;
      object_frames[i] = nullptr;
    }
  }
  indexed_object_count = object_count;
  return true;
}

bool scene::write_tile_objects_index(const char* file) {
  std::string path;
  if (!scenery_file_path(file, &path)) return false;
  fs_atomic_file out;
  if (!out.open(path)) return false;

  const int32_t T = std::max(1, terrain.cells_per_patch);
  const int32_t C = terrain.cols, R = terrain.rows;
  const float L = terrain.cell_size;
  std::vector<tile_record> records;
  records.reserve(tile_record_limit);
  const int32_t rules = std::clamp(terrain.texture_count, 0, max_texture_rules);
  for (int32_t k = 0; k < rules && static_cast<int32_t>(records.size()) < tile_record_limit; ++k) {
    char name[utilities::path_size] = {};
    copy_field(name, sizeof name, terrain.texture_names[static_cast<size_t>(k)].data());
    char* dot = std::strchr(name, '.');
    if (!dot) continue;
    std::snprintf(dot, sizeof name - static_cast<size_t>(dot - name), ".txt");
    if (!utilities::find_resource_file(name, sizeof name, name)) continue;
    std::string text;
    if (!fs_read_whole_file(name, text)) continue;
    float s = 0;
    scenery_line_cursor lines(text);
    std::string_view line;
    bool too_long = false;
    while (static_cast<int32_t>(records.size()) < tile_record_limit && lines.next(&line, &too_long)) {
      if (too_long) {
        g_app.log_message("Skipped %s line %d: longer than %d characters", name, lines.number(),
                          static_cast<int>(scenery_line_limit));
        continue;
      }
      if (line.empty()) continue;
      if (line.front() == 0) break;
      if (static_cast<unsigned char>(line.front()) <= 64) {
        const size_t at = line.find("tile size =");
        if (at == std::string_view::npos) continue;
        std::string_view rest = line.substr(at + 11);
        float c = 0;
        if (parse_scenery_float(next_scenery_word(&rest), &c) && c > 100.0f) {
          s = static_cast<float>(T) * L / c;
          if (std::fabs(s - 1.0f) < 0.01f) s = 0;
        }
        continue;
      }
      tile_record r;
      float v[7];
      if (!parse_name_and_numbers(line, r.name, sizeof r.name, v, 7)) {
        g_app.log_message("Skipped %s line %d: not a number", name, lines.number());
        continue;
      }
      // The fractions index the texture map: outside the tile they would
      // read beyond it.
      if (!(v[0] >= 0.0f && v[0] <= 1.0f && v[1] >= 0.0f && v[1] <= 1.0f)) {
        g_app.log_message("Skipped %s line %d: outside the tile", name, lines.number());
        continue;
      }
      r.x = v[0];
      r.z = v[1];
      for (int q = 0; q < 5; ++q) r.p[q] = v[q + 2];
      r.cell = static_cast<int32_t>(r.z * static_cast<float>(T)) * C + static_cast<int32_t>(r.x * static_cast<float>(T));
      r.texture = k;
      if (s != 0) scale_tile_record(r, s);
      records.push_back(r);
    }
  }

  bool overflow = static_cast<int32_t>(records.size()) >= tile_record_limit;
  if (!overflow) {
    FILE* f = out.file();
    std::fprintf(f, "\n[object_index]\n\n");
    for (const tile_record& r : records)
      std::fprintf(f, "%s\t%f\t%f\t%f\t%f\t%f\n", r.name, r.p[0], r.p[1], r.p[2], r.p[3], r.p[4]);
    std::fprintf(f, "\n[object_list]\n\n");
    const int64_t cells = static_cast<int64_t>(R) * C;
    const uint8_t* map = terrain.texture_map.get();
    int64_t written = 0;
    for (int32_t row0 = 0; map && row0 < R - T && !overflow; row0 += T)
      for (int32_t col0 = 0; col0 < C - T && !overflow; col0 += T)
        for (size_t r = 0; r < records.size(); ++r) {
          const tile_record& q = records[r];
          const int64_t cell = static_cast<int64_t>(q.cell) + static_cast<int64_t>(row0) * C + col0;
          if (cell < 0 || cell >= cells || map[cell] != q.texture) continue;
          std::fprintf(f, "%f\t%f\t%d\n", (static_cast<float>(col0) + q.x * static_cast<float>(T)) * L,
                       (static_cast<float>(row0) + q.z * static_cast<float>(T)) * L, static_cast<int>(r));
          if (++written > index_placement_limit - 1) {
            overflow = true;
            break;
          }
        }
  }
  if (overflow) {
    out.abandon();
    if (!out.open(path)) return false;
    out.write(failure_comment);
    out.commit();
    g_app.log_message("Too many tile objects for %s", path.c_str());
    return false;
  }
  return out.commit();
}

bool scene::import_auto_objects(const char* source, const char* target) {
  mesh_count = 0;
  object_count = 0;
  indexed_object_count = 0;
  std::string from, to, text;
  if (!scenery_file_path(source, &from) || !scenery_file_path(target, &to) || !fs_read_whole_file(from, text))
    return false;
  if (!allocate_object_tables()) return false;
  scenery_line_cursor lines(text);
  std::string_view line;
  bool too_long = false;
  while (mesh_count < mesh_table_capacity && object_count < object_capacity && lines.next(&line, &too_long)) {
    if (too_long) {
      g_app.log_message("Skipped %s line %d: longer than %d characters", from.c_str(), lines.number(),
                        static_cast<int>(scenery_line_limit));
      continue;
    }
    if (is_blank_line(line) || line.find("//") != std::string_view::npos) continue;
    char name[mesh_name_size] = {};
    float v[7];
    if (!parse_name_and_numbers(line, name, sizeof name, v, 7)) {
      g_app.log_message("Skipped %s line %d: not a number", from.c_str(), lines.number());
      continue;
    }
    if (!reserve_object_entries(object_count + 1)) break;
    object_record& o = object_records[static_cast<size_t>(object_count)];
    terrain.geo_to_grid(v[0], v[1], &o.x, &o.z);
    if (!std::isfinite(o.x) || !std::isfinite(o.z)) continue;
    g_world.grid_to_geo(&o.east, &o.north, o.x, o.z);
    for (size_t k = 0; k < 5; ++k) o.params[k] = v[k + 2];
    int32_t index = -1;
    for (int32_t i = 0; i < mesh_count && index < 0; ++i) {
      const auto& p = mesh_placements[static_cast<size_t>(i)];
      if (std::strcmp(mesh_names[static_cast<size_t>(i)].data(), name) == 0 && std::fabs(p[2] - v[4]) < 0.001f &&
          std::fabs(p[3] - v[5]) < 0.001f && std::fabs(p[4] - v[6]) < 0.001f)
        index = i;
    }
    if (index < 0) {
      index = mesh_count++;
      std::memcpy(mesh_names[static_cast<size_t>(index)].data(), name, sizeof name);
      auto& p = mesh_placements[static_cast<size_t>(index)];
      for (size_t k = 0; k < 5; ++k) p[k] = v[k + 2];
      p[5] = 0;
    }
    object_mesh_index[static_cast<size_t>(object_count)] = index;
    object_frames[static_cast<size_t>(object_count)] = nullptr;
    ++object_count;
  }
  fs_atomic_file out;
  bool ok = out.open(to);
  if (ok) {
    write_index_names(out.file(), *this, mesh_count);
    for (int32_t i = 0; i < object_count; ++i) {
      const object_record& o = object_records[static_cast<size_t>(i)];
      std::fprintf(out.file(), "%f\t%f\t%d\n", o.x, o.z, static_cast<int>(object_mesh_index[static_cast<size_t>(i)]));
    }
    ok = out.commit();
  }
  for (int32_t i = 0; i < mesh_count; ++i) {
    mesh_names[static_cast<size_t>(i)].fill(0);
    mesh_placements[static_cast<size_t>(i)].fill(0.0f);
  }
  mesh_count = 0;
  object_count = 0;
  indexed_object_count = 0;
  return ok;
}

void scene::apply_array_table() {
  std::string text;
  if (!fs_read_whole_file("common\\array_table.txt", text)) return;
  struct pair {
    char old_name[array_word_size] = {};
    char new_name[array_word_size] = {};
  };
  std::vector<pair> pairs;
  scenery_line_cursor lines(text);
  std::string_view line;
  bool too_long = false;
  while (static_cast<int32_t>(pairs.size()) < array_table_limit && lines.next(&line, &too_long)) {
    if (too_long || is_blank_line(line) || line.find("//") != std::string_view::npos) continue;
    std::string_view rest = line;
    const std::string_view a = next_scenery_word(&rest), b = next_scenery_word(&rest);
    if (a.empty() || b.empty()) continue;
    pair p;
    copy_field(p.old_name, sizeof p.old_name, a);
    copy_field(p.new_name, sizeof p.new_name, b);
    if (!utilities::is_data_name(p.new_name)) {
      g_app.log_message("Refused array table name %s", p.new_name);
      continue;
    }
    pairs.push_back(p);
  }
  const int32_t rules = std::clamp(terrain.array_count, 0, max_array_rules);
  for (int32_t i = 0; i < rules; ++i) {
    auto& look = terrain.array_names[static_cast<size_t>(i)];
    for (const pair& p : pairs)
      if (std::strcmp(look.data(), p.old_name) == 0) {
        copy_field(look.data(), look.size(), p.new_name);
        break;
      }
  }
  const int32_t names = std::clamp(mesh_count, 0, mesh_table_capacity);
  for (int32_t i = 0; i < names; ++i) {
    auto& name = mesh_names[static_cast<size_t>(i)];
    const char* slash = std::strrchr(name.data(), '\\');
    const char* tail = slash ? slash + 1 : name.data();
    for (const pair& p : pairs)
      if (std::strcmp(tail, p.old_name) == 0) {
        std::snprintf(name.data(), name.size(), "common\\%s", p.new_name);
        break;
      }
  }
}
