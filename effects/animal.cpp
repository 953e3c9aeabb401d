// Animals: loading a kind from its folder, the built-in wandering rules, the
// behaviour library's binding and update, and the animation step.
#include "effects/animal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <strings.h>

#include "app/globals.h"
#include "app/utilities.h"
#include "devices/sound_manager.h"
#include "platform/dynlib/dynlib.h"
#include "platform/fs/fs.h"
#include "platform/math/math.h"
#include "platform/number_text.h"
#include "platform/random.h"
#include "scene/scene_proxie.h"
#include "scene_graph/mesh.h"
#include "scene_graph/owned_frames.h"
#include "scene_graph/sframe.h"
#include "scene_graph/skinned_mesh.h"

namespace {

// Longest token of a settings line; the rest of a longer token is dropped.
constexpr size_t token_limit = 119;

// Both values become floats before the division, since a whole-number division would drop the
// fraction.
float random_fraction() { return static_cast<float>(random_next()) / static_cast<float>(random_max); }

vec3 camera_position() {
  // Row 3 of the world matrix holds the translation. Without a camera matrix the result is the
  // origin.
  const mat4* eye = g_world.view_globals.world;
  if (!eye) return {};
  return {eye->m[3][0], eye->m[3][1], eye->m[3][2]};
}

// Heights here are relative to a movable origin: a water level of 0 with an origin offset of 100
// lies at -100.
float sea_level_here() { return g_world.water_level - g_world.origin_offset.y; }

bool finite3(const float* v) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// The next whitespace-separated token of `text` from `pos`, at most
// token_limit characters kept; false at the end of the line.
bool next_token(const std::string& text, size_t& pos, std::string& out) {
  while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  // Trailing blanks count as the end of the line, and `out` keeps its old content then.
  if (pos >= text.size()) return false;
  const size_t start = pos;
  while (pos < text.size() && !std::isspace(static_cast<unsigned char>(text[pos]))) ++pos;
  // `pos` has already passed the whole token, so the dropped tail of a long one is not taken for
  // the next token.
  out.assign(text, start, std::min(pos - start, token_limit));
  return true;
}

// The folder of a kind: "animals\<name>\<file>".
std::string kind_path(const char* name, const char* file) { return std::string("animals\\") + name + "\\" + file; }

// A model path, or its scrambled ".xx" form when only that exists.
bool find_model(const char* name, const char* file, char (&out)[utilities::path_size]) {
  const std::string path = kind_path(name, file);
  // The size of `out` includes the closing zero, so a path of exactly that length is refused as
  // well; the copy below relies on this.
  if (path.size() >= sizeof out) return false;
  std::strcpy(out, path.c_str());
  return utilities::file_exists_alt(out, ".xx", nullptr);
}

// The first three floats of a vertex: its position, when the layout starts
// with one.
bool position_first(const gfx_mesh* m) {
  // The size test guarantees that the three floats copied per vertex in animate() stay inside the
  // vertex.
  return m && (m->get_fvf() & FVF_POSITION_MASK) == FVF_XYZ && m->get_num_bytes_per_vertex() >= 3 * sizeof(float);
}

}  // namespace

animal::animal() {
  type = frame_type_animal;
  // It stands under the objects root, but the situation keeps it, not the
  // scenery's object files.
  not_saved = true;
}

animal::~animal() { animal::release(); }

// ---------------------------------------------------------------- settings

