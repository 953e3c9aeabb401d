// The scenery designer's object files: the user object list objects.txt
// (with ten rotating backups), the generated list tile_objects.txt, and the
// absolute, relative and tile-unit exchange files of a group of objects.
// The scene's object loaders read them back; every line is the name, then
// seven numbers, separated by tabs.
//
// Every file is replaced whole (written beside its target, then renamed
// over it), so a failed save keeps the old file. A name the loaders would
// misread (holding white space, or in a tile-unit file too long for its
// field or starting like a comment) is not written at all; the writers
// count such objects for the caller's status line.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "app/utilities.h"
#include "effects/smoke.h"
#include "ocean_sky/floater.h"
#include "platform/fs/fs.h"
#include "scene/object_file_source.h"
#include "scene/scene.h"
#include "scene/scenery_text.h"
#include "scene_graph/frame.h"
#include "scene_graph/light.h"
#include "scene_graph/sframe.h"
#include "scene_graph/skinned_mesh.h"
#include "scene_graph/visual.h"
#include "terrain/array.h"
#include "terrain/decal.h"

namespace {

constexpr const char* line_format = "%s\t%f\t%f\t%f\t%f\t%f\t%f\t%f\n";
// The tile-object generator reads names into fields of this size and takes
// a line starting below "A" for a comment.
constexpr size_t tile_name_field = 40;
constexpr int32_t backup_count = 10;
// The next objects.txt backup; the first save of a run writes backup 0.
int32_t next_backup = 0;

// The last objects.txt this run wrote over the text its objects were read
// from: while the file holds what was written, a later save writes over
// that same text again, not over its own output, which the tables were
// never read from.
struct written_over {
  std::string path;
  std::string read_text;
  size_t written_size = 0;
  uint64_t written_hash = 0;
};
written_over last_written;

// Path tags of a row of coloured lights and decal tags of a steady light
// sprite, from the base colour (0..1); null keeps the file name.
const char* path_tag(const array& a) {
  if (a.vasi) return "[PathVASI]";
  if (a.strobe) return "[PathStrobe]";
  const double r = a.material.ambient.r, g = a.material.ambient.g, b = a.material.ambient.b;
  if (r > 0.9 && g > 0.9 && b > 0.9) return "[PathWhite]";
  if (r > 0.9) return "[PathRed]";
  if (g > 0.9) return "[PathGreen]";
  if (b > 0.9) return "[PathBlue]";
  return nullptr;
}

const char* decal_tag(const decal& d) {
  const double r = d.material.ambient.r, g = d.material.ambient.g, b = d.material.ambient.b;
  if (r > 0.9 && g > 0.9 && b > 0.9) return "[DecalWhite]";
  if (r > 0.9 && g < 0.1 && b < 0.1) return "[DecalRed]";
  if (r < 0.1 && b < 0.1 && g > 0.9) return "[DecalGreen]";
  if (r < 0.1 && g < 0.1 && b > 0.9) return "[DecalBlue]";
  return "[Decal]";
}

float row_length(const float* row) { return std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]); }

// The object's file name without folders. A model loaded from its night
// ("_n.") variant is written by its day name and, for plain meshes, one
// loaded from its broken ("_b.") variant by its whole name: the loader adds
// them back by kind. Other files keep "_n" (cardinal_n.def is the north
// mark, not a night variant of a file that does not exist).
void file_name_of(const frame* f, char* out, size_t size) {
  if (size == 0) return;
  const char* slash = std::strrchr(f->name, '\\');
  const char* from = slash ? slash + 1 : f->name;
  const size_t n = std::min(std::strlen(from), size - 1);
  std::memcpy(out, from, n);
  out[n] = 0;
  const size_t length = std::strlen(out);
  if (length < 2 || std::strcmp(out + length - 2, ".x") != 0) return;
  for (const char* tail : {"_n.", "_b."}) {
    if (tail[1] == 'b' && f->type != frame_type_mesh) break;
    if (char* at = std::strstr(out, tail)) std::memmove(at, at + 2, std::strlen(at + 2) + 1);
  }
}

