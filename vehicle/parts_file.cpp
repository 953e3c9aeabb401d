// "parts.cfg": moving parts a vehicle folder supplies as model files of
// their own (rudders, propellers, steering wheels, radars, sails, car
// wheels), placed by the file into their part slots before the slots are
// bound by name; and the slots' rest state once they are bound.
//
// The file is a stream of value-key token pairs with no line structure.
// Tokens are looked at in place, whatever their length.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/globals.h"
#include "app/utilities.h"
#include "platform/fs/fs.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/mesh.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_files.h"

namespace {

constexpr int first_prop_slot = 24;
constexpr int first_steer_slot = 89;
constexpr int last_steer_slot = 92;
constexpr int first_wheel_slot = 93;
constexpr int max_car_wheels = 8;
constexpr int first_flame_slot = 74;
constexpr int last_flame_slot = 78;

// Port propellers are 24 and 26, starboard ones 25 and 27.
constexpr int port_first[4] = {24, 26, 25, 27};
constexpr int starboard_first[4] = {25, 27, 24, 26};
constexpr int centre_first[4] = {25, 24, 27, 26};

bool in_slot_range(int32_t slot) { return slot >= 0 && slot < vehicle_part_slot_count; }

bool same_text_any_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// The value as a decimal number; text that is no number, or a number beyond
// the float's range, reads as 0.
float token_value(std::string_view token) {
  float v = 0;
  if (!leading_decimal(token, &v) || !std::isfinite(v)) return 0;
  return v;
}

// The leading integer of the token, saturated at the int32 range; 0 when
// it starts with no digits.
int32_t token_integer(std::string_view token) {
  size_t i = 0;
  bool negative = false;
  if (i < token.size() && (token[i] == '+' || token[i] == '-')) negative = token[i++] == '-';
  int64_t v = 0;
  for (; i < token.size() && token[i] >= '0' && token[i] <= '9'; ++i) v = std::min<int64_t>(v * 10 + (token[i] - '0'), INT64_C(1) << 32);
  if (negative) v = -v;
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The key's name between its brackets; empty for a token that is no key.
std::string_view key_name(std::string_view token) {
  if (token.size() < 3 || token.front() != '[' || token.back() != ']') return {};
  return token.substr(1, token.size() - 2);
}

struct placement {
  vec3 position{0, 0, 0};
  vec3 direction{0, 0, 1};
  vec3 up{0, 1, 0};
};

// Placements of the boat form by key prefix; `oriented` ones also take the
// six direction and up keys.
struct boat_parts {
  placement helm, helm2, prop[4], rudder[4], elev[4], radar[2], spin, sail[6];
  int32_t attach_props = 0;
};

placement* find_placement(boat_parts& p, std::string_view prefix, bool* oriented) {
  struct entry {
    const char* name;
    placement* where;
    bool oriented;
  };
  const entry table[] = {
      {"helm", &p.helm, true},        {"helm2", &p.helm2, false},     {"prop", &p.prop[0], true},
      {"prop2", &p.prop[1], true},    {"prop3", &p.prop[2], true},    {"prop4", &p.prop[3], true},
      {"rudder", &p.rudder[0], false}, {"rudder2", &p.rudder[1], false}, {"rudder3", &p.rudder[2], false},
      {"rudder4", &p.rudder[3], false}, {"elev", &p.elev[0], false},     {"elev2", &p.elev[1], false},
      {"elev3", &p.elev[2], false},   {"elev4", &p.elev[3], false},   {"radar", &p.radar[0], false},
      {"radar2", &p.radar[1], false}, {"spin", &p.spin, false},       {"sailb", &p.sail[0], true},
      {"sails", &p.sail[1], true},    {"sailb2", &p.sail[2], true},   {"sails2", &p.sail[3], true},
      {"sailb3", &p.sail[4], true},   {"sails3", &p.sail[5], true},
  };
  for (const entry& e : table)
    if (same_text_any_case(prefix, e.name)) {
      *oriented = e.oriented;
      return e.where;
    }
  return nullptr;
}

// One value-key pair of the boat form into the placements.
void take_boat_pair(boat_parts& p, std::string_view value, std::string_view key) {
  if (same_text_any_case(key, "attach_props")) {
    p.attach_props = token_integer(value);
    return;
  }
  const size_t bar = key.rfind('_');
  if (bar == std::string_view::npos) return;
  bool oriented = false;
  placement* where = find_placement(p, key.substr(0, bar), &oriented);
  if (!where) return;
  const std::string_view axis = key.substr(bar + 1);
  const float v = token_value(value);
  struct axis_entry {
    const char* name;
    vec3 placement::*field;
    float vec3::*component;
    bool needs_orientation;
  };
  static constexpr axis_entry axes[] = {
      {"x", &placement::position, &vec3::x, false},  {"y", &placement::position, &vec3::y, false},
      {"z", &placement::position, &vec3::z, false},  {"dx", &placement::direction, &vec3::x, true},
      {"dy", &placement::direction, &vec3::y, true}, {"dz", &placement::direction, &vec3::z, true},
      {"ux", &placement::up, &vec3::x, true},        {"uy", &placement::up, &vec3::y, true},
      {"uz", &placement::up, &vec3::z, true},
  };
  for (const axis_entry& a : axes)
    if (same_text_any_case(axis, a.name)) {
      if (a.needs_orientation && !oriented) return;
      (where->*a.field).*a.component = v;
      return;
    }
}

int first_empty(const vehicle& v, const int (&order)[4]) {
  for (int s : order)
    if (!v.part_slots[static_cast<size_t>(s)]) return s;
  return 0;
}

bool file_found(std::string& path) {
  char name[utilities::path_size];
  if (path.size() >= sizeof name) return false;
  std::memcpy(name, path.c_str(), path.size() + 1);
  return utilities::file_exists_alt(name, ".xx", nullptr);
}

// A mesh child of `parent` loaded from `path` (the ".xx" form accepted by
// the loader); null when it cannot be made. A failed load keeps the empty
// mesh: the loader has reported it.
mesh* new_part_mesh(frame_node* parent, const std::string& path) {
  mesh* m = nullptr;
  if (create_mesh(parent, &m) != S_OK || !m) return nullptr;
  if (!m->load(path.c_str())) g_app.log_message("Failed to load %s", path.c_str());
  return m;
}

struct car_wheel_record {
  float x = 0, y = 0, z = 0;
  int32_t steered = 0;
};

}  // namespace

void vehicle::load_part_model(int32_t slot, const char* file, vec3 position, vec3 direction, vec3 up,
                              frame_node* parent) {
  if (!in_slot_range(slot) || !file || !parent) return;
  frame_node*& s = part_slots[static_cast<size_t>(slot)];
  if (s) return;
  std::string path = vehicle_file_path(*this, file);
  if (!file_found(path)) return;
  g_world.print_status("Loading %s", fs_native_path(path).c_str());
  mesh* m = new_part_mesh(parent, path);
  if (!m) return;
  s = m;
  m->update_shadow_flag();
  m->set_position(position.x, position.y, position.z);
  m->set_orientation(direction, up);
  part_rest_matrices[static_cast<size_t>(slot)] = m->local;
}

int32_t vehicle::pick_prop_slot(bool port) { return first_empty(*this, port ? port_first : starboard_first); }

int32_t vehicle::pick_prop_slot_at(vec3 position) {
  if (position.x < -0.25f) return first_empty(*this, port_first);
  if (position.x > 0.25f) return first_empty(*this, starboard_first);
  return first_empty(*this, centre_first);
}

void vehicle::read_parts() {
  std::string text;
  if (read_vehicle_file(vehicle_file_path(*this, "parts.cfg"), text) != file_read::ok) return;
  boat_parts p;
  // Without the key the definition's value stands.
  p.attach_props = attach_props;
  word_reader words{text};
  std::string_view value, key;
  while (words.next(&value) && words.next(&key)) {
    const std::string_view name = key_name(key);
    if (!name.empty()) take_boat_pair(p, value, name);
  }
  attach_props = p.attach_props;
  frame_node* main = model;
  if (!main) return;

  load_part_model(22, "wheel.x", p.helm.position, p.helm.direction, p.helm.up, main);
  load_part_model(23, "wheel2.x", p.helm2.position, p.helm.direction, p.helm.up, main);
  const placement plain;
  static constexpr const char* rudders[4] = {"rudder.x", "rudder2.x", "rudder3.x", "rudder4.x"};
  static constexpr const char* elevators[4] = {"elevator.x", "elevator2.x", "elevator3.x", "elevator4.x"};
  for (int i = 0; i < 4; ++i)
    load_part_model(4 + i, rudders[i], p.rudder[i].position, plain.direction, plain.up, main);
  for (int i = 0; i < 4; ++i)
    load_part_model(i, elevators[i], p.elev[i].position, plain.direction, plain.up, main);

  static constexpr const char* props[4] = {"prop.x", "prop2.x", "prop3.x", "prop4.x"};
  for (int i = 0; i < 4; ++i) {
    const placement& q = p.prop[i];
    frame_node* parent = main;
    int32_t slot = 0;
    if (p.attach_props != 0) {
      // Each propeller turns with its rudder: prop.x on the first, and so
      // on, port and starboard alternately.
      if (frame_node* rudder = part_slots[static_cast<size_t>(4 + i)]) parent = rudder;
      slot = pick_prop_slot(i % 2 == 0);
    } else {
      slot = pick_prop_slot_at(q.position);
    }
    if (slot < first_prop_slot) {
      std::string path = vehicle_file_path(*this, props[i]);
      if (file_found(path)) g_app.log_message("No propeller slot left for %s", path.c_str());
      continue;
    }
    load_part_model(slot, props[i], q.position, q.direction, q.up, parent);
  }

  load_part_model(69, "radar.x", p.radar[0].position, plain.direction, plain.up, main);
  load_part_model(70, "radar2.x", p.radar[1].position, plain.direction, plain.up, main);

  // The six sail groups, each a sail and its port, starboard and furled
  // forms: main sails in slots 101.., jibs in 113.., three of each a form.
  static constexpr const char* sail_files[6][4] = {
      {"sailb.x", "sailbl.x", "sailbr.x", "sailbf.x"},     {"sails.x", "sailsl.x", "sailsr.x", "sailsf.x"},
      {"sailb2.x", "sailb2l.x", "sailb2r.x", "sailb2f.x"}, {"sails2.x", "sails2l.x", "sails2r.x", "sails2f.x"},
      {"sailb3.x", "sailb3l.x", "sailb3r.x", "sailb3f.x"}, {"sails3.x", "sails3l.x", "sails3r.x", "sails3f.x"},
  };
  for (int g = 0; g < 6; ++g) {
    const int base = (g % 2 == 0 ? 101 : 113) + g / 2;
    const placement& q = p.sail[g];
    for (int form = 0; form < 4; ++form)
      load_part_model(base + 3 * form, sail_files[g][form], q.position, q.direction, q.up, main);
  }
  load_part_model(125, "spin.x", p.spin.position, plain.direction, plain.up, main);
}

void vehicle::read_car_parts() {
  std::string text;
  if (read_vehicle_file(vehicle_file_path(*this, "parts.cfg"), text) != file_read::ok) return;
  vec3 st_position{0, 0, 0}, st_direction{0, 0, 0}, st_up{0, 0, 0};
  car_wheel_record wheels[max_car_wheels];
  int wheel_count = 0;
  struct car_key {
    const char* name;
    float* value;
  };
  const car_key keys[] = {
      {"x_st", &st_position.x},   {"y_st", &st_position.y},   {"z_st", &st_position.z},
      {"dx_st", &st_direction.x}, {"dy_st", &st_direction.y}, {"dz_st", &st_direction.z},
      {"ux_st", &st_up.x},        {"uy_st", &st_up.y},        {"uz_st", &st_up.z},
  };
  word_reader words{text};
  std::string_view value, key;
  while (words.next(&value) && words.next(&key)) {
    const std::string_view name = key_name(key);
    if (name.empty()) continue;
    if (same_text_any_case(name, "n_wheels")) {
      // The records follow at once, eight tokens each: x, -, y, -, z, -,
      // the steering flag, -. A count below 0 reads none.
      wheel_count = std::clamp(token_integer(value), 0, max_car_wheels);
      for (int b = 0; b < wheel_count; ++b) {
        std::string_view t[8];
        for (std::string_view& w : t)
          if (!words.next(&w)) w = {};
        wheels[b] = {token_value(t[0]), token_value(t[2]), token_value(t[4]), token_integer(t[6])};
      }
      continue;
    }
    for (const car_key& k : keys)
      if (same_text_any_case(name, k.name)) *k.value = token_value(value);
  }
  frame_node* main = model;
  if (!main) return;

  if (!part_slots[22]) {
    std::string path = vehicle_file_path(*this, "stwheel.x");
    if (file_found(path)) {
      if (mesh* m = new_part_mesh(main, path)) {
        part_slots[22] = m;
        m->set_position(st_position.x, st_position.y, st_position.z);
        m->set_orientation(st_direction, st_up);
        part_rest_matrices[22] = m->local;
      }
    }
  }

  int next_wheel = first_wheel_slot;
  int next_steer = first_steer_slot;
  for (int b = 0; b < wheel_count; ++b) {
    if (next_wheel >= vehicle_part_slot_count || part_slots[static_cast<size_t>(next_wheel)]) continue;
    char file[32];
    std::snprintf(file, sizeof file, "wheel%d.x", b + 1);
    std::string path = vehicle_file_path(*this, file);
    if (!file_found(path)) continue;
    const car_wheel_record& w = wheels[b];
    bool steered = w.steered != 0;
    if (steered && next_steer > last_steer_slot) {
      // Four steering slots: a further steered wheel would take a wheel
      // slot for its steering frame.
      g_app.log_message("No steering slot left for %s, loaded as a plain wheel", path.c_str());
      steered = false;
    }
    if (steered) {
      mesh* pivot = nullptr;
      if (create_mesh(main, &pivot) != S_OK || !pivot) continue;
      part_slots[static_cast<size_t>(next_steer)] = pivot;
      pivot->set_position(w.x, w.y, w.z);
      part_rest_matrices[static_cast<size_t>(next_steer)] = pivot->local;
      mesh* m = new_part_mesh(pivot, path);
      if (!m) continue;
      part_slots[static_cast<size_t>(next_wheel)] = m;
      m->set_position(0, 0, 0);
      m->set_orientation({1, 0, 0}, {0, 1, 0});
      part_rest_matrices[static_cast<size_t>(next_wheel)] = m->local;
      nose_gear_y = w.y + m->local_box_min.y;
      nose_gear_z = w.z;
      ++next_steer;
    } else {
      mesh* m = new_part_mesh(main, path);
      if (!m) continue;
      part_slots[static_cast<size_t>(next_wheel)] = m;
      m->set_position(w.x, w.y, w.z);
      m->set_orientation({1, 0, 0}, {0, 1, 0});
      part_rest_matrices[static_cast<size_t>(next_wheel)] = m->local;
      main_gear_x = w.x + 0.5f * (m->local_box_min.x + m->local_box_max.x);
      main_gear_y = w.y + m->local_box_min.y;
      main_gear_z = w.z;
    }
    ++next_wheel;
  }
  if (scale_factor != 0) {
    nose_gear_y *= scale_factor;
    nose_gear_z *= scale_factor;
    main_gear_x *= scale_factor;
    main_gear_y *= scale_factor;
    main_gear_z *= scale_factor;
  }
}

void vehicle::init_part_slots() {
  for (int s = 0; s < vehicle_part_slot_count; ++s)
    if (frame_node* f = part_slots[static_cast<size_t>(s)]) part_rest_matrices[static_cast<size_t>(s)] = f->local;

  // Model flames stand in for the flame effects: shown only when the
  // vehicle has none, lit by themselves, and left out of the model's box
  // since they change size.
  for (int s = first_flame_slot; s <= last_flame_slot; ++s) {
    frame_node* f = part_slots[static_cast<size_t>(s)];
    if (!f) continue;
    f->active = flame_count == 0;
    if (mesh* m = dynamic_cast<mesh*>(f)) m->set_self_lit(true, true);
    f->in_bounds = false;
  }
  const auto any = [this](std::initializer_list<int> slots) {
    for (int s : slots)
      if (part_slots[static_cast<size_t>(s)]) return true;
    return false;
  };
  if (any({60, 61, 62, 63, 81})) has_flaps = 1;
  if (any({56, 57, 58, 64, 65, 66, 67})) has_brakes = 1;
  if (any({28, 29, 30, 31})) second_props = 1;
  bool sails = false;
  for (int s = 101; s <= 109; ++s) sails = sails || part_slots[static_cast<size_t>(s)];
  for (int s = 113; s <= 121; ++s) sails = sails || part_slots[static_cast<size_t>(s)];
  if (sails) has_sails = 1;
  if (has_sails)
    for (int s : {110, 111, 112, 122, 123, 124}) set_part_visible(s, false);
  if ((any({24}) && any({25}) && type == vehicle_boat) || (any({74}) && any({75}) && type == vehicle_airplane))
    twin_throttles = 1;
  read_effects();
}
