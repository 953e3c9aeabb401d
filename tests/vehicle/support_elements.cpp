/*
 * Hangs wing, motor and drag elements on a vehicle's existing main element, then rebuilds the flat
 * element list from that tree. Several vehicles can then be stepped frame by frame against the
 * shared clock and step sizes in g_world. Adding a line does not rebuild the list.
 */
#include "support_elements.h"

#include <cmath>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"

namespace {

constexpr float half_pi = 1.5707963f;

rigid_body* water_wing(rigid_body& root, float x, float y, float z, int32_t control, float area, const char* name) {
  rigid_body* w = root.add_point(x, y, z, element_wing, name);
  w->is_hydro = true;
  w->control = control;
  w->wing_sur = area;
  w->wing_cla = 5;
  w->wing_al0 = 0;
  w->wing_cd0 = 0.02f;
  w->wing_cdi = 0.05f;
  // Upright: its lift works sideways.
  w->set_orientation(0, 0, half_pi);
  return w;
}

}  // namespace

void list_and_classify(vehicle& v) {
  v.element_count = 0;
  v.list_elements(v.main_element);
  v.classify_elements();
}

element_boat_parts give_motor_boat_elements(vehicle& v) {
  rigid_body& root = *v.main_element;
  element_boat_parts parts;
  parts.keel = water_wing(root, 0, -0.6f, 0.5f, control_hull, 1.5f, "keel");
  parts.rudder = water_wing(root, 0, -0.6f, -2.6f, control_rudder, 0.25f, "rudder");
  parts.rudder->wing_alm = 0.5f;
  parts.motor = root.add_point(0, -0.6f, -2.7f, element_motor, "prop_motor");
  parts.motor->control = control_engine;
  parts.motor->motor_type = 6;
  parts.motor->motor_hp = 60;
  parts.motor->prop_diam = 0.35f;
  parts.motor->rpm_max = 3000;
  parts.motor->rpm_min = 600;
  parts.topsides = root.add_point(0, 0.8f, 0, element_drag, "topsides");
  parts.topsides->wing_sur = 6;
  parts.topsides->wing_cd0 = 0.8f;
  list_and_classify(v);
  v.engine_on = 1;
  // Speed of a deep-water wave as long as the hull, sqrt(L g / 2 pi); for the fixture's 6 m boat,
  // about 3.06 m/s.
  v.reference_speed = std::sqrt(v.boat_length * gravity_acceleration / 6.2831853f);
  return parts;
}

rigid_body* add_line(vehicle& v, float x, float y, float z, int32_t kind, const char* name) {
  rigid_body* n = v.main_element->add_point(x, y, z, kind, name);
  n->not_saved = true;
  return n;
}

void run_all(const std::vector<vehicle*>& vehicles, float seconds, float dt) {
  g_world.frame_time = g_world.real_frame_time = dt;
  g_world.sub_steps = 2;
  g_world.sub_step = 0.5f * dt;
  // Rounded, since the float quotient can fall just below a whole number; 1 s at 0.02 gives 50
  // frames.
  const int frames = static_cast<int>(std::lround(seconds / dt));
  for (int i = 0; i < frames; ++i) {
    // All vehicles update at the same clock reading before it moves on.
    for (vehicle* v : vehicles) v->update();
    g_world.now_ms += static_cast<int32_t>(std::lround(1000 * dt));
  }
}

float frame_heading_of(const vehicle& v) {
  const vec3 f = v.frame->world_forward();
  // With x first, facing +z gives 0 and facing +x gives pi/2.
  return std::atan2(f.x, f.z);
}