bool animal::read_settings(const char* name) {
  // Settings go straight into the fields, so a missing file or key leaves the value that was there
  // before. The result is false only when the file cannot be read.
  std::string text;
  if (!fs_read_whole_file(kind_path(name, "animal.cfg"), text)) return false;
  struct key_field {
    const char* key;
    float* value;
  };
  // The flag travels as a float so that the same key table can fill it. It starts from the present
  // value, which therefore survives a file without that key.
  float night_value = night ? 1.0f : 0.0f;
  const key_field keys[] = {{"[fps]", &fps},
                            {"[min_vel]", &min_vel},
                            {"[max_vel]", &max_vel},
                            {"[homing_constant]", &homing_constant},
                            {"[min_angle_flap]", &min_angle_flap},
                            {"[min_alt]", &min_alt},
                            {"[max_alt]", &max_alt},
                            {"[rmax]", &rmax},
                            {"[rmin]", &rmin},
                            {"[scale]", &scale},
                            {"[change_time]", &change_time},
                            {"[loiter_prob]", &loiter_prob},
                            {"[night]", &night_value}};
  size_t line_start = 0;
  while (line_start < text.size()) {
    size_t line_end = text.find('\n', line_start);
    // The last line may end without a newline.
    if (line_end == std::string::npos) line_end = text.size();
    const std::string line = text.substr(line_start, line_end - line_start);
    line_start = line_end + 1;
    size_t pos = 0;
    std::string number, key;
    // The number comes first and the key second, as in "25 [fps]". Lines with fewer than two
    // tokens are skipped, and text after the key is ignored.
    if (!next_token(line, pos, number) || !next_token(line, pos, key)) continue;
    // Text that does not start with a number reads as 0, which is then stored like any other
    // value.
    const float value = static_cast<float>(std::atof(number.c_str()));
    // "nan" and "inf" would spread through every position and box.
    if (!std::isfinite(value)) continue;
    // Case does not matter in a key. When a key appears twice, the later line wins.
    for (const key_field& k : keys)
      if (strcasecmp(key.c_str(), k.key) == 0) *k.value = value;
  }
  night = night_value != 0;
  return true;
}

// ---------------------------------------------------------------- loading

void animal::choose_motion() {
  // Draws a new height, speed and turning strength within the kind's limits: with heights from 10
  // to 30, a fraction of 0.5 gives 20. The animation slows with the speed, so half of max_vel
  // plays at half of fps; a max_vel of 0 would divide by zero and takes plain fps instead.
  altitude = min_alt + (max_alt - min_alt) * random_fraction();
  speed = min_vel + (max_vel - min_vel) * random_fraction();
  homing_gain = 0.1f * homing_constant * random_fraction();
  anim_rate = max_vel == 0 ? fps : fps * std::fabs(speed / max_vel);
}

