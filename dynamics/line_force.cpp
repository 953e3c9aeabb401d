// The force of a cable or hook element: a spring and damper along the line
// to whatever it is tied to (a world object's frame, or another vehicle's
// node), computed in every sub-step.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene_graph/frame.h"

namespace {

// Two ends closer than this (m) have no direction to pull along.
constexpr float least_line_length = 0.001f;
// A line that pays out or slips stops growing here, m: no mooring or tow
// is longer, and the rest length stays a number.
constexpr float longest_line = 10000.0f;
// A paying-out line takes up this share of its extension each sub-step.
constexpr float pay_out_share = 0.1f;
// The other vehicle feels the reaction this long after the last sub-step
// that handed it over, ms.
constexpr float reaction_time = 0.2f;

vec3 translation(const mat4& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

float finite_at_least_zero(float v) { return std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; }

}  // namespace

void rigid_body::line_force(float dt) {
  vec3 other, other_velocity;
  if (attached_frame) {
    // An object on its way out is let go before it is gone.
    if (attached_frame->remove_pending) {
      attached_frame = nullptr;
      attached_body = nullptr;
      return;
    }
    other = attached_frame->world_position();
    // A frame of no simulated time has no velocity to damp with.
    if (g_world.whole_frame_time() > 0) other_velocity = attached_frame->velocity();
  } else if (attached_body) {
    other = translation(attached_body->world);
    other_velocity = attached_body->velocity;
  } else {
    return;
  }

  rest_length = std::min(finite_at_least_zero(rest_length), longest_line);
  // Tows come from situation files too: no negative or endless constants.
  line_max_force = finite_at_least_zero(line_max_force);
  line_stiffness = finite_at_least_zero(line_stiffness);
  line_damping = finite_at_least_zero(line_damping);
  const float max_force = line_max_force;
  const vec3 r = other - translation(world);
  line_length = vec3_length(r);
  if (std::isfinite(line_length) && line_length >= least_line_length) {
    const vec3 u = r * (1.0f / line_length);
    const float closing = vec3_dot(u, velocity - other_velocity);
    const float extension = line_length - rest_length;
    float tension = extension * line_stiffness - closing * line_damping;
    if (!std::isfinite(tension)) tension = 0;
    if (rigid_line) {
      force = force + u * std::clamp(tension, -max_force, max_force);
    } else if (line_length > rest_length) {
      if (pays_out) {
        rest_length = std::min(rest_length + pay_out_share * extension, longest_line);
        force = force + u * max_force;
      } else {
        tension = std::max(tension, 0.0f);
        if (tension > max_force && slips)
          rest_length =
              std::min(rest_length + dt * (tension - max_force) / std::max(line_stiffness, 1.0f), longest_line);
        force = force + u * std::min(tension, max_force);
      }
    }
  }

  if (!attached_frame && attached_body) {
    attached_body->external_force = -force;
    attached_body->external_left = reaction_time;
  }
}
