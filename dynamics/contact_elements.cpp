// The forces that weigh a vehicle and hold it on the ground, on a deck and in
// the water: the body's weight, contact points, wheels and bumpers. Each
// turns its penetration into a spring-damper force with friction, in world
// axes at its own position; the sub-step hands it to the root.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "scene/scene_services.h"

namespace {

const vec3 up{0, 1, 0};
// Only a centre of mass more than this far from the reference point has a
// moment worth computing, m.
constexpr float least_mass_offset = 0.1f;
// A detail surface more than this above the element is a wall or roof, not
// something it rests on, m.
constexpr float highest_object_step = 5.0f;
// A normal flatter than this is no floor.
constexpr float least_floor_normal_y = 0.01f;
// Decks and scenery objects are slippery: a tenth of the ground's friction.
constexpr float object_friction = 0.1f;
// The contact's tangential spring: at most 0.2 m of deflection, and the
// friction is full once slip plus deflection pass 1 / 5 m/s.
constexpr float max_deflection = 0.2f;
constexpr float friction_gain = 5.0f;
// Beyond max_land the spring stops; beyond 5 max_land the tree is lifted
// out instead of pushed; the push is a velocity kick of a quarter of the
// closing speed, at most 5 m/s.
constexpr float lift_out_factor = 5.0f;
constexpr float kick_share = 0.25f;
constexpr float max_kick = 5.0f;
// The water surface seen by a point follows the waves by a tenth each
// sub-step, and jumps to them when more than 5 m apart.
constexpr float water_follow = 0.1f;
constexpr float water_jump = 5.0f;
// A wreck's buoyancy falls by 5 % a second of its sink clock.
constexpr float sink_rate = 0.05f;
// The still-water friction floor is a tenth of the world's viscosity.
constexpr float viscosity_share = 0.1f;
// A wreck in the water is dragged at least by a tenth of the water its
// point or wheel displaces for each m/s it moves through it: a wreck
// afloat stops within a second or so, whatever elements it has.
constexpr float least_wreck_drag = 0.1f;
// A wheel skids when sliding sideways faster than 5 m/s at a side slip above
// 0.35 of its rolling speed.
constexpr float skid_ratio = 0.35f;
constexpr float skid_speed = 5.0f;
// Bumpers: a ray query every 200 ms of simulated time unless in contact
// (of the frame clock, a feeler at a high rate looked again only after
// seconds of motion, and a boat lying against a quay rolled onto it); the
// surface acts from 1 m ahead of the element on.
constexpr float bumper_query_interval = 0.2f;
// A query falls due with less than this left, s: the pieces of a frame do
// not sum to its length exactly.
constexpr float bumper_query_due = 1e-4f;
constexpr float bumper_reach = 1.0f;
constexpr float no_bumper_contact = -1000000.0f;
constexpr float bumper_side_friction = 0.5f;
// Against another vehicle: damping a quarter of the spring per second, the
// push at most 25 times the other's mass; the reaction lasts 200 ms of
// simulated time.
constexpr float vehicle_bumper_damping = 0.25f;
constexpr float vehicle_bumper_cap_per_kg = 25.0f;
constexpr float reaction_time = 0.2f;
// Against a wall of the height grid: a quarter of the force cap.
constexpr float wall_share = 0.25f;
// Closing speeds of the bump events, m/s.
constexpr float hard_bump_speed = -5.0f;
constexpr float bump_speed = -0.5f;
constexpr float light_bump_speed = -0.3f;

// Unlike std::clamp, defined for a range given the wrong way round (a cap
// read as negative): the upper limit wins.
float clampf(float v, float low, float high) { return std::min(std::max(v, low), high); }

vec3 forward_axis(const mat4& m) { return {m.m[2][0], m.m[2][1], m.m[2][2]}; }

vec3 water_current() { return {g_world.current_x, 0, g_world.current_z}; }

}  // namespace

void rigid_body::body_force(float) {
  force.y -= mass * gravity_acceleration;
  if (vec3_length(offset) <= least_mass_offset) return;
  const vec3 arm = vec3_transform_normal(offset, world);
  const vec3 load = -mass * acceleration - vec3{0, mass * gravity_acceleration, 0};
  torque = torque + vec3_cross(arm, load);
}

void rigid_body::contact_surface(bool first, bool over_deck, float surface_height) {
  if (!first) return;
  const surface_services& s = g_surface_services;
  if (over_deck) {
    contact_height = surface_height;
    surface_velocity = s.deck_point_velocity(position.x, position.z);
    contact_normal = up;
    return;
  }
  contact_height = s.ground_altitude(position.x, position.z);
  vec3 normal = up;
  on_object = s.detail_height_at(position.x, position.z, &contact_height, position.y, &normal);
  contact_normal = on_object && normal.y > least_floor_normal_y ? normal : up;
  surface_velocity = {};
  if (contact_height - position.y >= highest_object_step) on_object = false;
}

