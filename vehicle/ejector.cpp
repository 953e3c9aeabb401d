// The ejected pilot's descent: a 100 kg body on contact points at the feet,
// hands and head under a drag canopy whose area grows to the full canopy in
// about two seconds after leaving the vehicle.
#include "vehicle/ejector.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_state.h"

namespace {

// Contact points of a standing figure, m: feet, shoulders and head.
constexpr int contact_count = 4;
constexpr float contact_x[contact_count] = {-0.2f, 0.2f, 0, 0};
constexpr float contact_y[contact_count] = {-1.0f, -1.0f, 0.4f, 0.8f};
constexpr float contact_z[contact_count] = {0, 0, 0.3f, 0};
// The canopy 6 m above the pilot; a round canopy's drag coefficient.
constexpr float canopy_height = 6.0f;
constexpr float canopy_drag = 1.3f;
// The canopy opens at this share of its area a second.
constexpr float opening_rate = 0.5f;
// The landing (rolling and standing up) lasts this long, s.
constexpr float landing_duration = 3.0f;

}  // namespace

ejector::~ejector() { ejector::release(); }

bool ejector::load(const char* pilot_name, const mat4& start, vec3 velocity) {
  if (pilot_name) set_name(pilot_name);
  auto* b = new (std::nothrow) rigid_body;
  if (!b) return false;
  body = b;
  b->kind = element_body;
  b->set_name(pilot_name ? pilot_name : "pilot");
  b->set_mass_properties(pilot_mass, pilot_mass, pilot_mass, pilot_mass);
  for (int i = 0; i < contact_count; ++i) {
    rigid_body* p = b->add_point(contact_x[i], contact_y[i], contact_z[i], element_point, "pilot");
    if (p) p->set_hull_springs(pilot_mass, 0.05f, 0.3f, contact_count);
  }
  parachute = b->add_point(0, canopy_height, 0, element_drag, "parachute");
  if (parachute) {
    parachute->wing_sur = 0;
    parachute->wing_cd0 = canopy_drag;
  }
  b->local = start;
  b->update_world(&velocity);
  local = start;
  frame::update_world();
  return true;
}

void ejector::release() {
  if (g_scene.target == this) g_scene.target = nullptr;
  detach();
  delete body;
  body = nullptr;
  parachute = nullptr;
  frame::release();
}

void ejector::update() {
  if (!body) return;
  const float dt = g_world.frame_time;
  animation_time += dt;
  if (parachute) parachute->wing_sur += std::min(opening_rate * canopy_area * dt, canopy_area - parachute->wing_sur);
  body->update();
  local = body->local;
  frame::update_world();
  if (!landing && (body->point_contact || body->in_water)) landing = true;
  if (landing && !landed) {
    landing_time += dt;
    landed = landing_time >= landing_duration;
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
  if (g_scene.objects) g_scene.objects->add_child(pilot);
  pilot->load(eject_name, start, velocity + ejection_speed * up);
  if (!is_user_vehicle) return;
  camera_off_its_frame(*this);
  g_scene.target = pilot;
  g_scene.look_at_target = false;
  g_scene.chase_distance = ejected_chase_distance;
  g_world.set_status_text("Ejected Safely");
  g_vehicle_neighbours.play_sound(*this, sound_slot_chute, true);
}