// Builds the animal in a fixed order: the settings first, because the motion, the start position,
// the sound distance and the library record are all taken from them, then model, position, sound
// and library. False means that no model was loaded or that the 3D side of the call failed; what
// was already created stays until release().
bool animal::load(const char* name) {
  // The name becomes "animals\<name>\...": one plain folder name only.
  if (!name || !is_safe_file_name(name) || std::strlen(name) >= 64) {
    g_app.log_message("Refused animal name %s", name ? name : "(none)");
    return false;
  }
  set_name(name);
  read_settings(name);

  choose_motion();
  // Both limits must be below zero: -20 and -5 make a swimmer, while -20 and 0 do not. Both
  // exactly zero make a walker that follows the ground.
  under_water = std::max(max_alt, min_alt) < 0;
  on_ground = max_alt == 0 && min_alt == 0;
  // Random starting points keep animals of the same kind from moving and changing course in step.
  anim_time = 100 * random_fraction();
  change_timer = change_time * random_fraction();

  bool model = false;
  char path[utilities::path_size];
  // The forms are tried in the order skinned, hierarchy, two flap poses. A missing file or a
  // failed creation moves on to the next form, but once the object is created a failed load ends
  // the search without a model.
  if (find_model(name, "animal_s.x", path) && create_skinned_mesh(this, &skinned_model) == S_OK) {
    skinned_model->casts_shadow = false;
    if (skinned_model->load(path) >= 0) {
      model = true;
      // A skinned model without a controller still counts as loaded. It is only not animated,
      // because `skinned` stays false.
      if (find_animation_sets()) {
        skinned = true;
        anim_slot = animal_anim_walk;
        play_slot(anim_slot);
      }
    }
  } else if (find_model(name, "animal_a.x", path) && create_shierarchy(this, &hierarchy_model) == S_OK) {
    hierarchy_model->casts_shadow = false;
    animated = hierarchy_model->load(path) >= 0;
    model = animated;
  } else if (find_model(name, "animal1.x", path)) {
    char second[utilities::path_size];
    const bool have_second = find_model(name, "animal2.x", second);
    // flap_mesh is the mesh that gets drawn and rewritten, so it loads the first pose only for its
    // layout and faces. The two other meshes keep the poses that animate() blends.
    bool loaded = create_mesh(this, &flap_mesh) == S_OK && flap_mesh->load(path);
    // `loaded` stands last in the condition so that this mesh is loaded even when the one before
    // it failed.
    loaded = new_mesh(&flap_mesh_a) == S_OK && flap_mesh_a->load(path) && loaded;
    loaded = have_second && new_mesh(&flap_mesh_b) == S_OK && flap_mesh_b->load(second) && loaded;
    flapping = loaded;
    if (flap_mesh) flap_mesh->casts_shadow = false;
    model = flapping;
  }

  if (scale != 1) scale_by(scale, scale, scale);

  // Start somewhere around the camera, within what can be seen.
  const vec3 eye = camera_position();
  // With an rmax of 1000 and a fog distance of 300 the reach is 300, and the factor below, from -1
  // to 1, spreads the start over a square of that half-width.
  const float reach = std::min(0.5f * rmax, under_water ? g_world.fog_sea : g_world.fog_air);
  const float x = eye.x + reach * (1 - 2 * random_fraction());
  const float z = eye.z + reach * (1 - 2 * random_fraction());
  // A swimmer's altitude is negative and counts down from the sea level. Otherwise the altitude
  // counts from the ground or the sea, whichever is higher.
  float y = altitude + sea_level_here();
  if (!under_water) {
    float ground = 0;
    g_world.ground_altitude(x, z, &ground);
    y = std::max(ground, sea_level_here()) + altitude;
  }
  set_position(x, y, z);

  // Sound switched off or a missing wave file is no failure; the animal is then just silent.
  bool sound_set_up = true;
  if (g_sound.sound_on) {
    const std::string wav = kind_path(name, "animal.wav");
    if (g_sound.load_wave(wav.c_str(), &call)) {
      g_sound.set_volume(call, g_sound.volume_sounds);
      call_3d = call;
      sound_set_up = g_app.check_hr(call_3d->set_min_distance(rmin), "animals", __LINE__);
    }
  }

  // A call whose 3D side failed ends the load before the library.
  if (sound_set_up) {
    if ((plugin_library = dynlib_open(kind_path(name, "animal.dll").c_str()))) {
      plugin_create = reinterpret_cast<create_animal_function>(dynlib_symbol(plugin_library, "create_animal"));
      plugin_update = reinterpret_cast<update_animal_function>(dynlib_symbol(plugin_library, "update_animal"));
      plugin_delete = reinterpret_cast<delete_animal_function>(dynlib_symbol(plugin_library, "delete_animal"));
      // All three functions are needed for a binding. The record starts zeroed, so fields not
      // filled in below reach the library as 0.
      if (plugin_create && plugin_update && plugin_delete)
        plugin_record = static_cast<animal_plugin_record*>(std::calloc(1, sizeof(animal_plugin_record)));
      if (!plugin_record) {
        // Not bound: nothing to tell the library on the way out.
        plugin_delete = nullptr;
        unbind_library();
      } else {
        // The settings are handed over only here, before the create call. Later updates refresh
        // just the position, the surroundings and the time.
        animal_plugin_record& r = *plugin_record;
        r.camera_position[0] = eye.x;
        r.camera_position[1] = eye.y;
        r.camera_position[2] = eye.z;
        r.position[0] = x;
        r.position[1] = y;
        r.position[2] = z;
        r.skinned = skinned ? 1 : 0;
        r.fps = fps;
        r.homing_constant = homing_constant;
        r.min_angle_flap = min_angle_flap;
        r.change_time = change_time;
        r.loiter_prob = loiter_prob;
        r.min_alt = min_alt;
        r.max_alt = max_alt;
        r.min_vel = min_vel;
        r.max_vel = max_vel;
        r.rmin = rmin;
        r.rmax = rmax;
        plugin_create(plugin_record);
      }
    }
  }
  // Taken last, when the models are loaded and the scale is applied.
  compute_radius();
  return model && sound_set_up;
}

