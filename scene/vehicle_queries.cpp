// What the vehicles, weapons, pages and the network ask of the scene about
// vehicles: waypoint lists, effects spawned into the world, decks under a
// point, collision courses, separating a vehicle from the others, rays
// against the fine height grids and other vehicles' hulls, and the
// recordings of every vehicle.
#include <algorithm>
#include <cmath>
#include <new>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/smoke.h"
#include "effects/sprinkle.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

constexpr int32_t shared_waypoint_limit = 63;
constexpr int32_t deck_mark_ms = 1000;
// A vehicle closing faster than this, m/s, within this many seconds of its
// distance, sounds the horn.
constexpr float horn_speed = 5.0f;
constexpr float horn_seconds = 30.0f;
// A vehicle of no size still steps this far, m, and the separation gives
// up after this many passes.
constexpr float least_separation_step = 1.0f;
constexpr int32_t separation_passes = 100;
// Fine height grids: 512 samples a side, stored 5000 m above their height.
constexpr int32_t grid_side = 512;
constexpr int32_t grid_centre = 256;
constexpr int32_t grid_last_cell = 510;
constexpr float grid_raise = 5000.0f;
// Halvings of the cell in which a ray met the ground: 2^-7 of it, 4 mm of
// the finest grid's.
constexpr int32_t meeting_halvings = 7;
constexpr float vehicle_ray_reach = 50.0f;
constexpr float land_probe_step = 50.0f;
constexpr int32_t land_probes = 9;

constexpr const char* splash_texture = "graphics\\ssplash.dds";
constexpr const char* smoke_texture = "graphics\\smoke.dds";

vehicle* vehicle_at(int32_t i) {
  if (i < 0 || i >= g_scene.present_vehicle_count()) return nullptr;
  return g_scene.vehicles[static_cast<size_t>(i)];
}

// The vehicle number's vehicle (index + 1), else the own vehicle; null for
// every vehicle.
vehicle* waypoint_owner(int32_t vehicle_number) {
  if (vehicle_number > 0) return vehicle_at(vehicle_number - 1);
  return g_scene.own_vehicle;
}

void append_waypoint(vehicle& v, float east, float north, float altitude) {
  if (v.waypoint_count < 0) v.waypoint_count = 0;
  if (v.waypoint_count >= vehicle_waypoint_capacity) return;
  const auto k = static_cast<size_t>(v.waypoint_count);
  v.waypoint_east[k] = east;
  v.waypoint_north[k] = north;
  v.waypoint_altitude[k] = altitude;
  if (v.waypoint_count++ == 0) v.waypoint_index = 1;
}

void drop_waypoint(vehicle& v) {
  v.waypoint_count = std::max(0, v.waypoint_count - 1);
  v.waypoint_index = std::min(v.waypoint_index, v.waypoint_count);
}

// The hull frame that carries a vehicle's deck.
frame* hull_frame(const vehicle& v) { return v.model_frame ? v.model_frame : v.frame; }

vec3 replayed_velocity(const vehicle& v) { return v.replay_playing ? v.velocity : vec3{}; }

sprinkle* new_sprinkle(float x, float y, float z, frame* parent, int32_t kind, const char* texture, int32_t count,
                       float burst, float size) {
  frame* at = parent ? parent : g_scene.effects;
  if (!at) return nullptr;
  auto* s = new (std::nothrow) sprinkle;
  if (!s) return nullptr;
  attach_created_frame(at, s, "sprinkle");
  s->set_position(x, y, z);
  s->count = count;
  s->burst_size = burst;
  s->sprite_size = size;
  s->init(texture, kind);
  return s;
}

smoke* new_smoke(float x, float y, float z, frame* parent, bool fire, float size, float rise) {
  frame* at = parent ? parent : g_scene.effects;
  if (!at) return nullptr;
  auto* s = new (std::nothrow) smoke;
  if (!s) return nullptr;
  attach_created_frame(at, s, "smoke");
  s->set_position(x, y, z);
  s->is_fire = fire;
  s->start_size = s->growth = size;
  s->rise_speed = rise;
  s->init(smoke_texture);
  return s;
}