// The kind table: how each kind of object fills its line. Rows are tried in
// order; the first whose frame type and case match is the object's.
constexpr int32_t any_type = -1;

enum class height_column {
  above_ground,  // world y minus the ground altitude at x, z
  as_held,       // the object's own value, values[0] below
  above_water,   // world y minus the water surface, no ground query
  above_tiles,   // world y above the tile frames, which stand at the grid's zero
};

struct kind_row {
  int32_t type;
  // The case within the type; null for every object of it.
  bool (*applies)(const frame& f);
  // Column 1 when it is a tag (null, or a null result, keeps the file name).
  const char* (*tag)(const frame& f, const char* file_name);
  height_column height;
  // The held height (as_held only), then V, A, B, C.
  void (*values)(const frame& f, float (&out)[5]);
};

template <class kind>
const kind& as(const frame& f) {
  return static_cast<const kind&>(f);
}

void put(float (&out)[5], float v, float a, float b, float c, float held = 0) {
  out[0] = held;
  out[1] = v;
  out[2] = a;
  out[3] = b;
  out[4] = c;
}

// Models: heading (radians) and the lengths of the local matrix's rows.
void heading_and_scales(const frame& f, float (&out)[5]) {
  put(out, frame_heading(&f), row_length(f.local.m[0]), row_length(f.local.m[1]), row_length(f.local.m[2]));
}

void smoke_values(const frame& f, float (&out)[5]) {
  const smoke& s = as<smoke>(f);
  put(out, s.start_size, static_cast<float>(s.colour_r), static_cast<float>(s.colour_g), static_cast<float>(s.colour_b));
}

void path_row_values(const frame& f, float (&out)[5]) {
  const array& a = as<array>(f);
  put(out, a.row_heading, a.row_spacing, a.row_length, a.width);
}

// Light colours as the object shows them now, 0..1 written as 0..255.
void light_array_values(const frame& f, float (&out)[5]) {
  const array& a = as<array>(f);
  const color4& c = a.material.diffuse;
  put(out, static_cast<float>(a.count), c.r * 255.0f, c.g * 255.0f, c.b * 255.0f, a.scattered_radius);
}

void plain_array_values(const frame& f, float (&out)[5]) {
  const array& a = as<array>(f);
  put(out, static_cast<float>(a.count), a.width, a.height, a.scattered_radius);
}

void light_decal_values(const frame& f, float (&out)[5]) {
  const decal& d = as<decal>(f);
  const color4& c = d.material.diffuse;
  put(out, d.width, c.r * 255.0f, c.g * 255.0f, c.b * 255.0f);
}

void plain_decal_values(const frame& f, float (&out)[5]) {
  const decal& d = as<decal>(f);
  put(out, 0, d.width, d.height, 1);
}

// Tracks and roads copy their builders' shape values; a track's own value
// stands in column 4.
void shape_values(const frame& f, float (&out)[5]) {
  const visual& v = as<visual>(f);
  put(out, v.shape[0], v.shape[1], v.shape[2], v.shape[3], v.shape[4]);
}

void skinned_values(const frame& f, float (&out)[5]) {
  const CSkinnedMesh& m = as<CSkinnedMesh>(f);
  put(out, frame_heading(&f), row_length(f.local.m[0]), m.anim_speed, m.trigger_distance);
}

void animated_hierarchy_values(const frame& f, float (&out)[5]) {
  const SHierarchy& h = as<SHierarchy>(f);
  put(out, frame_heading(&f), row_length(f.local.m[0]), h.anim_speed, h.trigger_distance);
}

// The light's colour without its brightness factor.
void light_values(const frame& f, float (&out)[5]) {
  const light& li = as<light>(f);
  const float k = li.diffuse_factor != 0 ? 1.0f / li.diffuse_factor : 1.0f;
  const color4& c = li.d3d_light.diffuse;
  put(out, li.d3d_light.range, c.r * k, c.g * k, c.b * k);
}