bool animal::find_animation_sets() {
  // Matches the model's sets to the slots by name. True only says that there is a controller; a
  // slot whose name is not found keeps its table entry.
  if (!skinned_model || !skinned_model->controller) return false;
  const uint32_t count = std::min<uint32_t>(skinned_model->animation_set_count(), animal_anim_slots);
  // The place of a name in this list is its index in anim_table, so the order must agree with the
  // animal_anim constants used elsewhere.
  const char* names[] = {"walk", "pause", "loiter"};
  for (uint32_t set = 0; set < count; ++set) {
    const char* set_name = nullptr;
    if (!skinned_model->animation_set_name(set, &set_name) || !set_name) continue;
    for (int32_t slot = 0; slot < 3; ++slot)
      if (strcasecmp(set_name, names[slot]) == 0) anim_table[static_cast<size_t>(slot)] = {set, skinned_model->get_period(set)};
  }
  return true;
}

void animal::play_slot(int32_t slot) {
  if (!skinned_model || slot < 0 || slot >= animal_anim_slots) return;
  // A slot is the animal's own number for a movement; the table turns it into the set number of
  // this model.
  skinned_model->set_animation(anim_table[static_cast<size_t>(slot)].set);
}

// ---------------------------------------------------------------- release

void animal::unbind_library() {
  // The library's own cleanup must run while its code is still loaded and the record still exists.
  // The function pointers lead into that code, so they are cleared once it is closed.
  if (plugin_delete) plugin_delete();
  std::free(plugin_record);
  plugin_record = nullptr;
  dynlib_close(&plugin_library);
  plugin_create = nullptr;
  plugin_update = nullptr;
  plugin_delete = nullptr;
}

void animal::release() {
  delete_shierarchy(hierarchy_model);
  delete_skinned_mesh(skinned_model);
  delete_mesh(flap_mesh_a);
  delete_mesh(flap_mesh_b);
  // Freed whether or not sound is still on: a call loaded before sound was
  // switched off would otherwise stay for the rest of the run.
  call_3d = nullptr;
  g_sound.release_buffer(&call);
  unbind_library();
  frame::release();
  // This mesh is not deleted by name above; its pointer is dropped only after the base class has
  // released the frame.
  flap_mesh = nullptr;
}

// ---------------------------------------------------------------- update

void animal::refresh_heights() {
  g_world.ground_altitude(world_x(), world_z(), &ground_height);
  g_world.sea_surface_height(world_x(), world_z(), &water_height);
}

void animal::play_call() { g_sound.play_once(call); }

void animal::update() {
  // The library steers the animal when it is bound, otherwise the built-in rules do. Both set
  // `active` anew, so an animal hidden in one update can show in the next.
  if (plugin_record && plugin_update)
    update_with_library();
  else
    update_built_in();
  track_motion();
}

