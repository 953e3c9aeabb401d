// Vehicles in the scene: adding, removing and selecting them, the camera on
// and off the own vehicle, the default panel chosen and loaded for it, the
// scene's sounds, the cursor's hiding and the robots of scenery objects.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "app/globals.h"
#include "effects/ground_weapon.h"
#include "effects/weapon.h"
#include "dynamics/rigid_body.h"
#include "effects/robot.h"
#include "platform/fs/fs.h"
#include "platform/number_text.h"
#include "scene/scene_services.h"
#include "scene_graph/pov_camera.h"
#include "vehicle/ejector.h"
#include "vehicle/vehicle.h"

namespace {

// The chase camera keeps at least this far from a small vehicle, m.
constexpr float min_chase_distance_m = 10.0f;
constexpr float ejected_chase_distance = 20.0f;
// Distances from the camera beyond this never make a vehicle the nearest.
constexpr float far_away = 1000000.0f;

constexpr const char* compass_panel = "panels\\compass.cfg";

constexpr const char* scene_sound_files[] = {
    "sounds\\wind.wav",  "sounds\\thunder.wav", "sounds\\rain.wav", "sounds\\wave.wav",
    "sounds\\click.wav", "sounds\\check.wav",   "sounds\\change.wav", "sounds\\beep.wav",
    "sounds\\mark.wav",  "sounds\\rocket_stop.wav", "sounds\\bwave.wav",
};
static_assert(std::size(scene_sound_files) == scene_sound_count - 1, "slot 11 is the custom sound");

float chase_distance_of(const vehicle& v) { return std::max(min_chase_distance_m, v.model_size); }

// Takes the camera off its parent and leaves it where it was, facing as it
// faced.
void take_camera_off(scene& s) {
  const mat4 world = s.world;
  s.detach();
  s.local = world;
  s.update_world();
}

void set_look_angles(scene& s, float look_pitch, float look_heading) {
  s.look_pitch = s.pointer.look_pitch = look_pitch;
  s.look_heading = s.pointer.look_heading = look_heading;
  s.pointer.commit_look();
}

void copy_text(char* out, size_t size, const char* text) {
  std::snprintf(out, size, "%s", text ? text : "");
}

// A word of the panel description file, or false at its end.
bool next_word(const std::string& text, size_t* at, std::string* word) {
  size_t i = *at;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  size_t j = i;
  while (j < text.size() && !std::isspace(static_cast<unsigned char>(text[j]))) ++j;
  *at = j;
  if (i == j) return false;
  *word = text.substr(i, j - i);
  return true;
}

bool in_tree_of(const frame* f, const vehicle& v) {
  if (!f || !v.frame) return false;
  for (const frame* p = f; p; p = p->parent)
    if (p == v.frame) return true;
  return false;
}

void tell_driver(const vehicle& v) { tell_vehicle_driver(v.vehicle_name, v.remote_name); }

}  // namespace

void tell_vehicle_driver(const char* vehicle_name, const char* driver) {
  char text[128];
  std::snprintf(text, sizeof text, "%.39s is driven by %.39s", vehicle_name ? vehicle_name : "",
                driver ? driver : "");
  g_world.set_status_text(text);
}

void scene::drop_weapon_targets(const vehicle& gone) {
  const int32_t n = present_vehicle_count();
  for (int32_t i = 0; i < n; ++i)
    if (vehicle* other = vehicles[static_cast<size_t>(i)])
      for (weapon* w : other->weapon_stations)
        if (w && w->target && in_tree_of(w->target, gone)) w->target = nullptr;
  // The emplacements stand in the object roots, at any depth.
  auto walk = [&](auto& self, frame* f) -> void {
    if (!f) return;
    if (f->type == frame_type_ground_weapon) {
      weapon* w = static_cast<ground_weapon*>(f)->weapon;
      if (w && w->target && in_tree_of(w->target, gone)) w->target = nullptr;
    }
    for (int32_t c = 0; c < f->child_count; ++c) self(self, f->children[c]);
  };
  for (frame* root : {objects, anchors, transps}) walk(walk, root);
  g_world.destroyed_frame = gone.frame;
}

