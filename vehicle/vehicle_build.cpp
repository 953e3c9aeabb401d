// The type builders of the vehicle assembly, in least form until they are
// built whole: a boat gets its body and seven hull points on springs that
// float it at its waterline; other types get a bare body, which falls
// until their builders give them contacts. Wings, drag bodies, motors,
// rudders, cables and hooks are not made yet.
#include <algorithm>
#include <cmath>
#include <new>

#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "vehicle/vehicle.h"

namespace {

constexpr int32_t boat_hull_points = 7;
// Hull points along the length (fractions of the half length, bow +) and
// across (fractions of the half beam): the stem, two fore, two mid and two
// aft quarters, so the hull pitches and rolls on the waves. Out at the
// sides, so that the springs right the hull against its weight above them.
constexpr float hull_point_z[boat_hull_points] = {0.9f, 0.5f, 0.5f, -0.1f, -0.1f, -0.8f, -0.8f};
constexpr float hull_point_x[boat_hull_points] = {0.0f, -0.9f, 0.9f, -1.0f, 1.0f, -0.9f, 0.9f};
// A model narrower than this is taken this wide, m.
constexpr float least_beam = 0.5f;

}  // namespace

void vehicle::build_by_type() {
  clear_elements();
  validate_settings();
  using builder = void (vehicle::*)();
  builder built = nullptr;
  switch (type) {
    case vehicle_boat: built = &vehicle::build_boat; break;
    case vehicle_submarine: built = &vehicle::build_sub; break;
    case vehicle_car: built = &vehicle::build_car; break;
    case vehicle_balloon: built = &vehicle::build_balloon; break;
    case vehicle_ultralight:
    case vehicle_glider:
    case vehicle_airplane: built = &vehicle::build_aircraft; break;
    case vehicle_helicopter: built = &vehicle::build_helicopter; break;
    default: break;
  }
  if (built) {
    (this->*built)();
    // The running engine and rotor carry over into the new tree.
    if (rotor_element) {
      rotor_element->rotor_speed = rotor_speed;
      rotor_element->fuel_left = fuel_left;
    }
    if (motors[0]) {
      motors[0]->rpm = rpm;
      motors[0]->fuel_left = fuel_left;
    }
    sync_body_from_frame();
    return;
  }
  auto* body = new (std::nothrow) rigid_body;
  if (!body) return;
  main_element = body;
  body->kind = element_body;
  body->set_name(vehicle_name);
  body->mass = mass;
  total_weight = gravity_acceleration * mass;
  // Without a model the hull is taken three times as long as it is wide.
  const float half_width = std::max(least_beam, boat_length / 3) / 2;
  vec3 lo{-half_width, 0, -0.5f * boat_length}, hi{half_width, 0, 0.5f * boat_length};
  if (model && model->box_max.x > model->box_min.x) {
    lo = model->box_min;
    hi = model->box_max;
  }
  set_inertia_from_box();
  if (type == vehicle_boat) {
    const float beam = std::max(hi.x - lo.x, least_beam);
    waterline_height = std::max(boat_alt, 0.25f * beam);
    const float half_beam = 0.5f * beam, half_length = 0.5f * std::max(hi.z - lo.z, least_beam);
    const float centre_z = 0.5f * (hi.z + lo.z);
    // The keel carries the body at its waterline: the points sink by about
    // the spring depth under the boat's weight.
    for (int32_t i = 0; i < boat_hull_points; ++i) {
      rigid_body* p = body->add_point(hull_point_x[i] * half_beam, -boat_cgy, centre_z + hull_point_z[i] * half_length,
                                      element_point, "hull");
      if (!p) break;
      p->control = control_hull;
      p->set_hull_springs(mass, 0.2f * waterline_height, waterline_height, boat_hull_points);
    }
  }
  if (frame) {
    frame->update_world();
    body->local = frame->local;
  }
  // The element list stays empty: it holds only elements read from the
  // vehicle's own file, which select the element model.
  body->update_world(nullptr);
}