// One fine grid level: the start cell, when it lies inside.
struct grid_level {
  const float* heights = nullptr;
  float cell = 1;
  float column = 0, row = 0;
};

bool level_at(int32_t level, vec3 start, grid_level* out) {
  const scene_proxie& w = g_world;
  const auto l = static_cast<size_t>(level);
  const std::vector<float>& grid = w.height_grids[l];
  const float cell = w.height_cell[l];
  if (grid.size() < static_cast<size_t>(grid_side * grid_side) || !(cell > 0)) return false;
  const vec4 origin = w.height_origin[l];
  out->heights = grid.data();
  out->cell = cell;
  out->column = grid_centre + (start.x + w.origin_offset.x - origin.x) / cell;
  out->row = grid_centre - (start.z + w.origin_offset.z - origin.z) / cell;
  return out->column > 0 && out->column < grid_last_cell && out->row > 0 && out->row < grid_last_cell;
}

// The four corners of the cell under (column, row), 5000 m taken off.
void cell_corners(const grid_level& g, float column, float row, float h[4]) {
  const auto c = static_cast<size_t>(column), r = static_cast<size_t>(row);
  const float* p = g.heights + r * grid_side + c;
  h[0] = p[0] - grid_raise;              // h00
  h[1] = p[1] - grid_raise;              // h01: one column on
  h[2] = p[grid_side] - grid_raise;      // h10: one row on
  h[3] = p[grid_side + 1] - grid_raise;  // h11
}

bool inside_grid(float column, float row) {
  return column > 0 && column < grid_last_cell && row > 0 && row < grid_last_cell;
}

// Which way, level, the surface a ray met at (column, row) faces: down the
// slope of the heights about the sample nearest to it (their differences
// across it, a column and a row each way), every height below the ray
// counted at the ray's own, so that the empty ground beside a narrow
// thing (a fender on a quay's face) does not turn its face sideways.
// Straight back along the ray where that slope is flat or does not face
// the ray: it met the top of a rise from above, or the middle of a wall
// one sample thick.
vec3 met_face(const grid_level& g, float column, float row, float ray_height, vec3 direction) {
  const float bridge_clearance = g_world.bridge_clearance;
  const int32_t c = static_cast<int32_t>(std::lround(column)), r = static_cast<int32_t>(std::lround(row));
  auto at = [&](int32_t dc, int32_t dr) {
    const int32_t cc = std::clamp(c + dc, 0, grid_side - 1), rr = std::clamp(r + dr, 0, grid_side - 1);
    float h = g.heights[static_cast<size_t>(rr) * grid_side + static_cast<size_t>(cc)] - grid_raise;
    if (g_app.pass_under_bridge && h > ray_height + bridge_clearance) h = -grid_raise;
    return std::max(h, ray_height);
  };
  float east = 0, south = 0;
  for (int32_t k = -1; k <= 1; ++k) {
    const float weight = k == 0 ? 2.0f : 1.0f;
    east += weight * (at(1, k) - at(-1, k));
    south += weight * (at(k, 1) - at(k, -1));
  }
  const vec3 back = vec3_normalize({-direction.x, 0, -direction.z});
  const vec3 downhill{-east, 0, south};
  if (!(vec3_dot(downhill, back) > 0)) return back;
  return vec3_normalize(downhill);
}

}  // namespace

// ---------------------------------------------------------------- waypoints

void scene_proxie::add_waypoint(float east, float north, int32_t vehicle_number) {
  if (shared_waypoint_count < shared_waypoint_limit) {
    float x = 0, z = 0;
    geo_to_world(east, north, &x, &z);
    float ground = 0;
    ground_altitude(x, z, &ground);
    const float altitude = std::max(ground + origin_offset.y, water_level);
    if (vehicle* v = waypoint_owner(vehicle_number)) {
      append_waypoint(*v, east, north, altitude);
    } else if (vehicle_number <= 0) {
      const int32_t n = g_scene.present_vehicle_count();
      for (int32_t i = 0; i < n; ++i)
        if (vehicle* each = vehicle_at(i)) append_waypoint(*each, east, north, altitude);
      shared_waypoints[static_cast<size_t>(shared_waypoint_count++)] = {east, north, altitude};
    }
  }
  rebuild_waypoint_markers(false, 0);
}