// A floater's scales are its model's, the first child's.
void floater_values(const frame& f, float (&out)[5]) {
  const frame* model = f.child_count > 0 ? f.children[0] : nullptr;
  if (model)
    put(out, frame_heading(&f), row_length(model->local.m[0]), row_length(model->local.m[1]),
        row_length(model->local.m[2]));
  else
    put(out, frame_heading(&f), 1, 1, 1);
}

bool is_fire(const frame& f) { return as<smoke>(f).is_fire; }
bool is_path_row_with_lights(const frame& f) { return as<array>(f).draw_all && as<array>(f).light_mode; }
bool is_path_row(const frame& f) { return as<array>(f).draw_all; }
bool is_light_array(const frame& f) { return as<array>(f).light_mode; }
bool is_blinking_sprite(const frame& f) { return as<decal>(f).light_mode && as<decal>(f).blinks; }
bool is_sprite(const frame& f) { return as<decal>(f).light_mode; }
bool is_track(const frame& f) { return as<visual>(f).is_track; }
// A group model: the loader stands it at its height above the tile frames,
// not above the ground.
bool is_group(const frame& f) { return std::strstr(f.name, "group") != nullptr; }
bool is_road(const frame& f) { return as<visual>(f).is_road; }

constexpr kind_row kind_table[] = {
    {frame_type_smoke, is_fire, [](const frame&, const char*) { return "[Fire]"; }, height_column::above_ground,
     smoke_values},
    {frame_type_smoke, nullptr, [](const frame&, const char*) { return "[Smoke]"; }, height_column::above_ground,
     smoke_values},
    {frame_type_array, is_path_row_with_lights, [](const frame& f, const char*) { return path_tag(as<array>(f)); },
     height_column::above_ground, path_row_values},
    {frame_type_array, is_path_row, nullptr, height_column::above_ground, path_row_values},
    {frame_type_array, is_light_array, [](const frame&, const char*) { return "[LightArray]"; },
     height_column::as_held, light_array_values},
    {frame_type_array, nullptr, nullptr, height_column::above_ground, plain_array_values},
    {frame_type_decal, is_blinking_sprite, [](const frame&, const char*) { return "[Blink]"; },
     height_column::above_ground, light_decal_values},
    {frame_type_decal, is_sprite, [](const frame& f, const char*) { return decal_tag(as<decal>(f)); },
     height_column::above_ground, light_decal_values},
    {frame_type_decal, nullptr, nullptr, height_column::above_ground, plain_decal_values},
    {frame_type_visual, is_track, nullptr, height_column::as_held, shape_values},
    {frame_type_visual, is_road, nullptr, height_column::above_ground, shape_values},
    {frame_type_visual, nullptr, nullptr, height_column::above_ground, heading_and_scales},
    {frame_type_skinned_mesh, nullptr, nullptr, height_column::above_ground, skinned_values},
    {frame_type_animated_hierarchy, nullptr, nullptr, height_column::above_ground, animated_hierarchy_values},
    {frame_type_light, nullptr, [](const frame&, const char*) { return "[Light]"; }, height_column::above_ground,
     light_values},
    {frame_type_floater, nullptr, nullptr, height_column::above_water, floater_values},
    {frame_type_hierarchy, is_group, nullptr, height_column::above_tiles, heading_and_scales},
    {any_type, nullptr,
     [](const frame&, const char* file) -> const char* { return std::strstr(file, "beam.x") ? "[Beam]" : nullptr; },
     height_column::above_ground, heading_and_scales},
};

const kind_row& kind_of(const frame& f) {
  for (const kind_row& k : kind_table)
    if ((k.type == f.type || k.type == any_type) && (!k.applies || k.applies(f))) return k;
  return kind_table[std::size(kind_table) - 1];
}

