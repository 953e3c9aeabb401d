/*
 * Reads a vehicle's state without changing it and gives back text naming what is wrong, empty when
 * nothing is. Each piece starts with a space, so the results of the two checks can be joined and
 * printed as they are.
 */
#include "support_vehicle_ranges.h"

#include <cmath>
#include <string>

#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

constexpr float turn = 6.2831853f;

}  // namespace

std::string controls_out_of_range(const vehicle& v) {
  std::string wrong;
  auto within = [&wrong](const char* what, float x, float least, float most) {
    // Written as a negated pass so that a NaN, which fails both comparisons, is reported; asking x
    // < least || x > most would let it through. Both limits count as in range.
    if (!(x >= least && x <= most)) wrong += std::string(" ") + what + " " + std::to_string(x);
  };
  within("throttle", v.throttle, 0, 1);
  within("right throttle", v.throttle_right, 0, 1);
  within("left throttle", v.throttle_left, 0, 1);
  within("mixture", v.mixture, 0, 1);
  within("propeller pitch", v.prop_pitch, 0, 1);
  within("main sail", v.main_sail, 0, 1);
  within("jib", v.jib_sail, 0, 1);
  within("stick x", v.stick_x, -1, 1);
  within("stick y", v.stick_y, -1, 1);
  // An aircraft's autopilot steers on the ground with twice its stick.
  within("rudder", v.rudder, -2, 2);
  within("bow thruster", v.bow_thruster, -1.5f, 1.5f);
  within("stern thruster", v.stern_thruster, -1.5f, 1.5f);
  within("left pod", v.azipod_left, -0.5f * turn, 0.5f * turn);
  within("right pod", v.azipod_right, -0.5f * turn, 0.5f * turn);
  within("main boom", v.main_sail_angle, -v.almax_sailb, v.almax_sailb);
  within("jib boom", v.jib_sail_angle, -v.almax_sails, v.almax_sails);
  within("main reef", v.main_sail_reef, 0, 1);
  within("jib reef", v.jib_sail_reef, 0, 1);
  within("trim", v.trim, -0.5f, 0.5f);
  within("fuel", v.fuel_left, 0, v.fuel_time);
  within("rotor speed", v.rotor_speed, -1000, 1000);
  within("autopilot heading", v.ap_heading, -turn, turn);
  // An index equal to the count passes, so 3 of 3 waypoints is in range and 4 is not; the replay
  // position below follows the same rule.
  within("waypoint", static_cast<float>(v.waypoint_index), 0, static_cast<float>(v.waypoint_count));
  if (v.replay_on) within("replay position", static_cast<float>(v.replay_index), 0, static_cast<float>(v.record_count));
  // A vehicle without a frame gets a default vec3 in place of a null dereference.
  const vec3 p = v.frame ? v.frame->world_position() : vec3{};
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) wrong += " place not a number";
  return wrong;
}

std::string crashed_or_broken(const vehicle& v) {
  std::string wrong;
  if (v.crashed) wrong += " crashed";
  if (v.main_element && v.main_element->broken) wrong += " broken";
  return wrong;
}
