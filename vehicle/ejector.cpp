// The ejected pilot's descent: a 100 kg body on five contact points under
// a drag canopy that opens as the fall slows, the figure hanging in its
// "stand" pose while the canopy fills, and the "stop" landing played in one
// second after touch-down.
#include "vehicle/ejector.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "app/globals.h"
#include "app/utilities.h"
#include "dynamics/rigid_body.h"
#include "platform/fs/fs.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "scene_graph/skinned_mesh.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_state.h"

namespace {

// Contact points: four wide corners at the feet and one above the head, so
// the body settles upright whatever it lands on.
constexpr int contact_count = 5;
constexpr float contact_x[contact_count] = {-5, 5, -5, 5, 0};
constexpr float contact_y[contact_count] = {-1, -1, -1, -1, 5};
constexpr float contact_z[contact_count] = {5, 5, -5, -5, 0};
// Spring travel of the contact points, m; the canopy 8 m above the pilot,
// its drag surface while packed, m2, and its drag coefficient.
constexpr float contact_travel = 0.2f;
constexpr float canopy_height = 8;
constexpr float packed_surface = 0.1f;
constexpr float canopy_cd = 1;
// Above this air speed the canopy holds its surface to 50 / speed, m/s.
constexpr float opening_speed = 50;

}  // namespace

ejector::~ejector() { ejector::release(); }

bool ejector::load(const char* pilot_name, const mat4& start, vec3 velocity) {
  const char* name = pilot_name ? pilot_name : "";
  // The ejector stays the vehicle's: the effects root only holds it.
  if (g_scene.effects) {
    g_scene.effects->add_child(this);
    owned = false;
  }
  set_name(name);
  radius = 10;
  char path[utilities::path_size];
  if (!is_safe_file_name(name)) {
    g_app.log_message("Pilot name %.39s refused", name);
  } else {
    std::snprintf(path, sizeof path, "pilots\\%s\\pilot.x", name);
    utilities::find_in_vehicle_folder(path);
    char wanted[utilities::path_size];
    std::snprintf(wanted, sizeof wanted, "%s", path);
    if (utilities::file_exists_alt(path, ".xx", nullptr) && create_skinned_mesh(this, &figure) == S_OK && figure) {
      if (figure->load(wanted) != S_OK) {
        g_app.log_message("Failed to load %s", wanted);
      } else if (find_animations()) {
        figure->set_animation(static_cast<uint32_t>(set_index[ejector_stand]));
        animation_time = 0;
      }
    } else {
      g_app.log_message("Failed to load %s", wanted);
    }
  }
  auto* b = new (std::nothrow) rigid_body;
  if (!b) return true;
  body = b;
  b->kind = element_body;
  b->set_name(name);
  b->set_mass_properties(pilot_mass, pilot_mass, pilot_mass, pilot_mass);
  for (int i = 0; i < contact_count; ++i) b->add_point(contact_x[i], contact_y[i], contact_z[i], element_point, "point");
  b->set_gear_springs(pilot_mass, contact_travel, false);
  parachute = b->add_point(0, canopy_height, 0, element_drag, "canopy");
  if (parachute) {
    parachute->wing_sur = packed_surface;
    parachute->wing_cd0 = canopy_cd;
  }
  local = start;
  frame::update_world();
  b->local = start;
  b->velocity = velocity;
  b->update_world(&velocity);
  return true;
}

void ejector::release() {
  if (g_scene.target == this) g_scene.target = nullptr;
  detach();
  frame::release();
  figure = nullptr;
  delete body;
  body = nullptr;
  parachute = nullptr;
}

void ejector::update() {
  const float dt = g_world.frame_time;
  const float stand = set_period[ejector_stand];
  const float stop = set_period[ejector_stop];
  if (landing) {
    if (animation_time < stop - 0.01f) {
      if (figure) figure->set_time(animation_time);
      animation_time += dt * stop;
      if (parachute) parachute->wing_sur = std::max(packed_surface, parachute->wing_sur - canopy_area * dt);
    } else {
      landed = true;
    }
  } else if (body && parachute) {
    const float air_speed = vec3_length(body->air_velocity);
    if (air_speed > opening_speed)
      parachute->wing_sur = opening_speed / air_speed;
    else
      parachute->wing_sur = std::min(canopy_area, parachute->wing_sur + 0.25f * canopy_area * dt);
    animation_time = std::min(parachute->wing_sur / canopy_area, 0.99f) * stand;
    if (figure) figure->set_time(animation_time);
    if (body->point_contact || body->in_water) {
      if (figure) figure->set_animation(static_cast<uint32_t>(set_index[ejector_stop]));
      animation_time = 0;
      landing = true;
    }
  }
  if (body) {
    body->update();
    local = body->local;
    frame::update_world();
  }
  frame::update();
}

namespace {

// The ejection seat throws the pilot up at this speed, m/s; the camera
// chases the pilot from this far, m.
constexpr float ejection_speed = 25.0f;
constexpr float ejected_chase_distance = 20.0f;
// Vehicle sound slots 7 "chute.wav" and 8 "chuter.wav".
constexpr int32_t sound_slot_chute = 7;
constexpr int32_t sound_slot_chuter = 8;

void camera_off_its_frame(vehicle& v) {
  scene& s = g_scene;
  if (s.parent) {
    const mat4 world = s.world;
    s.detach();
    s.local = world;
    s.update_world();
  }
  v.inside_view = 0;
  s.fov = s.default_fov;
}

}  // namespace

void vehicle::eject() {
  if (ejector) {
    if (is_user_vehicle) {
      set_user_vehicle(false);
      g_scene.own_vehicle = nullptr;
      camera_off_its_frame(*this);
      g_scene.target_pitch = g_scene.pitch;
      g_scene.target_heading = g_scene.heading;
      g_scene.target = nullptr;
      g_scene.bind_panel_gauges();
      g_world.copy_own_waypoints();
      g_world.set_status_text("Landed Safely");
      g_vehicle_neighbours.play_sound(*this, sound_slot_chuter, true);
    }
    delete ejector;
    ejector = nullptr;
    return;
  }
  auto* pilot = new (std::nothrow) class ejector;
  if (!pilot) return;
  ejector = pilot;
  std::snprintf(g_world.current_vehicle_folder, sizeof g_world.current_vehicle_folder, "vehicles\\%s", vehicle_name);
  const ::frame* seat = view_frame ? view_frame : frame;
  const vec3 up = seat ? seat->up_axis() : vec3{0, 1, 0};
  const mat4 start = seat ? seat->world : mat4_identity();
  pilot->load(eject_name, start, velocity + ejection_speed * up);
  if (!is_user_vehicle) return;
  camera_off_its_frame(*this);
  g_scene.target = pilot;
  g_scene.look_at_target = false;
  g_scene.chase_distance = ejected_chase_distance;
  g_world.set_status_text("Ejected Safely");
  g_vehicle_neighbours.play_sound(*this, sound_slot_chute, true);
}
