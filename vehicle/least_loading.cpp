// Least forms of what the vehicle loader calls in other subsystems that are
// being built elsewhere: the parts, lights, effects, crew, sound and weapon
// readers do nothing, and the builders of the boat, submarine, car, hot-air
// balloon, aircraft and helicopter give a body on contact points only (a
// boat or submarine floats on seven hull points, the others rest on the
// four bottom corners of their box). No wings, motors or rudders.
#include <algorithm>

#include "dynamics/rigid_body.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_build.h"

namespace {

constexpr int32_t boat_hull_points = 7;
// Hull points along the length (fractions of the half length, bow +) and
// across (fractions of the half beam).
constexpr float hull_point_z[boat_hull_points] = {0.9f, 0.5f, 0.5f, -0.1f, -0.1f, -0.8f, -0.8f};
constexpr float hull_point_x[boat_hull_points] = {0.0f, -0.9f, 0.9f, -1.0f, 1.0f, -0.9f, 0.9f};
// A model narrower than this is taken this wide, m.
constexpr float least_beam = 0.5f;

void least_floating_body(vehicle& v) {
  v.begin_build();
  if (v.main_element) return;
  rigid_body* body = v.make_main_element();
  if (!body) return;
  const model_box b = vehicle_model_box(v);
  const float half_width = std::max(least_beam, v.boat_length / 3) / 2;
  vec3 lo{-half_width, 0, -0.5f * v.boat_length}, hi{half_width, 0, 0.5f * v.boat_length};
  if (b.hi.x > b.lo.x) {
    lo = b.lo;
    hi = b.hi;
  }
  const float beam = std::max(hi.x - lo.x, least_beam);
  v.waterline_height = std::max(v.boat_alt, 0.25f * beam);
  const float half_beam = 0.5f * beam, half_length = 0.5f * std::max(hi.z - lo.z, least_beam);
  const float centre_z = 0.5f * (hi.z + lo.z);
  for (int32_t i = 0; i < boat_hull_points; ++i) {
    rigid_body* p = body->add_point(hull_point_x[i] * half_beam, -v.boat_cgy, centre_z + hull_point_z[i] * half_length,
                                    element_point, "hull");
    if (!p) break;
    p->control = control_hull;
    p->set_hull_springs(v.mass, 0.2f * v.waterline_height, v.waterline_height, boat_hull_points);
  }
  v.load_profile();
}

void least_resting_body(vehicle& v) {
  v.begin_build();
  if (v.main_element) return;
  rigid_body* body = v.make_main_element();
  if (!body) return;
  const model_box b = vehicle_model_box(v);
  for (int i = 0; i < 4; ++i)
    body->add_point(i & 1 ? b.hi.x : b.lo.x, b.lo.y, i & 2 ? b.hi.z : b.lo.z, element_point, "body_point");
  body->set_gear_springs(v.mass, 0.1f, false);
}

}  // namespace

void vehicle::build_boat() { least_floating_body(*this); }
void vehicle::build_sub() { least_floating_body(*this); }
void vehicle::build_car() { least_resting_body(*this); }
void vehicle::build_balloon() { least_resting_body(*this); }
void vehicle::build_aircraft() { least_resting_body(*this); }
void vehicle::build_helicopter() { least_resting_body(*this); }

void vehicle::read_parts() {}
void vehicle::read_car_parts() {}
void vehicle::init_part_slots() {}
void vehicle::read_lights() {}
void vehicle::read_smokes() {}
void vehicle::read_flames() {}
void vehicle::create_water_effects() {}
void vehicle::load_pilot(float, float, float) {}
void vehicle::load_crew() {}
void vehicle::load_sounds() {}
void vehicle::read_stores() {}
void vehicle::release_weapon_stations() {}