bool reads_back(const char* name) {
  if (!name[0]) return false;
  for (const char* p = name; *p; ++p)
    if (std::isspace(static_cast<unsigned char>(*p))) return false;
  return true;
}

bool reads_back_in_tile_file(const char* name) {
  return std::strlen(name) < tile_name_field && static_cast<unsigned char>(name[0]) >= 'A';
}

// Opens a file of the scenery's folder for replacing; logs a failure.
bool open_scenery_file(fs_atomic_file& out, const char* file) {
  if (!file || !*file || !utilities::is_data_name(file) || !g_world.scenery_name[0]) {
    g_app.log_message("Cannot write scenery file %s", file ? file : "");
    return false;
  }
  const std::string path = std::string("scenery\\") + g_world.scenery_name + "\\" + file;
  if (out.open(path)) return true;
  g_app.log_message("Cannot write %s", path.c_str());
  return false;
}

bool commit(fs_atomic_file& out) {
  const std::string path = out.target();
  if (out.commit()) return true;
  g_app.log_message("Cannot write %s", path.c_str());
  return false;
}

enum class columns { absolute, relative, tile_units };

// The selection in order, else every child of the objects root.
template <class visit>
void for_each_saved_object(const scene& s, visit&& f) {
  if (g_world.selection_count > 0) {
    for (int32_t i = 0; i < std::min(g_world.selection_count, selection_capacity); ++i)
      if (const frame* o = g_world.selection[static_cast<size_t>(i)])
        if (!o->not_saved) f(o);
    return;
  }
  if (!s.objects) return;
  for (int32_t i = 0; i < s.objects->child_count; ++i)
    if (const frame* o = s.objects->children[i])
      if (!o->not_saved) f(o);
}

// One object line with columns 2 and 3 given.
void write_line(FILE* file, const scene::object_line& l, float column_2, float column_3) {
  std::fprintf(file, line_format, l.name, static_cast<double>(column_2), static_cast<double>(column_3),
               static_cast<double>(l.height), static_cast<double>(l.value), static_cast<double>(l.a),
               static_cast<double>(l.b), static_cast<double>(l.c));
}

}  // namespace

bool scene::object_line_values(const frame* f, object_line* out) {
  if (!f || !out) return false;
  object_line& l = *out;
  l = {};
  l.x = f->world.m[3][0];
  l.z = f->world.m[3][2];
  terrain.world_to_geo(&l.east, &l.north, l.x, l.z);
  const float tile = static_cast<float>(terrain.cells_per_patch) * terrain.cell_size;
  if (tile > 0) {
    // The fraction of the texture tile the object stands in: tiles start at
    // the grid's corner, and the grid lies the floating origin's offset
    // away from the world. Wrapped into 0..1 however far out the object is
    // (the generator drops fractions outside the tile).
    const double u = std::fmod(static_cast<double>(l.x) + g_world.origin_offset.x, tile) / tile;
    const double v = std::fmod(static_cast<double>(l.z) + g_world.origin_offset.z, tile) / tile;
    l.u = static_cast<float>(u - std::floor(u));
    l.v = static_cast<float>(v - std::floor(v));
    // A fraction just below 1 may round up to it in single precision.
    if (l.u >= 1.0f) l.u = 0;
    if (l.v >= 1.0f) l.v = 0;
  }
  l.dx = l.x - world.m[3][0];
  l.dz = l.z - world.m[3][2];
  file_name_of(f, l.name, sizeof l.name);
  const kind_row& kind = kind_of(*f);
  float values[5];
  kind.values(*f, values);
  if (const char* tag = kind.tag ? kind.tag(*f, l.name) : nullptr) std::snprintf(l.name, sizeof l.name, "%s", tag);
  switch (kind.height) {
    case height_column::above_ground: {
      float ground = 0;
      g_world.ground_altitude(l.x, l.z, &ground);
      l.height = f->world.m[3][1] - ground;
      break;
    }
    case height_column::as_held:
      l.height = values[0];
      break;
    case height_column::above_water:
      l.height = f->world.m[3][1] - (g_world.water_level - g_world.origin_offset.y);
      break;
    case height_column::above_tiles:
      l.height = f->world.m[3][1] + g_world.origin_offset.y;
      break;
  }
  l.value = values[1];
  l.a = values[2];
  l.b = values[3];
  l.c = values[4];
  return reads_back(l.name);
}

