// A weapon's configuration file and its build under a carrier: the part
// chain, the models, the effect objects and the sounds.
#include "effects/weapon.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

#include "app/globals.h"
#include "app/utilities.h"
#include "effects/flame.h"
#include "effects/smoke.h"
#include "effects/weapon_spray.h"
#include "platform/fs/fs.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/skinned_mesh.h"
#include "scene_graph/visual.h"

float wrap_to_pi(float a) {
  constexpr float pi = std::numbers::pi_v<float>;
  if (a > pi) a -= 2 * pi;
  if (a < -pi) a += 2 * pi;
  return a;
}

// A side of 0 counts as hostile to everyone, another 0 included: (0, 0) and (1, 2) are hostile,
// (2, 2) is not.
bool sides_hostile(int32_t a, int32_t b) { return !(a != 0 && b != 0 && a == b); }

int32_t bomb_whistle_volume(float dynamic_pressure, int32_t limit) {
  // Clamped while still a float: a slow bomb's pressure is far below the
  // offset, a fast one far above any volume.
  float whistle = -10000.0f;
  // The pressure less 5000 is the volume itself: 2000 gives -3000, and from 5000 upwards it is 0,
  // the loudest. A NaN or infinite pressure keeps the -10000 set above.
  if (std::isfinite(dynamic_pressure)) whistle = std::clamp(dynamic_pressure - 5000.0f, -10000.0f, 0.0f);
  return std::min(limit, static_cast<int32_t>(whistle));
}

float weapon_air_density(float altitude) {
  // The two branches must meet at 11000 m, where both give about 0.364; changing a constant in one
  // alone puts a jump in the drag there.
  if (altitude <= 11000.0f) return 1.225f * std::pow(std::max(0.0f, 1.0f - 2.2557e-5f * altitude), 4.2561f);
  return 2.06211f / std::exp(1.57688e-4f * altitude);
}

namespace {

// Whitespace-separated tokens of a file, each cut to the token size.
struct token_reader {
  // Borrowed: the reader never closes it, read_weapon_cfg does.
  FILE* f;
  bool next(char (&out)[weapon_token_size]) {
    int c = std::fgetc(f);
    while (c != EOF && std::isspace(c)) c = std::fgetc(f);
    if (c == EOF) return false;
    size_t n = 0;
    while (c != EOF && !std::isspace(c)) {
      // One place is kept for the terminator, so 119 characters are stored. The rest of a longer
      // token is still read and dropped; otherwise its tail would come back as the next token and
      // shift every value and key after it.
      if (n + 1 < sizeof out) out[n++] = static_cast<char>(c);
      c = std::fgetc(f);
    }
    out[n] = 0;
    return true;
  }
};

// Each key's store; null for [bump_name], which keeps its token as text.
struct cfg_key {
  const char* key;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*store)(weapon& w, float v);
};