void animal::update_built_in() {
  active = true;
  const float dt = g_world.frame_time;
  to_camera = camera_position() - world_position();
  // Heading 0 looks along +z, so a camera straight along +x has a bearing of a quarter turn.
  const float bearing = std::atan2(to_camera.x, to_camera.z);
  // Wrapped so that a bearing of -170 degrees and a heading of 170 differ by 20 degrees, not by
  // 340.
  const float error = wrap_angle(bearing - heading);
  // A lag over a step of a second or more reaches its target: a simulated
  // frame of a high rate would otherwise overshoot it more each frame,
  // until the heading is not a number.
  turn += std::min(dt, 1.0f) * (homing_gain * error - turn);
  camera_distance_flat = std::sqrt(to_camera.x * to_camera.x + to_camera.z * to_camera.z);

  // The box around the camera: an animal left behind comes round again
  // ahead of it.
  if (to_camera.x > rmax) move_by(2 * rmax, 0, 0);
  // With an rmax of 100 and the camera at -110 along x, the move of -200 leaves it at +90, on the
  // animal's other side and inside the box again.
  if (to_camera.x < -rmax) move_by(-2 * rmax, 0, 0);
  if (to_camera.z > rmax) move_by(0, 0, 2 * rmax);
  if (to_camera.z < -rmax) move_by(0, 0, -2 * rmax);
  if (to_camera.y > 5 * rmax) active = false;

  // Read after the box moves, so that the heights belong to the place where the animal now is.
  refresh_heights();
  if (on_ground) {
    if (water_height > ground_height) active = false;
    heading = wrap_angle(heading + turn);
    set_rotation(heading, 0, 0);
    // The rotation just set has no pitch or roll, so the own up axis is the world's and this step
    // lands exactly on the ground.
    move_own_axes(0, ground_height - world_y(), speed * dt);
  } else {
    if (under_water) {
      // min_alt is negative, so the second term keeps a swimmer that far above the bottom. With
      // water at 0, altitude -10 and min_alt -20, a bottom at -40 gives -10; a bottom at -15 gives
      // 5, above the surface, and the animal is hidden as the water is too shallow.
      target_height = std::max(water_height + altitude, ground_height - min_alt);
      if (target_height > water_height) active = false;
    } else {
      // With ground at 50, altitude 20, water at 60 and min_alt 30 the target is 90, not 70. It
      // can fall below the water only when min_alt is negative.
      target_height = std::max(ground_height + altitude, water_height + min_alt);
      if (water_height > target_height) active = false;
    }
    heading = wrap_angle(heading + turn);
    // The height still missing is weighed against the speed: 10 up at a speed of 10 aims at 45
    // degrees. Scaled to length one, the step covers speed times dt however steep it is, and an
    // animal with speed 0 does not climb.
    vec3 d{0, target_height - world_y(), speed};
    const float length = vec3_length(d);
    d = length > 0 ? d * (1.0f / length) : vec3{};
    // The direction has length one, so the pitch stays within half a radian. The rotation must be
    // set before the step below, which runs along the animal's own axes.
    set_rotation(heading, -0.5f * d.y, -10 * turn);
    if (under_water)
      drift = vec3{g_world.current_x, 0, g_world.current_z} * dt;
    else
      drift = g_world.wind_at(world_x(), world_y(), world_z()) * dt;
    move_by(drift.x, drift.y, drift.z);
    const vec3 step = d * (speed * dt);
    move_own_axes(step.x, step.y, step.z);
  }

  // In a turn sharper than min_angle_flap the animation holds still, as in a glide, and the change
  // timer and the night test wait with it.
  if (std::fabs(turn) < min_angle_flap) {
    anim_time += dt * anim_rate;
    // Pause and loiter play through once, then walking resumes. This has to be tested before
    // animate(), which would wrap the time back under the period.
    if (skinned && anim_slot != animal_anim_walk && anim_time > anim_table[static_cast<size_t>(anim_slot)].period) {
      anim_time = 0;
      // A full timer makes the test below pass in this same update, so choose_motion() replaces
      // the zero speed left by the pause.
      change_timer = change_time;
      anim_slot = animal_anim_walk;
      play_slot(anim_slot);
    }
    animate(anim_time);
    change_timer += dt;
    if (change_timer > change_time) {
      choose_motion();
      change_timer = 0;
      // loiter_prob is the chance that a change of motion becomes a stop instead: at 0.25 about
      // one change in four.
      if (skinned && loiter_prob > random_fraction()) {
        speed = 0;
        homing_gain = 0;
        anim_rate = 0.5f * fps;
        anim_time = 0;
        anim_slot = animal_anim_loiter;
        play_slot(anim_slot);
      }
    }
    if (g_world.night && !night) active = false;
  }

  const bool above_water = world_y() > water_height;
  // The animal reacts only when it and the camera are on the same side of the water surface.
  if (camera_distance_flat < rmin && above_water == (g_world.camera_above_water != 0)) {
    if (skinned) {
      if (g_world.now_ms >= pause_until_ms) {
        speed = 0;
        homing_gain = 0;
        anim_rate = 0.5f * fps;
        anim_time = 0;
        // Restarting the timer keeps a change of motion from cutting the pause short right away.
        change_timer = 0;
        // Until this time a camera that stays near starts no further pause and no further call.
        pause_until_ms = clock_after_ms(g_world.now_ms, change_time);
        anim_slot = animal_anim_pause;
        play_slot(anim_slot);
        play_call();
      }
    } else {
      // There is no pause to time here, so the call is requested in each update while the camera
      // is near.
      play_call();
    }
  }
}