void scene::forget_vehicle(int32_t index) {
  const int32_t n = present_vehicle_count();
  if (index < 0 || index >= n) return;
  vehicle* v = vehicles[static_cast<size_t>(index)];
  if (!v) return;
  if (v == own_vehicle) attach_camera(false);
  // The camera may ride or chase a vehicle that is not the own one.
  if (in_tree_of(parent, *v)) take_camera_off(*this);
  if (in_tree_of(target, *v)) {
    target = nullptr;
    look_at_target = false;
  }
  // The vehicle's viewpoint camera is no frame of its tree but goes with it.
  if (v->chase_camera && parent == v->chase_camera) take_camera_off(*this);
  if (v->chase_camera && target == v->chase_camera) {
    target = nullptr;
    look_at_target = false;
  }
  if (own_vehicle == v) own_vehicle = nullptr;
  if (designer_left_vehicle == v) designer_left_vehicle = nullptr;
  // The last vehicle moves into the gap: indexes that named it follow.
  if (g_world.deck_vehicle == index + 1)
    g_world.deck_vehicle = 0;
  else if (g_world.deck_vehicle == n)
    g_world.deck_vehicle = index + 1;
  if (g_world.current_vehicle_index == index)
    g_world.current_vehicle_index = -1;
  else if (g_world.current_vehicle_index == n - 1)
    g_world.current_vehicle_index = index;
  // No weapon keeps aiming at it, and the numbers other vehicles fight by
  // follow the move of the last vehicle into the gap. Lines tied to it and
  // the designer's element let go by themselves as its nodes are deleted.
  drop_weapon_targets(*v);
  for (int32_t i = 0; i < n; ++i) {
    vehicle* other = vehicles[static_cast<size_t>(i)];
    if (!other || other == v) continue;
    for (int32_t* number : {&other->auto_target_index, &other->enemy}) {
      if (*number == index + 1) {
        *number = 0;
        if (number == &other->auto_target_index) other->auto_shots_left = 0;
      } else if (*number == n) {
        *number = index + 1;
      }
    }
  }
}

const char* default_panel_file(const vehicle* v) {
  if (!v) return compass_panel;
  switch (v->type) {
    case vehicle_hang_glider: return "panels\\hang_glider.cfg";
    case vehicle_para_glider: return "panels\\para_glider.cfg";
    case vehicle_ultralight: return v->twin_throttles ? "panels\\twin.cfg" : "panels\\ultralight.cfg";
    case vehicle_glider: return "panels\\glider.cfg";
    case vehicle_airplane: return v->twin_throttles ? "panels\\twin.cfg" : "panels\\plane.cfg";
    case vehicle_trike: return "panels\\trike.cfg";
    case vehicle_paraplane: return "panels\\paraplane.cfg";
    case vehicle_autogyro: return "panels\\autogyro.cfg";
    case vehicle_helicopter: return "panels\\helicopter.cfg";
    case vehicle_balloon: return "panels\\balloon.cfg";
    case vehicle_car: return "panels\\car.cfg";
    case vehicle_boat:
      if (v->has_azipods) return "panels\\boat_azipod.cfg";
      if (v->twin_throttles) return "panels\\boat_twin.cfg";
      if (v->has_sails) return "panels\\sail.cfg";
      return "panels\\boat.cfg";
    case vehicle_submarine: return "panels\\sub.cfg";
    default: return nullptr;
  }
}

bool scene::add_vehicle(const char* folder) {
  const int32_t n = present_vehicle_count();
  if (n >= scene_max_vehicles) return false;
  auto* v = new (std::nothrow) vehicle;
  if (!v) return false;
  vehicles[static_cast<size_t>(n)] = v;
  if (!g_scene_services.load_vehicle(v, folder, n)) {
    delete v;
    vehicles[static_cast<size_t>(n)] = nullptr;
    return false;
  }
  vehicle_count = n + 1;
  return true;
}

