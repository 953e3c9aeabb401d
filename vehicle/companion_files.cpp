// The small files beside a vehicle's definition that place things on it:
// "components.cfg" (the components it is assembled from), "cables.cfg"
// (the 16 dock points), "box.cfg" (the model box), "views.cfg" (the
// cockpit view positions) and "trails.cfg" (the vapour trails).
//
// Each is read whole into memory and parsed into temporaries; a file that
// is cut short, holds something other than a finite number where one
// belongs, or gives impossible values is refused as a whole with
// "Failed to load %s", and the vehicle keeps what it has without the file.
// Writers replace their file in one piece or log "Failed to save %s" and
// leave the old one.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/utilities.h"
#include "dynamics/rigid_body.h"
#include "effects/flame.h"
#include "platform/fs/fs.h"
#include "platform/number_text.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_files.h"

namespace {

// "components.cfg" lines are at most 119 characters.
constexpr size_t component_line_limit = 119;
constexpr int max_skipped_lines = 100;
// Dock points: the width and length factors of half the box, by point.
constexpr std::array<float, vehicle_dock_capacity> dock_across = {
    -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0, 0, -0.25f, 0.25f, -0.25f, 0.25f, -0.25f, 0.25f};
constexpr std::array<float, vehicle_dock_capacity> dock_along = {
    0.85f, 0.85f, -0.85f, -0.85f, -0.5f, -0.5f, 0.5f, 0.5f, 0.85f, -0.85f, 0.75f, 0.75f, -0.85f, -0.85f, 0.75f, 0.75f};
// The share of the box width a hull stands out of the water, below which a
// line is fastened: a catamaran's hulls are slimmer.
constexpr float hull_height_share = 0.25f, catamaran_hull_height_share = 0.1f;
constexpr float trail_grey = 0.75f;
// The first vehicle types that fly with wings: hang glider to paraplane.
constexpr int32_t last_winged_type = vehicle_paraplane;

bool refuse(const std::string& path) {
  g_app.log_message("Failed to load %s", path.c_str());
  return false;
}

// `count` finite numbers from the words, refusing the file otherwise.
bool read_numbers(word_reader& words, float* out, size_t count) {
  std::string_view w;
  for (size_t i = 0; i < count; ++i)
    if (!words.next(&w) || !whole_decimal(w, &out[i])) return false;
  return true;
}

void put_fixed3(std::string& text, const char* format, float x, float y, float z) {
  char line[128];
  std::snprintf(line, sizeof line, format, static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
  text += line;
}

std::string general(float x) {
  char number[48];
  format_number(number, sizeof number, x);
  return number;
}

struct component_line {
  std::string name;
  float x = 0, y = 0, z = 0;
};

// "name x y z": missing numbers count as 0, a word that is no number ends
// the numbers. False (the line refused) for a number out of range.
bool parse_component_line(std::string_view line, component_line* out) {
  word_reader words{line};
  std::string_view name;
  if (!words.next(&name)) return false;
  out->name.assign(name);
  std::string_view rest = line.substr(words.at);
  float* fields[] = {&out->x, &out->y, &out->z};
  for (float* f : fields) {
    size_t i = 0;
    while (i < rest.size() && is_blank_char(rest[i])) ++i;
    rest.remove_prefix(i);
    float v = 0;
    size_t used = 0;
    if (!leading_decimal(rest, &v, &used)) break;
    if (!std::isfinite(v)) return false;
    *f = v;
    rest.remove_prefix(used);
  }
  return true;
}

// The model's box corners; false without a model.
bool model_box(const vehicle& v, vec3* lo, vec3* hi) {
  if (!v.model) return false;
  *lo = v.model->box_min;
  *hi = v.model->box_max;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- components

void vehicle::read_components() {
  const std::string path = vehicle_file_path(*this, "components.cfg");
  std::string text;
  if (read_vehicle_file(path, text) != file_read::ok) {
    read_elements();
    return;
  }
  std::vector<component_line> parsed;
  line_reader lines{text};
  std::string_view line;
  int skipped = 0;
  while (skipped < max_skipped_lines && lines.next(&line)) {
    if (line.size() > component_line_limit) {
      g_app.log_message("Line too long in %s", path.c_str());
      skipped = 0;
      continue;
    }
    if (line.empty() || line.find("//") != std::string_view::npos) {
      ++skipped;
      continue;
    }
    skipped = 0;
    component_line c;
    if (!parse_component_line(line, &c)) {
      g_app.log_message("Number out of range in %s", path.c_str());
      continue;
    }
    if (!is_safe_file_name(c.name)) {
      g_app.log_message("Component name refused in %s", path.c_str());
      continue;
    }
    parsed.push_back(c);
  }
  // The components' elements hang under one main element of the vehicle's
  // own, unnamed and with the node defaults.
  if (!main_element) {
    rigid_body* root = new (std::nothrow) rigid_body;
    if (!root) return;
    root->kind = element_body;
    main_element = root;
    if (element_count >= 0 && element_count < vehicle_element_capacity)
      element_list[static_cast<size_t>(element_count++)] = root;
  }
  for (const component_line& c : parsed) add_component(c.name.c_str(), c.x, c.y, c.z);
}

void vehicle::write_components() { write_vehicle_components(*this); }

bool write_vehicle_components(const vehicle& v) {
  const std::string path = vehicle_file_path(v, "components.cfg");
  if (v.component_count <= 0) {
    utilities::delete_file(path.c_str());
    return !fs_exists(path);
  }
  std::string text = "// vehicle components file\n// component name, x, y, z\n\n";
  const int32_t n = std::min(v.component_count, vehicle_component_capacity);
  for (int32_t i = 0; i < n; ++i) {
    const hierarchy* h = v.components[static_cast<size_t>(i)];
    if (!h) continue;
    text += h->name;
    put_fixed3(text, "\t%4.2f\t%4.2f\t%4.2f\n", h->local_x(), h->local_y(), h->local_z());
  }
  return save_vehicle_file(path, text);
}

// ---------------------------------------------------------------- dock points

void vehicle::read_cables() {
  vec3 lo, hi;
  model_box(*this, &lo, &hi);
  const float half_width = 0.5f * (hi.x - lo.x), half_length = 0.5f * (hi.z - lo.z);
  const float centre_z = 0.5f * (lo.z + hi.z);
  // Fastened half a box width above the main gear's height.
  for (size_t i = 0; i < dock_points.size(); ++i)
    dock_points[i] = {dock_across[i] * half_width, main_gear_y + half_width, centre_z + dock_along[i] * half_length};
  const float share = has_catamaran ? catamaran_hull_height_share : hull_height_share;
  const float h = std::max(0.0f, share * (hi.x - lo.x) - boat_alt);
  auto line_point = [&](vec3& point, float kx, float ky, float kz, const rigid_body* line) {
    if (kx != 0 || ky != 0 || kz != 0) {
      point = {kx, ky - h, kz};
    } else if (line) {
      point = {line->local.m[3][0], line->local.m[3][1] - h + boat_cgy, line->local.m[3][2] + centre_z};
    }
  };
  line_point(dock_points[8], cable_x, cable_y, cable_z, tow_cable);
  line_point(dock_points[9], hook_x, hook_y, hook_z, hook_cable);

  const std::string path = vehicle_file_path(*this, "cables.cfg");
  std::string text;
  const file_read got = read_vehicle_file(path, text);
  if (got == file_read::missing) {
    // From the first load on the file exists, and later loads read it.
    write_cables();
    return;
  }
  if (got != file_read::ok) return;
  std::array<float, vehicle_dock_capacity * 3> numbers{};
  word_reader words{text};
  if (!read_numbers(words, numbers.data(), numbers.size())) {
    refuse(path);
    return;
  }
  for (size_t i = 0; i < dock_points.size(); ++i)
    dock_points[i] = {numbers[3 * i], numbers[3 * i + 1], numbers[3 * i + 2]};
}

bool vehicle::write_cables() {
  std::string text;
  for (const vec3& p : dock_points) put_fixed3(text, "%5.2f %5.2f %5.2f\n", p.x, p.y, p.z);
  return save_vehicle_file(vehicle_file_path(*this, "cables.cfg"), text);
}

// ---------------------------------------------------------------- box

void vehicle::read_box() {
  if (!model) return;
  view_count = 0;
  view_index = 0;
  const std::string path = vehicle_file_path(*this, "box.cfg");
  std::string text;
  if (read_vehicle_file(path, text) != file_read::ok) return;
  float b[6];
  word_reader words{text};
  if (!read_numbers(words, b, 6) || b[0] > b[3] || b[1] > b[4] || b[2] > b[5]) {
    refuse(path);
    return;
  }
  const vec3 lo{b[0], b[1], b[2]}, hi{b[3], b[4], b[5]};
  model->box_min = lo;
  model->box_max = hi;
  if (model_frame) {
    model_frame->box_min = lo;
    model_frame->box_max = hi;
  }
}

bool vehicle::write_box() {
  if (!model) return false;
  std::string text;
  put_fixed3(text, "%5.2f %5.2f %5.2f\n", model->box_min.x, model->box_min.y, model->box_min.z);
  put_fixed3(text, "%5.2f %5.2f %5.2f\n", model->box_max.x, model->box_max.y, model->box_max.z);
  return save_vehicle_file(vehicle_file_path(*this, "box.cfg"), text);
}

void vehicle::reset_box() {
  if (!model) return;
  model->compute_box();
  utilities::delete_file(vehicle_file_path(*this, "box.cfg").c_str());
}

void vehicle::place_camera_at_box_corner(int32_t corner) {
  if (!model || !view_frame) return;
  const vec3 p = corner > 0 ? model->box_max : model->box_min;
  view_frame->set_position(p.x, p.y, p.z);
}

// ---------------------------------------------------------------- views

void vehicle::read_views() {
  view_count = 0;
  view_index = 0;
  const std::string path = vehicle_file_path(*this, "views.cfg");
  std::string text;
  if (read_vehicle_file(path, text) != file_read::ok) return;
  word_reader words{text};
  std::string_view w;
  int32_t count = 0;
  if (!words.next(&w) || !whole_integer(w, &count) || count < 0 || count > vehicle_view_capacity) {
    refuse(path);
    return;
  }
  std::array<vec3, vehicle_view_capacity> read{};
  for (int32_t i = 0; i < count; ++i) {
    float p[3];
    if (!read_numbers(words, p, 3)) {
      refuse(path);
      return;
    }
    read[static_cast<size_t>(i)] = {p[0], p[1], p[2]};
  }
  // The views were saved at the model's own size.
  const float s = scale_factor != 0 ? scale_factor : 1.0f;
  for (int32_t i = 0; i < count; ++i) {
    const vec3 p = read[static_cast<size_t>(i)];
    views[static_cast<size_t>(i)] = {p.x * s, p.y * s, p.z * s};
  }
  view_count = count;
}

bool vehicle::write_views() {
  const int32_t n = std::clamp(view_count, 0, vehicle_view_capacity);
  std::string text = std::to_string(n) + "\n";
  for (int32_t i = 0; i < n; ++i) {
    vec3 p = views[static_cast<size_t>(i)];
    if (scale_factor != 0) p = {p.x / scale_factor, p.y / scale_factor, p.z / scale_factor};
    text += general(p.x) + " " + general(p.y) + " " + general(p.z) + "\n";
  }
  return save_vehicle_file(vehicle_file_path(*this, "views.cfg"), text);
}

// ---------------------------------------------------------------- trails

namespace {

struct trail_place {
  float x = 0, y = 0, z = 0, half_width = 0;
};

// A trail under the smoke frame, grey, laid out with no width.
trail* make_trail(vehicle& v, const trail_place& p) {
  if (!v.effects_frame) return nullptr;
  trail* t = nullptr;
  if (create_trail(v.effects_frame, &t) != S_OK || !t) return nullptr;
  t->half_width = p.half_width;
  t->build();
  t->extend(0);
  t->set_position(p.x, p.y, p.z);
  t->set_colour(trail_grey, trail_grey, trail_grey);
  return t;
}

}  // namespace

bool vehicle::read_trails() {
  for (trail*& t : trails) delete_trail(t);
  trail_count = 0;
  const std::string path = vehicle_file_path(*this, "trails.cfg");
  std::string text;
  const file_read got = read_vehicle_file(path, text);
  if (got == file_read::ok) {
    word_reader words{text};
    std::string_view w;
    int32_t count = 0;
    // The key words are passed over whatever their length.
    if (!words.next(&w) || !whole_integer(w, &count) || !words.next(&w)) return refuse(path);
    count = std::clamp(count, 0, vehicle_effect_capacity);
    std::array<trail_place, vehicle_effect_capacity> places{};
    for (int32_t i = 0; i < count; ++i) {
      float* fields[] = {&places[static_cast<size_t>(i)].x, &places[static_cast<size_t>(i)].y,
                         &places[static_cast<size_t>(i)].z, &places[static_cast<size_t>(i)].half_width};
      for (float* f : fields)
        if (!read_numbers(words, f, 1) || !words.next(&w)) return refuse(path);
    }
    for (int32_t i = 0; i < count; ++i)
      if (trail* t = make_trail(*this, places[static_cast<size_t>(i)])) trails[static_cast<size_t>(trail_count++)] = t;
    return true;
  }
  // Without the file a winged vehicle trails from its outermost lights; a
  // file that is there but cannot be read is not written over.
  if (type < 0 || type > last_winged_type || light_count <= 0) return false;
  int32_t left = -1, right = -1;
  const int32_t n = std::min(light_count, vehicle_light_capacity);
  for (int32_t i = 0; i < n; ++i) {
    const float x = light_positions[static_cast<size_t>(i)].x;
    if (x < 0 && (left < 0 || x < light_positions[static_cast<size_t>(left)].x)) left = i;
    if (x > 0 && (right < 0 || x > light_positions[static_cast<size_t>(right)].x)) right = i;
  }
  if (left < 0 || right < 0) return false;
  for (int32_t i : {left, right}) {
    if (trail_count >= vehicle_effect_capacity) break;
    const vec3 p = light_positions[static_cast<size_t>(i)];
    if (trail* t = make_trail(*this, {p.x, p.y, p.z, 2 * light_sizes[static_cast<size_t>(i)]}))
      trails[static_cast<size_t>(trail_count++)] = t;
  }
  if (got == file_read::missing) write_trails();
  return true;
}

void vehicle::write_trails() {
  const int32_t n = std::clamp(trail_count, 0, vehicle_effect_capacity);
  const int32_t present =
      static_cast<int32_t>(std::count_if(trails.begin(), trails.begin() + n, [](const trail* t) { return t; }));
  std::string text = std::to_string(present) + "\t[trails_num]\n";
  for (int32_t i = 0; i < n; ++i) {
    const trail* t = trails[static_cast<size_t>(i)];
    if (!t) continue;
    text += "\n";
    text += general(t->local_x()) + "\t[trail_x]\n";
    text += general(t->local_y()) + "\t[trail_y]\n";
    text += general(t->local_z()) + "\t[trail_z]\n";
    text += general(t->half_width) + "\t[diameter]\n";
  }
  save_vehicle_file(vehicle_file_path(*this, "trails.cfg"), text);
}