namespace {

// The surface and water levels a point or wheel sees this sub-step.
struct contact_levels {
  float ground;
  float water;
};

contact_levels surface_levels(rigid_body& e, bool over_deck) {
  const surface_services& s = g_surface_services;
  contact_levels l{s.ground_altitude(e.position.x, e.position.z), s.sea_surface_height(e.position.x, e.position.z)};
  if (over_deck || e.on_object) l.ground = std::max(l.ground, e.contact_height);
  l.ground += e.radius;
  l.water += e.radius;
  if (std::fabs(l.water - e.water_level) > water_jump)
    e.water_level = l.water;
  else
    e.water_level += water_follow * (l.water - e.water_level);
  return l;
}

// Slip velocity, normal and friction factor of a ground contact.
struct ground_contact {
  vec3 slip;
  vec3 normal;
  float friction;
};

ground_contact ground_under(const rigid_body& e, bool over_deck) {
  if (over_deck) return {e.velocity - e.surface_velocity, e.contact_normal, object_friction * e.kf};
  if (e.on_object) return {e.velocity, e.contact_normal, object_friction * e.kf};
  return {e.velocity, g_surface_services.ground_normal(e.position.x, e.position.z), e.kf};
}

// A penetration the spring cannot take: lift the whole tree out by the
// excess when it is deep, else kick the root out along the normal. Returns
// the depth the spring works with.
float limit_penetration(rigid_body& e, float depth, const ground_contact& c) {
  if (depth <= e.max_land) return depth;
  rigid_body* r = e.root();
  if (depth > lift_out_factor * e.max_land) {
    r->local.m[3][1] += depth - e.max_land;
    r->update_world(nullptr);
  } else {
    const float k = clampf(-kick_share * vec3_dot(c.slip, c.normal), 0, max_kick);
    r->velocity = r->velocity + k * c.normal;
  }
  return e.max_land;
}

void deflect(rigid_body& e, vec3 slip, float dt) {
  e.offset = e.offset + slip * dt;
  if (vec3_length(e.offset) > max_deflection) e.offset = max_deflection * vec3_normalize(e.offset);
}

// The water's push up on a point or wheel, with a wreck's fading buoyancy.
float water_push(rigid_body& e, float depth, float dt) {
  float b = 1;
  if (e.broken) {
    e.sink_time += dt;
    b = std::max(0.0f, 1 - sink_rate * e.sink_time);
  }
  return std::max(0.0f, std::min(b * e.wkt * depth, e.max_float) - e.wkd * e.velocity.y);
}

// The water's drag on a wreck's point or wheel `depth` under: in
// proportion to its speed through the water and to the water it displaces,
// which the sink clock leaves whole (the wreck fills, it does not shrink).
// The intact laws fall with the speed or ride on the buoyancy the clock
// takes away, and a helicopter, which has no element made for the water,
// ran on under it at 50 kt for hundreds of metres.
vec3 wreck_drag(const rigid_body& e, float depth, vec3 slip) {
  const float displaced = std::max(0.0f, std::min(e.wkt * depth, e.max_float));
  return (std::max(e.wkf, least_wreck_drag) * displaced) * slip;
}

}  // namespace

void rigid_body::point_force(float dt, bool over_deck) {
  const float height = position.y;
  const contact_levels l = surface_levels(*this, over_deck);
  if (l.ground > height) {
    const ground_contact c = ground_under(*this, over_deck);
    const float depth = limit_penetration(*this, l.ground - height, c);
    const vec3 sliding = vec3_normalize(vec3_cross(vec3_normalize(vec3_cross(c.normal, c.slip)), c.normal));
    const float n = clampf(kt * depth - kd * vec3_dot(c.slip, c.normal), 0, max_thrust);
    deflect(*this, c.slip, dt);
    const float f = clampf(friction_gain * vec3_dot(c.slip + offset, sliding), -1, 1);
    force = force + n * c.normal - (n * c.friction * f) * sliding;
    point_contact = true;
  } else {
    offset = {};
  }
  if (water_level > height) {
    const float depth = water_level - height;
    const float n = water_push(*this, depth, dt);
    const vec3 slip = velocity - water_current();
    const float mu = std::max(wkf, viscosity_share * g_world.viscosity);
    // Whole, the friction grows with the speed below 1 m/s and falls as
    // 1 / speed above.
    const vec3 friction =
        broken ? wreck_drag(*this, depth, slip) : (n * mu / std::max(1.0f, vec3_length_sq(slip))) * slip;
    force = force + n * up - friction;
    in_water = true;
  }
}