bool scene::add_vehicle_with_status(const char* folder) {
  g_overlay.show_splash();
  g_world.print_status("Loading %s", folder ? folder : "");
  const bool added = add_vehicle(folder);
  g_overlay.close_splash();
  return added;
}

void scene::remove_vehicle(int32_t index) {
  const int32_t n = present_vehicle_count();
  if (index < 0 || index >= n) return;
  vehicle* v = vehicles[static_cast<size_t>(index)];
  if (v) {
    // While the vehicle goes, what looks for it finds its frame as the
    // picked one; once it is deleted nothing may point at that frame.
    frame* const gone = v->frame;
    g_world.picked_frame = gone;
    forget_vehicle(index);
    v->docked = 0;
    v->refresh_dock_lines();
    v->release_cable(true);
    delete v;
  }
  vehicles[static_cast<size_t>(index)] = vehicles[static_cast<size_t>(n - 1)];
  vehicles[static_cast<size_t>(n - 1)] = nullptr;
  vehicle_count = n - 1;
  for (int32_t i = 0; i < vehicle_count; ++i)
    if (vehicle* w = vehicles[static_cast<size_t>(i)]) w->vehicle_index = i;
}

void scene::move_vehicle_last(int32_t index) {
  const int32_t n = present_vehicle_count();
  if (index < 0 || index >= n - 1) return;
  // Where the vehicle at place j goes, for 0-based and 1-based numbers (0:
  // none).
  auto moved = [&](int32_t j) { return j < index ? j : j == index ? n - 1 : j - 1; };
  auto moved_number = [&](int32_t number) { return number >= 1 && number <= n ? moved(number - 1) + 1 : number; };
  g_world.deck_vehicle = moved_number(g_world.deck_vehicle);
  if (g_world.current_vehicle_index >= 0 && g_world.current_vehicle_index < n)
    g_world.current_vehicle_index = moved(g_world.current_vehicle_index);
  for (int32_t i = 0; i < n; ++i)
    if (vehicle* v = vehicles[static_cast<size_t>(i)]) {
      v->auto_target_index = moved_number(v->auto_target_index);
      v->enemy = moved_number(v->enemy);
    }
  std::rotate(vehicles.begin() + index, vehicles.begin() + index + 1, vehicles.begin() + n);
  for (int32_t i = 0; i < n; ++i)
    if (vehicle* v = vehicles[static_cast<size_t>(i)]) v->vehicle_index = i;
}

bool scene::replace_vehicle_with_status(int32_t index, const char* folder) {
  const int32_t n = present_vehicle_count();
  if (index < 0 || index >= n || n >= scene_vehicle_slots) return false;
  auto* v = new (std::nothrow) vehicle;
  if (!v) return false;
  g_overlay.show_splash();
  g_world.print_status("Loading %s", folder ? folder : "");
  vehicles[static_cast<size_t>(n)] = v;
  const bool loaded = g_scene_services.load_vehicle(v, folder, n);
  g_overlay.close_splash();
  if (!loaded) {
    delete v;
    vehicles[static_cast<size_t>(n)] = nullptr;
    return false;
  }
  // The new vehicle waits beyond the count while the old one goes, so that
  // the removal moves the old last vehicle into the gap as it always does.
  remove_vehicle(index);
  vehicles[static_cast<size_t>(n - 1)] = v;
  vehicles[static_cast<size_t>(n)] = nullptr;
  v->vehicle_index = n - 1;
  vehicle_count = n;
  return true;
}

void scene::remove_all_vehicles() {
  attach_camera(false);
  for (int32_t i = present_vehicle_count() - 1; i >= 0; --i) forget_vehicle(i);
  for (vehicle* v : vehicles) {
    if (!v) continue;
    v->docked = 0;
    v->refresh_dock_lines();
    v->release_cable(true);
  }
  for (vehicle*& v : vehicles) {
    delete v;
    v = nullptr;
  }
  vehicle_count = 0;
  own_vehicle = nullptr;
  designer_left_vehicle = nullptr;
}