void scene_proxie::remove_last_waypoint(int32_t vehicle_number) {
  if (vehicle_number > 0) {
    if (vehicle* v = vehicle_at(vehicle_number - 1)) drop_waypoint(*v);
  } else if (vehicle* own = g_scene.own_vehicle) {
    drop_waypoint(*own);
    shared_waypoint_count = std::min(own->waypoint_count, static_cast<int32_t>(shared_waypoints.size()));
  } else {
    const int32_t n = g_scene.present_vehicle_count();
    for (int32_t i = 0; i < n; ++i)
      if (vehicle* each = vehicle_at(i)) drop_waypoint(*each);
    shared_waypoint_count = std::max(0, shared_waypoint_count - 1);
  }
  rebuild_waypoint_markers(false, 0);
}

bool scene_proxie::are_hostile(int32_t side_a, int32_t side_b) { return side_a == 0 || side_a != side_b; }

int32_t scene_proxie::clear_all_recordings() {
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i)
    if (vehicle* v = vehicle_at(i)) v->clear_recordings();
  return n;
}

// ---------------------------------------------------------------- effects

frame* scene_proxie::spawn_water_drop(float x, float y, float z, float size) {
  sprinkle* s = new_sprinkle(x, y, z, nullptr, sprinkle_kind_splash, splash_texture, 64, 15 * size, size);
  if (!s) return nullptr;
  // First among the effects, drawn before the other particles.
  if (frame* root = s->parent) root->insert_child_first(s);
  s->radius = 1000.0f;
  s->emit_drop();
  // The drop keeps a burst for a vehicle to emit again; nobody keeps this
  // one, so it goes when it has fallen.
  s->remove_when_done = true;
  last_effect = s;
  return s;
}

frame* scene_proxie::spawn_smoke_burst(float x, float y, float z, frame* parent, float size) {
  if (!parent) {
    float ground = 0, sea = 0;
    ground_altitude(x, z, &ground);
    sea_surface_height(x, z, &sea);
    y = std::max(ground, sea);
  }
  sprinkle* s = new_sprinkle(x, y, z, parent, sprinkle_kind_smoke, smoke_texture, 255, size, 0.06f * size);
  if (s) s->emit_burst();
  return s;
}

frame* scene_proxie::spawn_blast(float x, float y, float z, frame* parent, float size) {
  sprinkle* s = new_sprinkle(x, y, z, parent, sprinkle_kind_smoke, smoke_texture, 255, size, 0.06f * size);
  if (!s) return nullptr;
  s->emit_blast();
  last_effect = s;
  return s;
}

frame* scene_proxie::spawn_splash_burst(float x, float y, float z, frame* parent, float size) {
  sprinkle* s = new_sprinkle(x, y, z, parent, sprinkle_kind_splash, splash_texture, 255, size, 0.06f * size);
  if (!s) return nullptr;
  s->spread = {0.5f, 0.7f, 0.5f};
  s->emit_burst();
  last_effect = s;
  return s;
}

frame* scene_proxie::spawn_muzzle_smoke(frame* muzzle, float burst_size, float particle_size) {
  if (!muzzle) return nullptr;
  const vec3 at = muzzle->world_position();
  sprinkle* s = new_sprinkle(at.x, at.y, at.z, nullptr, sprinkle_kind_smoke, smoke_texture, 128, burst_size,
                             particle_size);
  if (s) s->emit_jet(muzzle->world_forward());
  return s;
}

frame* scene_proxie::spawn_smoke_emitter(float x, float y, float z, frame* parent, float size) {
  smoke* s = new_smoke(x, y, z, parent, false, size, 5 * size);
  if (!s) return nullptr;
  s->set_colour(191, 127, 127);
  s->fade_rate = 0.05f;
  last_effect = s;
  return s;
}

frame* scene_proxie::spawn_white_smoke(float x, float y, float z, frame* parent, float size) {
  smoke* s = new_smoke(x, y, z, parent, false, size, 5);
  if (!s) return nullptr;
  s->particle_count = 64;
  s->fade_rate = 0.25f;
  last_effect = s;
  return s;
}

