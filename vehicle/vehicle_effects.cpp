// A vehicle's visible effects besides its models: the texture effects of
// "effects.cfg" on named model parts, the engine flames of "flames.cfg",
// the smoke emitters of "smokes.cfg", the water effects made at loading
// (wakes, bow spray, splash, propeller bubbles), and their driving each
// step from the vehicle's throttles, speed, waterline, thrusters and horn;
// the heat glow at very high speed, the vapour trails and the bow-wave
// source handed to the sea.
//
// Every effect object is an owned child of "smoke_frame": the frame tree
// deletes it with the vehicle. The per-step work changes only flags, rates
// and sizes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/globals.h"
#include "app/utilities.h"
#include "dynamics/rigid_body.h"
#include "effects/flame.h"
#include "effects/smoke.h"
#include "effects/sprinkle.h"
#include "ocean_sky/wake.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_files.h"
#include "vehicle/vehicle_presentation.h"
#include "vehicle/vehicle_state.h"

namespace {

constexpr float pi = 3.14159265358979f;
// Wien's law: the peak wavelength of a black body, micrometres x kelvin.
constexpr float wien_constant = 2898.0f;
// A flame whose temperature is no temperature burns at this, K.
constexpr float fallback_flame_temperature = 2500.0f;
// A burner flame points straight up: the cone's axis turned a quarter
// turn from the vehicle's forward axis.
constexpr float burner_pitch = 0.5f * pi;
// Below this wavelength (µm) the air heated by the vehicle glows.
constexpr float glow_wavelength_limit = 1.2f;
// Slower than this (m/s) the glow keeps the orientation it had.
constexpr float glow_least_speed = 0.001f;
// Largest particle count a configured smoke takes.
constexpr int32_t smoke_count_limit = 255;
constexpr int32_t horn_particles = 128;
constexpr int32_t surface_smoke_particles = 32;
constexpr int32_t air_smoke_particles = 128;
// The slow propellers' part slots.
constexpr int32_t first_slow_propeller_slot = 24;
constexpr int32_t last_slow_propeller_slot = 27;
// Water effects: speed through the water above which spray and wakes form
// (m/s), the margin of "near the water" (m), the thruster setting that
// stirs the water, and the propeller wash at full throttle (m/s).
constexpr float moving_speed = 1.0f;
constexpr float near_water_margin = 10.0f;
constexpr float thruster_threshold = 0.1f;
constexpr float propeller_wash_speed = 10.0f;
// Spray is drawn while the camera is nearer than this many vehicle sizes.
constexpr float close_sizes = 25.0f;
// Trails: the visibility (m) below which moist air makes condensation.
constexpr float moist_visibility = 8000.0f;

const char* const smoke_texture = "graphics\\smoke.dds";

bool surface_type(int32_t type) {
  return type == vehicle_car || type == vehicle_boat || type == vehicle_submarine;
}

void model_box(const vehicle& v, vec3* lo, vec3* hi) {
  *lo = {};
  *hi = {};
  if (v.model) {
    *lo = v.model->box_min;
    *hi = v.model->box_max;
  }
}

// A word as a number the way the C library reads one: its leading decimal
// number, else 0.
float number_of(std::string_view word) {
  float value = 0;
  if (!leading_decimal(word, &value)) return 0;
  return value;
}

int32_t integer_of(std::string_view word) {
  const float f = number_of(word);
  if (!(f > -2147483520.0f)) return INT32_MIN;
  if (!(f < 2147483520.0f)) return INT32_MAX;
  return static_cast<int32_t>(f);
}

bool same_key(std::string_view a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A texture named by effects.cfg stays inside the vehicle folder: relative,
// without a drive, and without a ".." part.
bool plain_relative_path(std::string_view name) {
  if (name.empty() || name.front() == '\\' || name.front() == '/' || name.find(':') != std::string_view::npos)
    return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

void set_wake(wake* w, bool single, float size, float half_width, float x, float y, float z) {
  w->init(single);
  w->segment_length = size;
  w->half_width = half_width;
  w->set_position(x, y, z);
}

wake* new_wake(frame_node* parent) {
  wake* w = nullptr;
  if (create_wake(parent, &w) != S_OK) return nullptr;
  return w;
}

// "vehicles\<folder>\<file>" when it exists, else "graphics\<file>".
std::string spray_texture(const vehicle& v, const char* file) {
  char path[utilities::path_size];
  std::snprintf(path, sizeof path, "vehicles\\%s\\%s", v.vehicle_name, file);
  if (utilities::file_exists_alt(path, nullptr, nullptr)) return path;
  return std::string("graphics\\") + file;
}

sprinkle* new_bow_spray(vehicle& v, float sprite_size, float z, float spray_width) {
  sprinkle* s = nullptr;
  if (create_sprinkle(v.effects_frame, &s) != S_OK) return nullptr;
  s->sprite_size = sprite_size;
  s->set_position(0, 0, z);
  s->spray_width = spray_width;
  s->init(spray_texture(v, "bsplash.dds").c_str(), sprinkle_kind_bow_spray);
  return s;
}

float throttle_for(const vehicle& v, float local_x, float single, float right, float left) {
  if (!v.twin_throttles) return single;
  return local_x > 0 ? right : left;
}

}  // namespace

bool vehicle::read_flames() {
  const std::string path = vehicle_file_path(*this, "flames.cfg");
  std::string text;
  if (read_vehicle_file(path, text) != file_read::ok) return false;
  word_reader words{text};
  std::string_view w, label;
  int32_t wanted = 0;
  if (words.next(&w) && words.next(&label)) wanted = std::min(integer_of(w), vehicle_effect_capacity);
  int32_t made = 0;
  for (int32_t i = 0; i < wanted; ++i) {
    // Six value-label pairs; the file ending inside an entry ends the list.
    float values[6];
    bool complete = true;
    for (float& value : values) {
      if (!words.next(&w) || !words.next(&label)) {
        complete = false;
        break;
      }
      value = number_of(w);
    }
    if (!complete) break;
    flame*& f = flames[static_cast<size_t>(made)];
    if (f) delete_flame(f);
    if (create_flame(effects_frame, &f) != S_OK) break;
    float temperature = values[4];
    if (!(temperature > 0) || !std::isfinite(temperature)) {
      g_app.log_message("Flame %d of %s has no temperature: taken as 2500 K", made, path.c_str());
      temperature = fallback_flame_temperature;
    }
    f->diameter = values[3];
    f->smokes = values[5] > 0;
    f->peak_wavelength = 0.5f * wien_constant / temperature;
    f->build();
    f->update_colours();
    f->set_position(values[0], values[1], values[2]);
    flame_components[static_cast<size_t>(made)] = 0;
    ++made;
  }
  flame_count = made;
  return true;
}

bool vehicle::read_smokes() {
  const std::string path = vehicle_file_path(*this, "smokes.cfg");
  std::string text;
  if (read_vehicle_file(path, text) != file_read::ok) return false;
  smoke_count = 0;
  int32_t wanted = vehicle_effect_capacity;
  word_reader words{text};
  std::string_view value, key;
  while (smoke_count < vehicle_effect_capacity) {
    int32_t n = 0, is_horn = 0, is_idle = 0, r = 0, g = 0, b = 0;
    float x = 0, y = 0, z = 0, size = 0;
    bool closed = false;
    while (words.next(&value) && words.next(&key)) {
      if (same_key(key, "[smokes_num]")) wanted = std::min(integer_of(value), vehicle_effect_capacity);
      else if (same_key(key, "[smoke_n]")) n = std::min(integer_of(value), smoke_count_limit);
      else if (same_key(key, "[is_horn]")) is_horn = integer_of(value);
      else if (same_key(key, "[is_idle]")) is_idle = integer_of(value);
      else if (same_key(key, "[smoke_x]")) x = number_of(value);
      else if (same_key(key, "[smoke_y]")) y = number_of(value);
      else if (same_key(key, "[smoke_z]")) z = number_of(value);
      else if (same_key(key, "[smoke_r]")) r = integer_of(value);
      else if (same_key(key, "[smoke_g]")) g = integer_of(value);
      else if (same_key(key, "[smoke_b]")) b = integer_of(value);
      else if (same_key(key, "[smoke_s]")) {
        size = number_of(value);
        closed = true;
        break;
      }
    }
    if (!closed) break;

    smoke*& s = smokes[static_cast<size_t>(smoke_count)];
    if (s) delete_smoke(s);
    if (create_smoke(effects_frame, &s) != S_OK) break;
    s->horn_smoke = r < 0 || g < 0 || b < 0 || is_horn != 0;
    if (s->horn_smoke && n == 0) n = horn_particles;
    const auto magnitude = [](int32_t c) { return c == INT32_MIN ? 255 : std::min(std::abs(c), 255); };
    s->colour_r = magnitude(r);
    s->colour_g = magnitude(g);
    s->colour_b = magnitude(b);
    s->idle_smoke = size < 0 || is_idle > 0;
    size = std::fabs(size);
    if (scale_factor != 0) {
      x *= scale_factor;
      y *= scale_factor;
      z *= scale_factor;
    }
    s->start_size = size;
    if (surface_type(type)) {
      s->rise_speed = 5 * size;
      s->growth = size;
      s->configured_count = n > 0 ? n : surface_smoke_particles;
    } else {
      s->rise_speed = 0;
      s->growth = 2 * size;
      s->configured_count = n > 0 ? n : air_smoke_particles;
    }
    s->init(smoke_texture);
    s->set_position(x, y, z);
    ++smoke_count;
    // A negative or zero number still lets the first smoke through.
    if (smoke_count >= wanted) break;
  }
  return true;
}

void vehicle::read_effects() {
  const std::string path = vehicle_file_path(*this, "effects.cfg");
  std::string text;
  if (read_vehicle_file(path, text) != file_read::ok) return;
  word_reader words{text};
  std::string_view w;
  if (!words.next(&w)) return;
  const int32_t count = integer_of(w);
  for (int32_t i = 0; i < count; ++i) {
    std::string_view fragment, a, b, file;
    if (!words.next(&fragment) || !words.next(&a) || !words.next(&b) || !words.next(&file)) return;
    const std::string name(file);
    if (!plain_relative_path(file)) {
      g_app.log_message("Texture %s refused in %s", name.c_str(), path.c_str());
      continue;
    }
    if (!model_frame) continue;
    const std::string texture = vehicle_file_path(*this, name.c_str());
    model_frame->apply_effect_by_name(number_of(b), number_of(a), texture.c_str(), std::string(fragment).c_str());
  }
}

void vehicle::create_water_effects() {
  if (!effects_frame) return;
  vec3 lo, hi;
  model_box(*this, &lo, &hi);
  const float s = model_size;
  const float w = hi.x - lo.x;
  const float wake_size = pi * std::sqrt(std::max(0.0f, s));
  const float root_s = std::sqrt(std::max(0.0f, s));

  if (type == vehicle_boat || type == vehicle_submarine) {
    const bool catamaran = type == vehicle_boat && has_catamaran;
    if ((stern_wake = new_wake(effects_frame))) set_wake(stern_wake, false, wake_size, catamaran ? 0.35f * w : 0, 0, 0, 0);
    if ((propeller_wake = new_wake(effects_frame)))
      set_wake(propeller_wake, true, wake_size, 0.25f * w, 0, 0, 0.75f * lo.z);
    const float cz = 0.5f * (lo.z + hi.z), half_length = 0.5f * (hi.z - lo.z);
    if ((bow_thruster_wake = new_wake(effects_frame))) {
      set_wake(bow_thruster_wake, true, wake_size, 0.15f * w, 0, 0, cz + 0.75f * half_length);
      bow_thruster_wake->set_rotation(0.5f * pi, 0, 0);
      bow_thruster_wake->set_position(0, 0, cz + 0.75f * half_length);
    }
    if ((stern_thruster_wake = new_wake(effects_frame))) {
      set_wake(stern_thruster_wake, true, wake_size, 0.15f * w, 0, 0, cz - 0.75f * half_length);
      stern_thruster_wake->set_rotation(0.5f * pi, 0, 0);
      stern_thruster_wake->set_position(0, 0, cz - 0.75f * half_length);
    }
    bow_spray = new_bow_spray(*this, 0.25f * wave_scale * root_s, 0, catamaran ? 0.85f * w : 0);
    if (create_sprinkle(effects_frame, &splash) == S_OK) {
      splash->count = 255;
      splash->burst_size = splash_scale * w;
      splash->sprite_size = 0.06f * splash->burst_size;
      splash->spread = {0.5f, 0.7f, 0.5f};
      splash->remove_when_done = false;
      splash->init(spray_texture(*this, "ssplash.dds").c_str(), sprinkle_kind_splash);
    } else {
      splash = nullptr;
    }
  } else if (type == vehicle_car) {
    if ((stern_wake = new_wake(effects_frame))) set_wake(stern_wake, false, wake_size, 0.25f * wave_scale * w, 0, 0, hi.z);
    if ((propeller_wake = new_wake(effects_frame)))
      set_wake(propeller_wake, true, wake_size, 0.25f * w, 0, 0, 0.75f * lo.z);
    bow_spray = new_bow_spray(*this, 0.25f * root_s, 0.75f * hi.z, w);
  } else {
    bow_spray = new_bow_spray(*this, 0.25f * wave_scale * root_s, hi.z, 2 * main_gear_x);
  }

  // Propeller bubbles behind the slow propellers of surface vehicles.
  if (!surface_type(type) || attach_props != 0) return;
  for (int32_t slot = first_slow_propeller_slot; slot <= last_slow_propeller_slot; ++slot) {
    frame_node* part = part_slots[static_cast<size_t>(slot)];
    if (!part || smoke_count >= vehicle_effect_capacity) continue;
    float size = 0.25f * std::fabs(part->box_max.x - part->box_min.x);
    const mat4& rest = part_rest_matrices[static_cast<size_t>(slot)];
    vec3 at{rest.m[3][0], rest.m[3][1], rest.m[3][2]};
    if (scale_factor != 0) {
      size *= scale_factor;
      at = at * scale_factor;
    }
    smoke*& e = smokes[static_cast<size_t>(smoke_count)];
    if (e) delete_smoke(e);
    if (create_smoke(effects_frame, &e) != S_OK) return;
    e->rise_speed = 0;
    e->start_size = size;
    e->growth = 0.5f * size;
    e->underwater = true;
    e->set_position(at.x, at.y, at.z);
    e->init(smoke_texture);
    e->set_colour(255, 255, 255);
    ++smoke_count;
  }
}

void vehicle::update_effects() {
  vec3 lo, hi;
  model_box(*this, &lo, &hi);

  if (exhaust_flame) {
    if (glow_wavelength < glow_wavelength_limit) {
      exhaust_flame->active = true;
      exhaust_flame->peak_wavelength = glow_wavelength;
      exhaust_flame->update_colours();
      exhaust_flame->animate();
      vec3 d = velocity;
      if (model_frame) model_frame->world_to_local_direction(&d);
      const float speed_now = vec3_length(d);
      // Standing still the motion gives no direction: the glow stays put.
      if (speed_now >= glow_least_speed) {
        d = d * (1.0f / speed_now);
        exhaust_flame->size_x = 1.25f * std::max(std::fabs(d.x * hi.z), hi.x);
        exhaust_flame->size_y = 1.25f * std::max(std::fabs(d.y * hi.z), hi.y);
        exhaust_flame->size_z = 1.25f * hi.z;
        exhaust_flame->set_rotation(std::atan2(d.x, d.z), -std::asin(std::clamp(d.y, -1.0f, 1.0f)), 0);
      }
    } else {
      exhaust_flame->active = false;
    }
  }

  if (flame_count > 0) {
    float t = throttle, t1 = throttle_right, t2 = throttle_left;
    if (type == vehicle_boat) {
      t = 2 * (t - 0.5f);
      t1 = 2 * (t1 - 0.5f);
      t2 = 2 * (t2 - 0.5f);
    }
    float running = engine_on ? 1.0f : 0.0f;
    // A hot-air balloon has no engine: its flames are the burner's, which
    // burns with the burner lever while there is fuel and fires up into the
    // envelope.
    const bool burner = is_hot_air != 0;
    if (burner) {
      t = t1 = t2 = fuel_left > 0 ? std::max(0.0f, -ballast_flow) : 0.0f;
      running = 1;
    }
    for (int32_t i = 0; i < std::min(flame_count, vehicle_effect_capacity); ++i) {
      flame* f = flames[static_cast<size_t>(i)];
      if (!f) continue;
      if (burner) f->set_rotation(0, -burner_pitch, 0);
      const float r = throttle_for(*this, f->local_x(), t, t1, t2) * f->diameter * running;
      f->size_x = f->size_y = r;
      f->size_z = 4 * r;
      f->animate();
    }
  }

  if (trail_count > 0) {
    const int32_t n = std::min(trail_count, vehicle_effect_capacity);
    float strength = -1;
    if (sweep_opening != 0) {
      strength = sweep_opening;
    } else if (altitude < g_world.fog_alt && g_world.fog_air < moist_visibility) {
      const float a = std::max(0.0f, 5 * forward_speed / std::max(reference_speed, 0.001f) - 2.5f);
      const float b = std::max(0.0f, 5 * alpha - 0.25f);
      const float c = std::max(0.0f, moist_visibility - g_world.fog_air);
      strength = std::min(1.0f, a * b * c / 3000.0f);
    }
    for (int32_t i = 0; i < n; ++i) {
      trail* tr = trails[static_cast<size_t>(i)];
      if (!tr) continue;
      tr->active = strength >= 0;
      if (tr->active) tr->extend(strength * tr->half_width);
    }
  }
}

int32_t vehicle::update_water_effects() {
  if (!model_frame) return 0;
  vec3 lo, hi;
  model_box(*this, &lo, &hi);
  const float h = sea_altitude - model_frame->world_y() + hydro_alt;
  const bool wet = lo.y <= h && h <= hi.y;
  const bool near_water = lo.y - near_water_margin <= h && h <= hi.y + near_water_margin;
  const bool moving = wet && forward_speed > moving_speed;
  const float view_factor = *g_world.view_globals.fov;
  const bool close = frame && close_sizes * model_size > frame->camera_distance * view_factor;
  int32_t emitting = 0;

  if (bow_spray) {
    bow_spray->emitting = moving;
    bow_spray->active = near_water && close;
    emitting += moving;
  }
  if (stern_wake) {
    stern_wake->emitting = moving;
    emitting += moving;
  }
  const vec3 forward = model_frame->world_forward(), right = model_frame->world_right();
  const vec3 wash = forward * (-propeller_wash_speed * (engine_on ? 1.0f : 0.0f));
  if (propeller_wake) {
    propeller_wake->emitting = wet;
    propeller_wake->wash = wash * (throttle - 0.5f);
    emitting += wet;
  }
  if (bow_thruster_wake) {
    bow_thruster_wake->emitting = wet && std::fabs(bow_thruster) > thruster_threshold;
    bow_thruster_wake->wash = right * -bow_thruster;
    emitting += bow_thruster_wake->emitting;
  }
  if (stern_thruster_wake) {
    stern_thruster_wake->emitting = wet && std::fabs(stern_thruster) > thruster_threshold;
    stern_thruster_wake->wash = right * -stern_thruster;
    emitting += stern_thruster_wake->emitting;
  }

  for (int32_t i = 0; i < std::min(smoke_count, vehicle_effect_capacity); ++i) {
    smoke* s = smokes[static_cast<size_t>(i)];
    if (!s) continue;
    if (s->horn_smoke) {
      s->particle_count = s->configured_count;
      const float q = static_cast<float>(std::max(0, horn_until - g_world.now_ms));
      // A silent horn's puffs are born at the end of the longest life: the
      // spacing is recomputed from the emitter's speed before the next
      // birth, and a puff aged by the last one would show faintly when the
      // rolling hull slows.
      const float spacing = q > 0 ? s->spacing : s->max_spacing;
      s->birth_age = static_cast<float>(s->configured_count) * (1 - 0.001f * q) * spacing;
    } else if (s->idle_smoke) {
      s->particle_count = s->configured_count;
      s->birth_age = engine_on ? 0.0f : static_cast<float>(s->configured_count);
    } else {
      const bool left_side = s->local_x() < 0;
      const float p = twin_throttles ? (left_side ? engine_power_left : engine_power_right) : engine_power;
      s->particle_count = static_cast<int32_t>(static_cast<float>(s->configured_count) * p);
      s->birth_age = 0.5f * (1 - p) * s->start_size;
      if (s->underwater) {
        const float tk = twin_throttles ? (left_side ? throttle_left : throttle_right) : throttle;
        s->drift = wash * (tk - 0.5f);
      }
    }
  }
  return emitting;
}

void update_effects(vehicle& v) { v.update_effects(); }

void update_bow_wave(vehicle& v) {
  if (!v.main_element || !v.main_element->in_water || !v.frame || !v.frame->visible || !v.model_frame) return;
  const frame_node* hull = v.model ? static_cast<frame_node*>(v.model) : v.model_frame;
  const vec3 forward = v.model_frame->world_forward();
  vec3 moving = v.velocity;
  if (v.on_deck) moving = moving - g_world.deck_velocity;
  float ahead;
  if (vec3_dot(moving, forward) >= 0) {
    ahead = v.bow_spray ? v.bow_spray->forward_offset + v.bow_spray->sprite_size + v.bow_spray->local_z() : 0.0f;
  } else {
    vec3 lo, hi;
    model_box(v, &lo, &hi);
    ahead = lo.z;
  }
  g_world.register_near_event(hull->world_position() + forward * ahead, v.velocity, v.model_size, v.wave_scale);
}

void vehicle::update_bow_wave() { g_vehicle_neighbours.update_bow_wave(*this); }