void scene::select_vehicle(int32_t index, int32_t camera_mode) {
  const int32_t n = present_vehicle_count();
  if (index < 0) {
    float nearest = far_away;
    for (int32_t i = 0; i < n; ++i) {
      const vehicle* v = vehicles[static_cast<size_t>(i)];
      if (!v || !v->frame || v->driven_by_other_player()) continue;
      if (v->frame->camera_distance < nearest) {
        nearest = v->frame->camera_distance;
        index = i;
      }
    }
  }
  if (index < 0 || index >= n) return;
  vehicle* v = vehicles[static_cast<size_t>(index)];
  // A vehicle another player drives stays on that player's records, here
  // as on every program of the session.
  if (v && v->driven_by_other_player()) {
    tell_driver(*v);
    return;
  }
  if (parent || !v || !v->view_frame) return;

  motion.fill(0.0f);
  set_look_angles(*this, 0, 0);
  if (v->ejector) {
    target = v->ejector;
    chase_distance = ejected_chase_distance;
    look_at_target = false;
  } else if (camera_mode <= 0) {
    v->view_frame->add_child(this);
    v->inside_view = 1;
    reset_transform();
    update_world();
    target = nullptr;
  } else {
    target = v->view_frame;
    chase_distance = chase_distance_of(*v);
    look_at_target = camera_mode >= 2;
  }
  vehicle* previous = own_vehicle;
  own_vehicle = v;
  designer_left_vehicle = nullptr;
  v->set_user_vehicle(true);
  fov = default_fov;
  heading_only = v->type == vehicle_boat && g_app.camera_upright;
  if (previous != v) {
    bind_panel_gauges();
    g_world.copy_own_waypoints();
  }
}

void scene::select_next_vehicle(int32_t camera_mode) {
  const int32_t n = present_vehicle_count();
  if (n == 0) return;
  int32_t own = -1;
  for (int32_t i = 0; i < n; ++i)
    if (vehicles[static_cast<size_t>(i)] == own_vehicle) own = i;
  // The next vehicle no other player drives; the own one last.
  int32_t next = -1;
  for (int32_t k = 1; k <= n && next < 0; ++k) {
    const int32_t i = (own + k) % n;
    const vehicle* v = vehicles[static_cast<size_t>(i)];
    if (v && !v->driven_by_other_player()) next = i;
  }
  if (next < 0) {
    // Every vehicle is another player's: the first says by whom.
    if (const vehicle* v = vehicles[0]) tell_driver(*v);
    return;
  }
  attach_camera(false);
  select_vehicle(next, camera_mode);
}

void scene::attach_camera(bool chase) {
  vehicle* v = own_vehicle;
  if (!v) return;
  auto give_up_vehicle = [this, v] {
    target = nullptr;
    look_at_target = false;
    heading_only = false;
    v->set_user_vehicle(false);
    own_vehicle = nullptr;
    fov = default_fov;
    bind_panel_gauges();
    g_world.copy_own_waypoints();
  };

  if (parent) {
    const float p = frame_pitch(this);
    const float h = frame_heading(this);
    take_camera_off(*this);
    fov = default_fov;
    v->inside_view = 0;
    if (chase) {
      target = v->view_frame;
      chase_distance = chase_distance_of(*v);
      look_at_target = false;
      set_look_angles(*this, p, h);
    } else {
      set_look_angles(*this, p, -h);
      set_rotation(h, -p, 0);
      give_up_vehicle();
    }
    return;
  }
  if (chase) {
    target = v->view_frame;
    chase_distance = chase_distance_of(*v);
    look_at_target = false;
  } else {
    set_look_angles(*this, pitch, -heading);
    give_up_vehicle();
  }
}