// ---------------------------------------------------------------- decks

bool scene_proxie::deck_under_point(float x, float z, float* height, int32_t flags) {
  deck_vehicle = 0;
  deck_velocity = {};
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i) {
    vehicle* v = vehicle_at(i);
    if (!v || !v->has_deck || i == current_vehicle_index || i == deck_skip_index) continue;
    frame* hull = hull_frame(*v);
    if (!hull) continue;
    const float dx = x - hull->world_x(), dz = z - hull->world_z();
    if (!(std::sqrt(dx * dx + dz * dz) < hull->radius)) continue;
    vec3 p{x, hull->world_y(), z};
    hull->world_to_local(&p);
    if (!(p.x > hull->box_min.x && p.x < hull->box_max.x && p.z > hull->box_min.z && p.z < hull->box_max.z)) continue;
    const vec3 on_deck{p.x, v->deck_alt, p.z};
    vec3 deck;
    hull->local_to_world(&deck, on_deck);
    *height = std::max(*height, deck.y);
    if (v->replay_on) {
      deck_velocity = replayed_velocity(*v);
    } else if (const rigid_body* body = v->main_element) {
      const vec3 offset = on_deck + vec3{hull->local_x(), hull->local_y(), hull->local_z()};
      deck_velocity = hull->local_to_world_direction(vec3_cross(body->angular_velocity, offset)) + body->velocity;
    } else {
      deck_velocity = v->velocity;
    }
    if (flags) v->carrying_until = now_ms + deck_mark_ms;
    deck_vehicle = i + 1;
    return true;
  }
  return false;
}

void scene_proxie::deck_point_velocity(vec3* out, float x, float z) const {
  *out = {};
  const vehicle* v = vehicle_at(deck_vehicle - 1);
  if (!v || !v->frame) return;
  if (v->replay_on) {
    *out = replayed_velocity(*v);
    return;
  }
  const float yaw_rate = v->main_element ? v->main_element->angular_velocity.y : 0.0f;
  const float dx = x - v->frame->world_x(), dz = z - v->frame->world_z();
  *out = v->velocity + yaw_rate * vec3{dz, 0, -dx};
}

// ---------------------------------------------------------------- vehicles near each other

bool scene_proxie::vehicle_on_collision_course() const {
  if (!g_app.collision_horn) return false;
  const vehicle* me = vehicle_at(current_vehicle_index);
  if (!me || !me->frame || !me->in_water) return false;
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i) {
    const vehicle* other = vehicle_at(i);
    if (!other || other == me || !other->frame || !other->in_water) continue;
    const vec3 to_other = other->frame->world_position() - me->frame->world_position();
    const float d = vec3_length(to_other);
    // Two vehicles in one place have no direction between them.
    if (!(d > 0)) continue;
    const vec3 closing = me->velocity - other->velocity;
    const float s = vec3_length(closing);
    if (!(d < horn_seconds * s) || !(s > horn_speed)) continue;
    const float c = std::clamp(vec3_dot(closing, to_other) / (s * d), -1.0f, 1.0f);
    if (std::acos(c) < std::atan2(other->model_size, d)) return true;
  }
  return false;
}

void scene_proxie::separate_vehicle(int32_t index) {
  vehicle* v = vehicle_at(index);
  if (!v || !v->frame) return;
  vec3 at = v->frame->world_position();
  const vec3 ahead = g_scene.world_forward();
  const float step = std::isfinite(v->model_size) ? std::max(v->model_size, least_separation_step) : least_separation_step;
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t pass = 0; pass < separation_passes; ++pass) {
    bool moved = false;
    for (int32_t i = 0; i < n; ++i) {
      const vehicle* other = vehicle_at(i);
      if (!other || other == v || !other->frame) continue;
      if (vec3_length(other->frame->world_position() - at) < 0.5f * (v->model_size + other->model_size)) {
        at = at + step * ahead;
        moved = true;
      }
    }
    if (!moved) break;
  }
  v->frame->set_position(at.x, at.y, at.z);
  v->frame->update_world();
}