void animal::update_with_library() {
  active = true;
  animal_plugin_record& r = *plugin_record;
  // Cleared before each call, so the library has to ask again every time it wants the animal
  // hidden.
  r.hide = 0;
  refresh_heights();
  const vec3 eye = camera_position();
  const vec3 here = world_position();
  r.camera_position[0] = eye.x;
  r.camera_position[1] = eye.y;
  r.camera_position[2] = eye.z;
  r.position[0] = here.x;
  r.position[1] = here.y;
  r.position[2] = here.z;
  r.frame_time = g_world.frame_time;
  r.time_of_day = g_world.time_of_day;
  r.night = g_world.night ? 1 : 0;
  // The current applies in the water and the wind above it. No drift is added on this side; moving
  // with the medium is left to the library.
  vec3 medium{g_world.current_x, 0, g_world.current_z};
  if (here.y > water_height) medium = drift = g_world.wind_at(here.x, here.y, here.z);
  r.medium_velocity[0] = medium.x;
  r.medium_velocity[1] = medium.y;
  r.medium_velocity[2] = medium.z;
  r.water_height = water_height;
  r.ground_height = ground_height;

  const float last_anim_time = anim_time;
  plugin_update(plugin_record);

  // An answer that is not a number keeps the last pose: one NaN position
  // would spoil the box of everything above the animal.
  if (finite3(r.position) && std::isfinite(r.yaw) && std::isfinite(r.pitch) && std::isfinite(r.roll)) {
    set_rotation(r.yaw, r.pitch, r.roll);
    set_position(r.position[0], r.position[1], r.position[2]);
  }
  // The slot indexes anim_table in animate(), so a number out of range is ignored and the present
  // movement goes on.
  if (skinned && r.anim_slot != anim_slot && r.anim_slot >= 0 && r.anim_slot < animal_anim_slots) {
    anim_slot = r.anim_slot;
    play_slot(anim_slot);
  }
  if (!std::isfinite(r.anim_time)) r.anim_time = last_anim_time;
  anim_time = r.anim_time;
  // The record's own field is passed, so the wrapped time is what the library finds at its next
  // update.
  animate(r.anim_time);
  anim_time = r.anim_time;
  if (r.play_sound) play_call();
  if (r.hide) active = false;
}