namespace {

// The object lines of the selection (or the objects root) in one kind of
// columns; objects whose names would not read back are counted.
void write_object_lines(scene& s, FILE* file, columns kind, int32_t* left_out) {
  for_each_saved_object(s, [&](const frame* f) {
    scene::object_line l;
    bool ok = s.object_line_values(f, &l);
    if (ok && kind == columns::tile_units) ok = reads_back_in_tile_file(l.name);
    if (!ok) {
      if (left_out) ++*left_out;
      return;
    }
    const float a = kind == columns::absolute ? l.east : kind == columns::relative ? l.dx : l.u;
    const float b = kind == columns::absolute ? l.north : kind == columns::relative ? l.dz : l.v;
    write_line(file, l, a, b);
  });
}

void start_count(int32_t* left_out) {
  if (left_out) *left_out = 0;
}

}  // namespace

bool scene::save_absolute_objects(const char* file, int32_t* left_out) {
  start_count(left_out);
  fs_atomic_file out;
  if (!open_scenery_file(out, file)) return false;
  std::fprintf(out.file(), "\n// User objects saved in geographic coordinates\n\n");
  write_object_lines(*this, out.file(), columns::absolute, left_out);
  return commit(out);
}

bool scene::save_relative_objects(const char* file, int32_t* left_out) {
  start_count(left_out);
  fs_atomic_file out;
  if (!open_scenery_file(out, file)) return false;
  float east = 0, north = 0;
  terrain.world_to_geo(&east, &north, world.m[3][0], world.m[3][2]);
  std::fprintf(out.file(), "\n// User objects saved in meters relative to camera\n// Original position = %f\t%f\n\n",
               static_cast<double>(east), static_cast<double>(north));
  write_object_lines(*this, out.file(), columns::relative, left_out);
  return commit(out);
}

bool scene::save_tile_unit_objects(const char* file, int32_t* left_out) {
  start_count(left_out);
  fs_atomic_file out;
  if (!open_scenery_file(out, file)) return false;
  const float tile = static_cast<float>(terrain.cells_per_patch) * terrain.cell_size;
  std::fprintf(out.file(), "\n// User objects saved in tile units at %s\n// Original tile size = %g\n\n", file,
               static_cast<double>(tile));
  write_object_lines(*this, out.file(), columns::tile_units, left_out);
  return commit(out);
}

bool scene::tile_objects_file_name(char* out, size_t size) const {
  if (!out || size == 0) return false;
  out[0] = 0;
  float x = world.m[3][0], z = world.m[3][2];
  const int32_t n = std::min(g_world.selection_count, selection_capacity);
  if (n > 0) {
    float sum_x = 0, sum_z = 0;
    int32_t counted = 0;
    for (int32_t i = 0; i < n; ++i)
      if (const frame* f = g_world.selection[static_cast<size_t>(i)]) {
        sum_x += f->world.m[3][0];
        sum_z += f->world.m[3][2];
        ++counted;
      }
    if (counted > 0) {
      x = sum_x / static_cast<float>(counted);
      z = sum_z / static_cast<float>(counted);
    }
  }
  if (!terrain.texture_map || terrain.cols <= 0 || terrain.rows <= 0 || !(terrain.cell_size > 0)) return false;
  const float gx = (x + g_world.origin_offset.x) / terrain.cell_size;
  const float gz = (z + g_world.origin_offset.z) / terrain.cell_size;
  // Off the grid there is no texture under the point.
  if (!(gx >= 0 && gz >= 0 && gx < static_cast<float>(terrain.cols) && gz < static_cast<float>(terrain.rows)))
    return false;
  const int64_t cell = static_cast<int64_t>(gz) * terrain.cols + static_cast<int64_t>(gx);
  const int32_t texture = terrain.texture_map[static_cast<size_t>(cell)];
  if (texture >= std::clamp(terrain.texture_count, 0, max_texture_rules)) return false;
  char name[rule_name_size] = {};
  std::snprintf(name, sizeof name, "%s", terrain.texture_names[static_cast<size_t>(texture)].data());
  if (char* dot = std::strchr(name, '.')) *dot = 0;
  if (!name[0]) return false;
  const int made = std::snprintf(out, size, "%s.txt", name);
  return made > 0 && static_cast<size_t>(made) < size;
}