// ---------------------------------------------------------------- rays

bool scene_proxie::ray_hits_height_grids(vec3 direction, vec3 start, float* distance, bool* hit) {
  if (!below_dense_altitude) return false;
  for (int32_t level = 0; level < 2; ++level) {
    grid_level g;
    if (!level_at(level, start, &g)) continue;
    // The ray `steps` cells along: where on the grid, its height and the
    // ground's there.
    struct ray_point {
      float column, row, ray_height, ground;
    };
    auto point_at = [&](float steps) {
      ray_point p{g.column + steps * direction.x, g.row - steps * direction.z,
                  start.y + steps * g.cell * direction.y, 0};
      float h[4];
      cell_corners(g, p.column, p.row, h);
      if (g_app.pass_under_bridge)
        for (float& corner : h)
          if (corner > p.ray_height + bridge_clearance) corner = -grid_raise;
      const float fx = p.column - std::floor(p.column), fz = p.row - std::floor(p.row);
      float dh_x = 0, dh_z = 0;
      if (fx >= fz) {
        dh_x = h[1] - h[0];
        dh_z = h[3] - h[1];
      } else {
        dh_x = h[3] - h[2];
        dh_z = h[2] - h[0];
      }
      p.ground = h[0] + dh_x * fx + dh_z * fz;
      return p;
    };
    for (int32_t r = 0; r < grid_centre; ++r) {
      ray_point p = point_at(static_cast<float>(r));
      if (!inside_grid(p.column, p.row)) return false;
      if (!(p.ground > p.ray_height)) continue;
      // The ray met the ground within the last cell it crossed, not at its
      // end: halving that cell finds where.
      float steps = static_cast<float>(r);
      if (r > 0) {
        float below = steps - 1;
        for (int32_t k = 0; k < meeting_halvings; ++k) {
          const float middle = 0.5f * (below + steps);
          const ray_point m = point_at(middle);
          if (m.ground > m.ray_height) {
            steps = middle;
            p = m;
          } else {
            below = middle;
          }
        }
      }
      ground_slope_direction = met_face(g, p.column, p.row, p.ray_height, direction);
      ground_hit_height = p.ground;
      *distance = steps * g.cell;
      *hit = true;
      return true;
    }
    return false;
  }
  return false;
}

bool scene_proxie::land_along_ray(vec3 direction, vec3 start, float* distance) {
  if (!below_dense_altitude) return false;
  for (int32_t level = 0; level < 2; ++level) {
    grid_level g;
    if (!level_at(level, start, &g)) continue;
    for (int32_t r = 0; r < grid_centre; ++r) {
      const float column = g.column + static_cast<float>(r) * direction.x;
      const float row = g.row - static_cast<float>(r) * direction.z;
      if (!inside_grid(column, row)) break;
      float h[4];
      cell_corners(g, column, row, h);
      for (float corner : h)
        if (corner > start.y) return true;
    }
  }
  for (int32_t k = 1; k <= land_probes; ++k) {
    const float d = land_probe_step * static_cast<float>(k);
    *distance = d;
    const vec3 p = start + d * direction;
    float ground = 0;
    ground_altitude(p.x, p.z, &ground);
    if (ground > p.y) {
      ground_hit_height = ground;
      return true;
    }
  }
  return false;
}

bool scene_proxie::ray_hits_vehicles(vec3 direction, vec3 start, float* value) {
  hit_vehicle_body = nullptr;
  const vehicle* me = vehicle_at(current_vehicle_index);
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i) {
    vehicle* v = vehicle_at(i);
    if (!v || v == me) continue;
    frame* hull = hull_frame(*v);
    if (!hull) continue;
    if (v->has_deck && me && me->frame && me->frame->world_y() > hull->world_y() + v->deck_alt) continue;
    frame* out = nullptr;
    float d = 0;
    if (hull->intersect_hull(direction, start, &out, &d) && -d < vehicle_ray_reach) {
      *value = d;
      hit_vehicle_velocity = v->velocity;
      hit_vehicle_body = v->main_element;
      return true;
    }
  }
  return false;
}