void rigid_body::wheel_force(float dt, bool over_deck) {
  const float height = position.y;
  if (over_deck) g_surface_services.deck_under_point(position.x, position.z, &contact_height, true);
  const contact_levels l = surface_levels(*this, over_deck);
  const vec3 fwd = forward_axis(world);
  if (l.ground > height) {
    const ground_contact c = ground_under(*this, over_deck);
    altitude = limit_penetration(*this, l.ground - height, c);
    const vec3 side = vec3_normalize(vec3_cross(c.normal, fwd));
    const vec3 rolling = vec3_normalize(vec3_cross(side, c.normal));
    const float n = clampf(kt * altitude - kd * vec3_dot(c.slip, c.normal), 0, max_thrust);
    deflect(*this, c.slip, dt);
    const vec3 w = c.slip + offset;
    const float vf = vec3_dot(w, rolling);
    const float vs = vec3_dot(w, side);
    const float ratio = vs / std::max(1.0f, std::fabs(vf));
    const float ff = n * (kw + brake_friction) * clampf(friction_gain * vf, -1, 1);
    const float fs = n * kf * clampf(friction_gain * ratio, -1, 1);
    if (std::fabs(ratio) > skid_ratio && std::fabs(vs) > skid_speed) root()->skid = true;
    force = force + n * c.normal - ff * rolling - fs * side;
    wheel_contact = true;
  } else {
    offset = {};
    altitude = 0;
  }
  if (water_level > height) {
    const float depth = water_level - height;
    const float n = water_push(*this, depth, dt);
    const vec3 slip = velocity - water_current();
    if (broken) {
      force = force + n * up - wreck_drag(*this, depth, slip);
    } else {
      const vec3 side = vec3_normalize(vec3_cross(up, fwd));
      const vec3 rolling = vec3_normalize(vec3_cross(side, up));
      const float ff = n * wkw * vec3_dot(slip, rolling);
      const float fs = n * wkf * vec3_dot(slip, side);
      force = force + n * up - ff * rolling - fs * side;
    }
    in_water = true;
  }
}

void rigid_body::bumper_ray_query(float dt, bool first, bool near_surface) {
  const vec3 fwd = forward_axis(world);
  const bool in_contact = 0 < contact_height && contact_height < bumper_range;
  bumper_query_wait -= dt;
  if (!first || !(bumper_query_wait < bumper_query_due || in_contact)) {
    // Between queries the surface is taken to stand still against the hit's
    // velocity: the penetration grows by the closing speed.
    contact_height += vec3_dot(velocity - surface_velocity, fwd) * dt;
    return;
  }
  const surface_services& s = g_surface_services;
  const vec3 start = position - bumper_range * fwd;
  surface_hit hit;
  if (s.ray_hits_vehicles(fwd, start, &hit)) {
    contact_height = bumper_range + hit.value + bumper_reach;
    contact_normal = hit.normal;
    surface_velocity = hit.velocity;
    attached_body = hit.body;
    bumper_hit = true;
  } else if (g_app.check_collision && near_surface && s.ray_hits_height_grids(fwd, start, &hit)) {
    contact_height = bumper_range - hit.value + bumper_reach;
    contact_normal = hit.normal;
    surface_velocity = {};
    attached_body = nullptr;
    bumper_hit = true;
  } else {
    contact_height = no_bumper_contact;
    attached_body = nullptr;
    bumper_hit = false;
  }
  bumper_query_wait = bumper_query_interval;
}

void rigid_body::bumper_force(float) {
  const float d = contact_height;
  if (!(0 < d && d < bumper_range)) return;
  const vec3 n = contact_normal;
  const vec3 side = vec3_normalize(vec3_cross(up, n));
  const vec3 r = velocity - surface_velocity;
  const float vn = vec3_dot(r, n);
  const float mu = clampf(vec3_dot(r, side), -bumper_side_friction, bumper_side_friction);
  rigid_body* body = root();
  if (bumper_hit && attached_body) {
    const float k = max_thrust;
    const float push = clampf(k * d - vehicle_bumper_damping * k * vn, 0,
                              std::min(k, vehicle_bumper_cap_per_kg * attached_body->mass));
    force = force + push * n - (push * mu) * side;
    const vec3 arm = attached_body->position - position;
    attached_body->external_force = -force;
    attached_body->external_torque = vec3_cross(arm, force);
    attached_body->external_left = reaction_time;
  } else if (bumper_hit) {
    const float c = wall_share * max_thrust;
    force = force + clampf(c * (d - vn), 0, c) * n;
    // The vehicle cannot move into the wall.
    const float into = vec3_dot(body->velocity, n);
    if (into < 0) body->velocity = body->velocity - into * n;
  } else {
    const float push = clampf(kt * d - kd * vn, 0, max_thrust);
    force = force + push * n - (push * mu) * side;
  }
  if (d > bumper_reach && bumper_hit) {
    body->bump = true;
    if (vn < hard_bump_speed) body->hard_bump = true;
  } else if (vn < bump_speed) {
    body->bump = true;
  } else if (vn < light_bump_speed) {
    body->light_bump = true;
  }
}