namespace {

const char* without_folders(const char* name) {
  const char* slash = std::strrchr(name, '\\');
  return slash ? slash + 1 : name;
}

// Edited by the designer's tools since it was made.
bool edited(const frame* f) { return f && f->edited_in_design; }

// An entry's line as it was read: its name without folders, its stored
// position and values.
void stored_line(const scene& s, int32_t entry, int32_t name_index, scene::object_line* l) {
  *l = {};
  std::snprintf(l->name, sizeof l->name, "%s", without_folders(s.mesh_names[static_cast<size_t>(name_index)].data()));
  const object_record& r = s.object_records[static_cast<size_t>(entry)];
  l->east = r.east;
  l->north = r.north;
  l->height = r.params[0];
  l->value = r.params[1];
  l->a = r.params[2];
  l->b = r.params[3];
  l->c = r.params[4];
}

// The line of a live entry: its object as it stands when the designer
// edited it, else as it was read (an object may move by itself: a ferry
// on its route, a buoy on the swell). False, counted, for an edited object
// whose name would not read back.
bool entry_line(scene& s, int32_t entry, int32_t name_index, scene::object_line* l, int32_t* left_out) {
  const frame* f = s.object_frames[static_cast<size_t>(entry)];
  if (!edited(f)) {
    stored_line(s, entry, name_index, l);
    return true;
  }
  if (s.object_line_values(f, l)) return true;
  if (left_out) ++*left_out;
  return false;
}

std::string formatted_line(const char* name, const scene::object_line& l, const char* line_end) {
  char text[mesh_name_size + 160];
  std::snprintf(text, sizeof text, "%s\t%f\t%f\t%f\t%f\t%f\t%f\t%f%s", name, static_cast<double>(l.east),
                static_cast<double>(l.north), static_cast<double>(l.height), static_cast<double>(l.value),
                static_cast<double>(l.a), static_cast<double>(l.b), static_cast<double>(l.c), line_end);
  return text;
}

// The ending of a line of the read text ("\r\n", "\n", or none at the end).
const char* ending_of(std::string_view whole) {
  if (whole.size() >= 2 && whole.substr(whole.size() - 2) == "\r\n") return "\r\n";
  if (!whole.empty() && whole.back() == '\n') return "\n";
  return "";
}

// objects.txt written over the text it was read from: a line stands as it
// was read unless the objects it made were edited or deleted. An edited
// object's line keeps its name as written; a deleted one's line goes; a
// group line of which any object was edited or deleted gives way to the
// group's remaining objects, line by line. False, with nothing in `out`,
// when the tables no longer hold what that text made (another file read
// since, or the file changed on disk), so that the tables are written
// instead.
bool write_over_read_text(scene& s, const std::string& path, const std::string& text, std::string& out,
                          int32_t* left_out) {
  const object_file_source& source = last_object_file_source();
  const int32_t count = std::clamp(s.object_count, 0, s.object_table_size);
  const int32_t first = source.first_entry;
  if (source.tables != &s || fs_native_path(source.path) != fs_native_path(path) || first != s.indexed_object_count ||
      first < 0 || static_cast<size_t>(count - first) != source.entry_lines.size() ||
      source.text_size != text.size() || source.text_hash != object_text_hash(text))
    return false;
  // The entries of each line: [first, end).
  std::vector<std::pair<int32_t, int32_t>> made;
  for (int32_t e = first; e < count; ++e) {
    const size_t line = static_cast<size_t>(std::abs(source.entry_lines[static_cast<size_t>(e - first)]));
    if (made.size() <= line) made.resize(line + 1, {-1, -1});
    if (made[line].first < 0) made[line].first = e;
    made[line].second = e + 1;
  }
  const int32_t names = std::min(s.mesh_count, mesh_table_capacity);
  size_t at = 0;
  for (size_t number = 1; at < text.size(); ++number) {
    const size_t next = std::min(text.find('\n', at), text.size() - 1) + 1;
    const std::string_view whole(text.data() + at, next - at);
    at = next;
    if (number >= made.size() || made[number].first < 0) {
      out += whole;
      continue;
    }
    const auto [begin, end] = made[number];
    const char* line_end = ending_of(whole);
    const bool group = source.entry_lines[static_cast<size_t>(begin - first)] < 0;
    if (!group) {
      // The entry must still be this line's: its values as the line holds
      // them.
      const std::string_view line = whole.substr(0, whole.size() - std::strlen(line_end));
      char name[mesh_name_size];
      float v[7];
      if (end != begin + 1 || !parse_name_and_numbers(line, name, sizeof name, v, 7)) return false;
      const object_record& r = s.object_records[static_cast<size_t>(begin)];
      for (size_t k = 0; k < 5; ++k)
        if (std::memcmp(&r.params[k], &v[k + 2], sizeof(float)) != 0) return false;
      const int32_t name_index = s.object_mesh_index[begin];
      if (name_index < 0 || name_index >= names) continue;
      const frame* f = s.object_frames[static_cast<size_t>(begin)];
      if (!edited(f)) {
        out += whole;
        continue;
      }
      scene::object_line l;
      s.object_line_values(f, &l);
      const std::string_view written_name = line.substr(0, line.find_first_of(" \t"));
      out += formatted_line(std::string(written_name).c_str(), l, line_end);
      continue;
    }
    bool touched = false;
    for (int32_t e = begin; e < end && !touched; ++e)
      touched = s.object_mesh_index[e] < 0 || edited(s.object_frames[static_cast<size_t>(e)]);
    if (!touched) {
      out += whole;
      continue;
    }
    for (int32_t e = begin; e < end; ++e) {
      const int32_t name_index = s.object_mesh_index[e];
      scene::object_line l;
      if (name_index < 0 || name_index >= names || !entry_line(s, e, name_index, &l, left_out)) continue;
      out += formatted_line(l.name, l, *line_end ? line_end : "\n");
    }
  }
  return true;
}

// objects.txt from the tables alone: the entries after the generated ones.
std::string write_from_tables(scene& s, int32_t* left_out) {
  std::string out;
  if (s.mesh_count != 0) out += "\n// User objects saved in geographic coordinates\n\n";
  const int32_t count = std::clamp(s.object_count, 0, s.object_table_size);
  const int32_t names = std::min(s.mesh_count, mesh_table_capacity);
  for (int32_t i = std::max(0, s.indexed_object_count); i < count; ++i) {
    const int32_t name_index = s.object_mesh_index[i];
    scene::object_line l;
    if (name_index < 0 || name_index >= names || !entry_line(s, i, name_index, &l, left_out)) continue;
    out += formatted_line(l.name, l, "\n");
  }
  return out;
}

}  // namespace