void animal::animate(float& t) {
  if (skinned && skinned_model) {
    const float period = anim_table[static_cast<size_t>(anim_slot)].period;
    // The caller's time is wrapped in place: with a period of 2, a time of 2.5 becomes 0.5.
    if (t > period) t -= period;
    skinned_model->set_time(t);
  } else if (animated && hierarchy_model) {
    const float period = hierarchy_model->anim_length;
    if (t > period) t -= period;
    hierarchy_model->set_time(t);
  } else if (flapping && flap_mesh && flap_mesh_a && flap_mesh_b) {
    if (t > 1) t -= 1;
    // One flap lasts 1 unit of time. The weight of the first pose is 0.5 at time 0, 0 at 0.25 and
    // 1 at 0.75, so the wings swing smoothly between both poses.
    const float a = 0.5f * (1 - std::sin(2 * math_pi * t));
    gfx_mesh* out = flap_mesh->d3dx_mesh;
    gfx_mesh* up = flap_mesh_a->d3dx_mesh;
    gfx_mesh* down = flap_mesh_b->d3dx_mesh;
    // Each mesh stepped by its own vertex size, the position first; a mesh
    // shared with other holders or of another layout is left as it is.
    if (!flap_mesh->geometry_shared && position_first(out) && position_first(up) && position_first(down)) {
      // The smallest count keeps the loop inside all three buffers when the poses differ in size.
      const uint32_t n = std::min({out->get_num_vertices(), up->get_num_vertices(), down->get_num_vertices()});
      void *po = nullptr, *pa = nullptr, *pb = nullptr;
      // The locks are nested so that each unlock answers a lock that succeeded, even when a later
      // one fails.
      if (out->lock_vertex_buffer(0, &po) == S_OK) {
        if (up->lock_vertex_buffer(0, &pa) == S_OK) {
          if (down->lock_vertex_buffer(0, &pb) == S_OK) {
            const size_t so = out->get_num_bytes_per_vertex(), sa = up->get_num_bytes_per_vertex(),
                         sb = down->get_num_bytes_per_vertex();
            for (uint32_t v = 0; v < n; ++v) {
              float a3[3], b3[3], o3[3];
              std::memcpy(a3, static_cast<uint8_t*>(pa) + v * sa, sizeof a3);
              std::memcpy(b3, static_cast<uint8_t*>(pb) + v * sb, sizeof b3);
              for (int i = 0; i < 3; ++i) o3[i] = a * a3[i] + (1 - a) * b3[i];
              // Only the position is written; the rest of the vertex stays as it was loaded.
              std::memcpy(static_cast<uint8_t*>(po) + v * so, o3, sizeof o3);
            }
            down->unlock_vertex_buffer();
          }
          up->unlock_vertex_buffer();
        }
        out->unlock_vertex_buffer();
      }
    }
  }
  // This refills to_camera for the sound, which is why update_built_in() tests the distance it
  // stored before the animation step.
  g_world.relative_to_camera(this, &to_camera, &camera_velocity);
  if (call_3d) {
    call_3d->set_3d_position(to_camera.x, to_camera.y, to_camera.z);
    call_3d->set_3d_velocity(camera_velocity.x, camera_velocity.y, camera_velocity.z);
  }
}

// ---------------------------------------------------------------- activity, sound

bool animal::update_active() {
  // A bound library decides in its own update, so its last answer stands.
  if (plugin_record) return active;
  to_camera = camera_position() - world_position();
  if (to_camera.y > 5 * rmax) return active = false;
  // Repeats the built-in rules for hiding without moving the animal, so the answer fits the
  // present water, ground and night.
  refresh_heights();
  if (on_ground) {
    if (ground_height < water_height) return active = false;
  } else if (under_water) {
    target_height = std::max(water_height + altitude, ground_height - min_alt);
    if (target_height > water_height) return active = false;
  } else {
    target_height = std::max(ground_height + altitude, water_height + min_alt);
    if (target_height < water_height) return active = false;
  }
  active = !(g_world.night && !night);
  return active;
}

void animal::apply_volume() {
  if (call) g_sound.set_volume(call, g_sound.volume_sounds);
}

void animal::stop_sounds() {
  frame::stop_sounds();
  if (g_sound.sound_on && call) g_sound.stop(call);
}

hresult new_animal(frame* parent, animal** out) { return create_owned_frame(parent, out); }

frame* make_animal_of_kind(const char* kind) {
  animal* a = nullptr;
  if (new_animal(nullptr, &a) != S_OK) return nullptr;
  // The result of the load is not passed on: an animal without a model is still returned, and null
  // means only that the frame could not be created.
  a->load(kind);
  return a;
}