// Integer truncation that a huge or odd value cannot make undefined.
int32_t to_int(float v) {
  // The negated comparison also catches NaN, which becomes 0. Floats this large are 128 apart, so
  // the next one above the upper bound is already 2147483648, too big for the cast.
  if (!(v > -2147483520.0f)) return v != v ? 0 : INT32_MIN;
  if (v > 2147483520.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

#define NUMBER(field) {"[" #field "]", [](weapon& w, float v) { w.field = v; }}
// Only a value above 0 sets a flag; 0 and negative values clear it.
#define FLAG(field) {"[" #field "]", [](weapon& w, float v) { w.field = v > 0; }}
#define INTEGER(field) {"[" #field "]", [](weapon& w, float v) { w.field = to_int(v); }}
#define AXIS(key, field, c) {"[" key "]", [](weapon& w, float v) { w.field.c = v; }}
// Several keys share this one member, so if a file gives more than one of them the last one read
// wins.
#define WIDTH(key) {"[" key "]", [](weapon& w, float v) { w.width = v; }}

// The NUMBER, FLAG and INTEGER entries take the key from the member's name, so renaming such a
// member changes the file format. The order of entries does not matter, since each key is compared
// with the whole table.
const cfg_key cfg_keys[] = {
    FLAG(explodes_in_water), FLAG(fixed_rotation), FLAG(fixed_elevation), FLAG(weapon_guided),
    NUMBER(mass), NUMBER(cross_section), NUMBER(cd0), NUMBER(thrust), NUMBER(burn_time), NUMBER(time_max),
    NUMBER(launch_vel),
    AXIS("launch_x", launch_offset, x), AXIS("launch_y", launch_offset, y), AXIS("launch_z", launch_offset, z),
    AXIS("turret_x", turret_offset, x), AXIS("turret_y", turret_offset, y), AXIS("turret_z", turret_offset, z),
    AXIS("barrel_x", barrel_offset, x), AXIS("barrel_y", barrel_offset, y), AXIS("barrel_z", barrel_offset, z),
    NUMBER(beta_base), NUMBER(gama_base), NUMBER(beta_base_min), NUMBER(beta_base_max), NUMBER(gama_base_min),
    NUMBER(gama_base_max), INTEGER(axis_allied), NUMBER(max_engage), NUMBER(reload_time), NUMBER(scale),
    NUMBER(barrel_fps), NUMBER(salvo_rate), WIDTH("salvo_size"), INTEGER(max_rounds), INTEGER(weapon_group),
    NUMBER(damage), NUMBER(kill_radius), FLAG(laser_weapon), WIDTH("laser_width"), FLAG(water_drop),
    FLAG(water_cannon), FLAG(water_bomb), WIDTH("water_width"), NUMBER(reflect), NUMBER(bump),
    {"[bump_name]", nullptr},
};
static_assert(std::size(cfg_keys) == 46);

#undef NUMBER
#undef FLAG
#undef INTEGER
#undef AXIS
#undef WIDTH

bool same_key(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // The loop stops at the end of the shorter string, so this is true only if both ended together;
  // a mere prefix does not match.
  return *a == *b;
}

}  // namespace

// Numbers of the weapon files: the C conversion, but "nan" and "inf" are
// no numbers (false).
bool weapon_number(const char* token, float* out) {
  *out = std::strtof(token, nullptr);
  // Text that does not start with a number converts to 0 and is accepted, "12abc" gives 12, and a
  // number too large for a float becomes infinite and is refused.
  return std::isfinite(*out);
}

bool read_weapon_cfg(weapon& w, const char* folder) {
  std::string path = std::string(folder) + "\\weapon.cfg";
  FILE* f = fs_fopen(path, "rb");
  if (!f) {
    g_app.log_message("Failed to load %s", path.c_str());
    return false;
  }
  token_reader r{f};
  char value[weapon_token_size], key[weapon_token_size];
  // The value comes first, then its key. A lone token at the end is ignored, and a pair with an
  // unknown key is passed over without a log line.
  while (r.next(value) && r.next(key)) {
    for (const cfg_key& k : cfg_keys) {
      if (!same_key(key, k.key)) continue;
      if (!k.store) {
        // The length test keeps a name that would not fit from being cut to a different file name:
        // 39 characters are the most that bump_name holds with its terminator.
        if (!is_safe_file_name(value) || std::strlen(value) >= weapon_bump_name_size) {
          g_app.log_message("Skipped %s %s in %s", value, key, path.c_str());
          continue;
        }
        std::snprintf(w.bump_name, sizeof w.bump_name, "%s", value);
        continue;
      }
      float v = 0;
      if (!weapon_number(value, &v)) {
        g_app.log_message("Skipped %s %s in %s", value, key, path.c_str());
        continue;
      }
      k.store(w, v);
    }
  }
  std::fclose(f);
  // A pair given the wrong way round still bounds the turret and barrel
  // between its two values.
  if (w.beta_base_min > w.beta_base_max) std::swap(w.beta_base_min, w.beta_base_max);
  if (w.gama_base_min > w.gama_base_max) std::swap(w.gama_base_min, w.gama_base_max);

  int32_t rounds = 1;
  float reload = 1;
  // The order decides the kind: a water weapon or a laser never becomes rapid_fire, even with a
  // [salvo_rate]. What is left, unguided and with neither launch speed nor burn time, is a bomb.
  if (w.water_drop || w.water_cannon || w.water_bomb) {
    rounds = 5000, reload = 0.2f;
  } else if (w.laser_weapon) {
    rounds = 5000, reload = 0.1f;
  } else if (w.salvo_rate > 0) {
    w.rapid_fire = true;
    rounds = 500, reload = 0.2f;
  } else if (!w.weapon_guided) {
    w.bomb = w.launch_vel == 0 && w.burn_time == 0;
  }
  // Here and below 0 means "not given", so a file cannot ask for zero rounds, reload time or
  // damage.
  if (w.max_rounds == 0) w.max_rounds = rounds;
  if (w.reload_time == 0) w.reload_time = reload;
  if (w.rapid_fire && w.weapon_group == 0 && w.fixed_rotation && w.fixed_elevation) w.weapon_group = -1;
  // Needs rapid_fire decided above, and uses the mass as the file gave it, before load() adjusts
  // it. A mass of 1000 gives about 5 * 10 = 50.
  if (w.damage == 0) w.damage = w.rapid_fire ? 1.0f : 5.0f * std::pow(w.mass, 0.3333f);
  return true;
}

weapon::~weapon() {
  watchers.let_go();
  release();
}

namespace {

// "<folder>\<file>" when it exists as ".x" or ".xx"; empty otherwise.
std::string model_path(const char* folder, const char* file) {
  char path[utilities::path_size];
  std::snprintf(path, sizeof path, "%s\\%s", folder, file);
  if (!utilities::file_exists_alt(path, sizeof path, ".xx", nullptr)) return {};
  // The loaders take the plain name and find the scrambled form themselves.
  std::string p = path;
  // Drops the last letter only: "base.xx" becomes "base.x".
  if (p.size() > 3 && p.compare(p.size() - 3, 3, ".xx") == 0) p.pop_back();
  return p;
}

// Models are optional: a missing file gives null and no log line here, and a mesh that fails to
// load is deleted again, so no empty one stays under the frame.
mesh* load_part(frame* under, const char* folder, const char* file, float scale, frame* carrier) {
  const std::string path = model_path(folder, file);
  if (path.empty() || !under) return nullptr;
  mesh* m = nullptr;
  if (create_mesh(under, &m) != S_OK || !m) return nullptr;
  if (!m->load(path.c_str())) {
    frame* f = m;
    delete_frame(f);
    return nullptr;
  }
  m->set_scale(scale, scale, scale);
  m->pick_owner = carrier;
  return m;
}

}  // namespace

bool weapon::load(frame* carrier) {
  if (!carrier) return false;
  char folder[utilities::path_size];
  std::snprintf(folder, sizeof folder, "weapons\\%s", name);
  // Must come before the folder is used, since the configuration, models and sounds are all looked
  // up in what it leaves in the buffer.
  utilities::find_in_vehicle_folder(folder, sizeof folder);
  if (!read_weapon_cfg(*this, folder)) return false;

  frame* made = nullptr;
  if (!create_frame(carrier, &made, "base")) return false;
  base_frame = made;
  if (create_frame(base_frame, &made, "turret")) turret_frame = made;
  if (turret_frame && create_frame(turret_frame, &made, "barrel")) barrel_frame = made;
  if (barrel_frame && create_frame(barrel_frame, &made, "shell")) shell_frame = made;
  // Each frame is made only if its parent was, so a failure anywhere shows here, and release()
  // removes the part of the chain that exists.
  if (!turret_frame || !barrel_frame || !shell_frame) {
    release();
    return false;
  }
  base_frame->set_position(station_offset.x, station_offset.y, station_offset.z);
  turret_frame->set_position(turret_offset.x, turret_offset.y, turret_offset.z);
  barrel_frame->set_position(barrel_offset.x, barrel_offset.y, barrel_offset.z);
  shell_frame->set_position(launch_offset.x, launch_offset.y, launch_offset.z);
  // The frames turn by the negated angles, while turret_yaw and barrel_pitch, set at the end, keep
  // them as configured.
  turret_frame->set_rotation(-beta_base, 0, 0);
  barrel_frame->set_rotation(0, -gama_base, 0);

  mesh* base_model = load_part(base_frame, folder, "base.x", scale, carrier);
  mesh* turret_model = load_part(turret_frame, folder, "turret.x", scale, carrier);
  pilot_mesh = load_part(turret_frame, folder, "pilot.x", scale, carrier);
  if (pilot_mesh) {
    pilot_mesh->min_view_distance = 0.65f;
    pilot_mesh->set_self_lit(true, false);
  }
  mesh* barrel_model = load_part(barrel_frame, folder, "barrel.x", scale, carrier);
  const std::string animated = model_path(folder, "barrel_a.x");
  CSkinnedMesh* animation = nullptr;
  if (!animated.empty() && create_skinned_mesh(barrel_frame, &animation) == S_OK && animation) {
    if (animation->load(animated.c_str()) == S_OK) {
      animation->set_scale(scale, scale, scale);
      animation->pick_owner = carrier;
      // Set only once the load has succeeded, so the failure branch deletes a mesh that nothing
      // refers to.
      barrel_animation = animation;
    } else {
      frame* f = animation;
      delete_frame(f);
    }
  }
  mesh* shell_model = load_part(shell_frame, folder, "shell.x", scale, carrier);
  // The box is in unscaled model units, hence the factor: a lowest z of -0.8 at scale 2 gives 1.6.
  // Without a shell model the default length stays.
  if (shell_model) shell_length = std::fabs(shell_model->local_box_min.z) * scale;
  if (reflect != 0 || bump != 0) {
    const std::string texture = std::string(folder) + "\\" + bump_name;
    for (mesh* m : {base_model, turret_model, barrel_model, shell_model})
      if (m) m->set_effect(bump, reflect, texture.c_str());
  }

  // A [salvo_rate] of 8 gives an interval of 125 ms, 0.01 is held at 60000, and a rate above 1000
  // truncates to 0.
  if (water_cannon || water_drop || rapid_fire) {
    // A rate of 0 or below means a particle at every step; a tiny rate is
    // bounded rather than turned into an interval no integer holds.
    spray_interval_ms = salvo_rate > 0 ? to_int(std::min(1000.0f / salvo_rate, float(weapon_longest_interval_ms))) : 0;
    spray = make_weapon_spray(*this, folder);
    if (spray && !rapid_fire) {
      // This changes the carrier's own radius too, not just the weapon's frames.
      for (frame* f : {carrier, base_frame.get(), turret_frame.get(), barrel_frame.get()}) f->radius = 1000;
      spray->radius = 1000;
    }
  } else if (bomb) {
    if (create_frame(nullptr, &ccip_frame, "ccip") && g_scene.managed) {
      ccip_frame->owned = false;
      g_scene.managed->add_child(ccip_frame);
    }
  }
  visual* made_beam = nullptr;
  if (laser_weapon && create_visual(barrel_frame, &made_beam) == S_OK && made_beam) {
    beam = made_beam;
    beam->set_texture("graphics\\sun.dds", 0);
    beam->set_name("laser_beam");
    beam->make_laser_beam();
    // The flare, beam and smoke sizes all follow from the width: 0.5 gives a flare of 5, a beam of
    // 5000 and smoke that starts at 5, placed at the beam's far end.
    beam->beam_width = width;
    beam->flare_size = 10 * width;
    beam->beam_length = 10000 * width;
    smoke* made_smoke = nullptr;
    if (create_smoke(beam, &made_smoke) == S_OK && made_smoke) {
      trail_smoke = made_smoke;
      trail_smoke->particle_count = 64;
      trail_smoke->start_size = beam->flare_size;
      trail_smoke->growth = 2 * beam->flare_size;
      trail_smoke->init("graphics\\smoke.dds");
      trail_smoke->set_colour(255, 255, 255);
      trail_smoke->emitting = false;
      trail_smoke->set_position(0, 0, beam->beam_length);
    }
  }

  // The results are ignored: a weapon without some or all of its sounds still loads, and those
  // slots stay null.
  if (g_sound.device_ready) {
    if (water_drop || water_cannon || water_bomb) {
      load_sound("thrust.wav", weapon_sound_fire, 200, folder);
      load_sound("hiss.wav", weapon_sound_flight, 200, folder);
    } else {
      load_sound("fire.wav", weapon_sound_fire, 200, folder);
      load_sound("flight.wav", weapon_sound_flight, 100, folder);
      load_sound("explode.wav", weapon_sound_explode, 10 * kill_radius, folder);
      load_sound("check.wav", weapon_sound_check, 50, folder);
    }
  }
  apply_volume();
  fire_time = 0;
  // Must follow read_weapon_cfg, which derives the damage from the mass in the file.
  mass = (laser_weapon || rapid_fire) ? 0 : std::max(mass, 1.0f);
  aim_bearing = aim_elevation = 0;
  turret_yaw = beta_base;
  barrel_pitch = gama_base;
  return true;
}

bool weapon::load_sound(const char* file, int32_t slot, float min_distance, const char* folder) {
  if (slot < 0 || slot >= weapon_sound_count || !file) return false;
  std::string path = std::string(folder) + "\\" + file;
  // The weapon's own folder is tried first, then the shared one. The slot is touched only after a
  // file is found, so a missing file leaves the buffer already there.
  if (!fs_exists(path)) {
    path = std::string("sounds\\") + file;
    if (!fs_exists(path)) {
      g_app.log_message("Failed to load %s", path.c_str());
      return false;
    }
  }
  sound_buffer*& b = sounds[static_cast<size_t>(slot)];
  g_sound.release_buffer(&b);
  if (!g_sound.load_wave(path.c_str(), &b) || !b) {
    g_app.log_message("Failed to load %s", path.c_str());
    return false;
  }
  return b->set_min_distance(min_distance) == S_OK;
}

void weapon::apply_volume() {
  for (sound_buffer* b : sounds)
    if (b) g_sound.set_volume(b, g_sound.volume_sounds);
}

// Also runs on a half-built weapon when load() fails, so it has to cope with references that were
// never set.
void weapon::release() {
  // What the carrier took with it already reads null here.
  delete_frame(muzzle_light);
  delete_frame(spray);
  delete_frame(trail_smoke);
  delete_frame(rocket_flame);
  delete_frame(barrel_animation);
  delete_frame(shell_frame);
  delete_frame(base_frame);
  // These two hang below base_frame and went with it, so they are only cleared, not deleted.
  turret_frame = barrel_frame = nullptr;
  pilot_mesh = nullptr;
  beam = nullptr;
  // Has to come before the marker is deleted, while the two can still be compared.
  if (target == ccip_frame) target = nullptr;
  if (ccip_frame) delete_frame(ccip_frame);
  for (sound_buffer*& b : sounds) g_sound.release_buffer(&b);
  in_flight = spray_on = laser_on = false;
}