bool scene::save_user_objects(int32_t* left_out) {
  start_count(left_out);
  if (!g_world.scenery_name[0]) return false;
  const std::string folder = std::string("scenery\\") + g_world.scenery_name + "\\";
  const std::string path = folder + "objects.txt";
  std::string read_text;
  const bool read = fs_read_whole_file(path, read_text);
  // A missing objects.txt leaves no backup; the save goes on.
  char backup[32];
  std::snprintf(backup, sizeof backup, "objects_%d.txt", next_backup);
  fs_copy_file(path, folder + backup, false);
  next_backup = (next_backup + 1) % backup_count;

  fs_atomic_file out;
  if (!open_scenery_file(out, "objects.txt")) return false;
  std::string text;
  int32_t over_text_left_out = 0;
  // The text the tables were read from: the file itself, or what this run
  // last wrote it over while the file still holds that output.
  std::string* over = &read_text;
  bool over_read = read && write_over_read_text(*this, path, read_text, text, &over_text_left_out);
  if (!over_read && read && last_written.path == fs_native_path(path) &&
      last_written.written_size == read_text.size() && last_written.written_hash == object_text_hash(read_text)) {
    over = &last_written.read_text;
    text.clear();
    over_text_left_out = 0;
    over_read = write_over_read_text(*this, path, *over, text, &over_text_left_out);
  }
  if (over_read) {
    if (left_out) *left_out += over_text_left_out;
  } else {
    text = write_from_tables(*this, left_out);
  }
  std::string added;
  for (int32_t i = 0; objects && i < objects->child_count; ++i) {
    const frame* f = objects->children[i];
    object_line l;
    if (!f || f->not_saved) continue;
    if (!object_line_values(f, &l)) {
      if (left_out) ++*left_out;
      continue;
    }
    added += formatted_line(l.name, l, "\n");
  }
  if (!added.empty()) {
    if (!text.empty() && text.back() != '\n') text += "\n";
    text += "\n// User objects added in geographic coordinates\n\n" + added;
  }
  out.write(text);
  // A failed commit leaves the file as it was, so the record still fits it.
  if (!commit(out)) return false;
  if (over_read) {
    std::string kept = std::move(*over);
    last_written = {fs_native_path(path), std::move(kept), text.size(), object_text_hash(text)};
  } else {
    last_written = {};
  }
  return true;
}