bool scene::load_panel(const char* file) {
  char path[sizeof current_panel_file] = {};
  if (file) {
    copy_text(path, sizeof path, file);
  } else if (own_vehicle) {
    std::snprintf(g_world.current_vehicle_folder, sizeof g_world.current_vehicle_folder, "vehicles\\%s",
                  own_vehicle->vehicle_name);
    std::snprintf(path, sizeof path, "vehicles\\%s\\panel.cfg", own_vehicle->vehicle_name);
    if (!fs_exists(path))
      if (const char* fallback = default_panel_file(own_vehicle)) copy_text(path, sizeof path, fallback);
  } else {
    copy_text(path, sizeof path, compass_panel);
  }
  if (std::strcmp(path, current_panel_file) == 0) {
    g_world.current_vehicle_folder[0] = 0;
    return true;
  }

  panel.scale = 1.0f;
  panel.x = panel.y = panel.z = 0;
  panel.alfa = panel.beta = 0;
  panel.gama = 1.0f;
  std::string text;
  if (!fs_read_whole_file(path, text)) {
    g_app.log_message("Failed to load %s", path);
    // Not remembered, so that asking again tries the file again rather than
    // answering success for a panel that never loaded.
    current_panel_file[0] = 0;
    g_world.current_vehicle_folder[0] = 0;
    return false;
  }
  copy_text(current_panel_file, sizeof current_panel_file, path);

  size_t at = 0;
  std::string value, key;
  while (next_word(text, &at, &value) && next_word(text, &at, &key)) {
    float number = 0;
    const bool numeric = scan_number(value.c_str(), &number);
    if (key.find("panel_number") != std::string::npos) {
      std::snprintf(panel.name, sizeof panel.name, "panel_%d", numeric ? truncate_to_int32(number) : 0);
    } else if (key.find("panel_name") != std::string::npos) {
      copy_text(panel.name, sizeof panel.name, value.c_str());
    } else if (numeric) {
      struct keyed_value {
        const char* key;
        float* field;
      };
      const keyed_value fields[] = {{"panel_scale", &panel.scale}, {"panel_x", &panel.x},
                                    {"panel_y", &panel.y},         {"panel_z", &panel.z},
                                    {"panel_alfa", &panel.alfa},   {"panel_beta", &panel.beta},
                                    {"panel_gama", &panel.gama}};
      for (const keyed_value& f : fields)
        if (key.find(f.key) != std::string::npos) {
          *f.field = number;
          break;
        }
    }
  }

  g_world.panel_for_surface_vehicle = g_world.own_vehicle_is_surface_vehicle() ? 1 : 0;
  // The default panel stands in its own view, under no frame.
  panel.load(nullptr);
  bind_panel_gauges();
  g_world.current_vehicle_folder[0] = 0;
  return true;
}

void scene::bind_panel_gauges() {
  panel.unbind_gauges();
  if (own_vehicle) {
    own_vehicle->bind_panel_gauges(&panel);
    return;
  }
  // The free camera's values, recomputed each update while the panel is
  // shown; everything else stays at its still dummy.
  auto& g = panel.gauge_sources;
  g[gs_speed] = &panel_values[0];
  g[gs_altitude] = &panel_values[1];
  g[gs_vertical_speed] = &panel_values[2];
  g[gs_heading] = &panel_values[3];
  g[gs_depth] = &g_world.camera_height;
  g[gs_camera_east] = &g_world.camera_east;
  g[gs_camera_north] = &g_world.camera_north;
  g[gs_scenery_name] = g_world.scenery_name;
  g[gs_apparent_wind_angle] = &panel_values[4];
  g[gs_apparent_wind_speed] = &panel_values[5];
}

void scene::load_sounds() {
  if (g_sound.device_ready)
    for (size_t i = 0; i < std::size(scene_sound_files); ++i) g_sound.load_wave(scene_sound_files[i], &sounds[i]);
  apply_sound_volumes();
}

void scene::update_cursor() {
  const bool wanted = g_world.now_ms < pointer.hide_deadline;
  if (wanted == (cursor_shown != 0)) return;
  show_cursor(wanted);
  cursor_shown = wanted ? 1 : 0;
}

bool scene::attach_robot(frame* f) {
  if (!f) return false;
  auto* r = new (std::nothrow) robot;
  if (!r) return false;
  f->add_child(r);
  r->set_name(f->name);
  r->owned = true;
  r->load_script();
  return true;
}