bool scene::save_generated_objects() {
  fs_atomic_file out;
  if (!open_scenery_file(out, "tile_objects.txt")) return false;
  FILE* file = out.file();
  const int32_t names = std::clamp(mesh_count, 0, mesh_table_capacity);
  const int32_t tile_entries = std::clamp(indexed_object_count, 0, std::clamp(object_count, 0, object_table_size));
  if (names > 0) {
    // Names objects.txt added after the tile entries are left out.
    int32_t written = names;
    if (tile_entries > 0) {
      written = 0;
      for (int32_t i = 0; i < tile_entries; ++i)
        if (object_mesh_index[i] >= 0) written = std::max(written, std::min(object_mesh_index[i] + 1, names));
    }
    std::fprintf(file, "\n[object_index]\n\n");
    for (int32_t i = 0; i < written; ++i) {
      const char* stored = mesh_names[static_cast<size_t>(i)].data();
      const char* slash = std::strrchr(stored, '\\');
      const auto& p = mesh_placements[static_cast<size_t>(i)];
      std::fprintf(file, "%s\t%f\t%f\t%f\t%f\t%f\n", slash ? slash + 1 : stored, static_cast<double>(p[0]),
                   static_cast<double>(p[1]), static_cast<double>(p[2]), static_cast<double>(p[3]),
                   static_cast<double>(p[4]));
    }
  }
  // A list whose tile entries are all deleted has no section at all.
  bool any_tile_entry = false;
  for (int32_t i = 0; i < tile_entries && !any_tile_entry; ++i) any_tile_entry = object_mesh_index[i] >= 0;
  if (any_tile_entry) {
    std::fprintf(file, "\n[object_list]\n\n");
    for (int32_t i = 0; i < tile_entries; ++i)
      if (object_mesh_index[i] >= 0)
        std::fprintf(file, "%f\t%f\t%d\n", static_cast<double>(object_records[i].x),
                     static_cast<double>(object_records[i].z), object_mesh_index[i]);
  }
  return commit(out);
}
