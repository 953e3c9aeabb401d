// The node record: construction, the tree operations, placement, the intact
// and broken states, the contact stiffness of whole trees and the ray pick.
#include "dynamics/rigid_body.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "app/globals.h"
#include "platform/number_text.h"
#include "platform/random.h"

namespace {

// The broken lift slope of a wing lies anywhere from 0 to this, 1/rad.
constexpr float broken_lift_slope_range = 3.0f;
// A wreck's nodes start their sink clocks anywhere within +-20 s, so that
// they lose their buoyancy at different times.
constexpr float sink_start_spread = 20.0f;
// Hulls: n points compressed by a carry 10 m newtons, about the body's
// weight, so that a hull rests at a compression of 9.81 a / 10; the damping
// is a quarter of the spring per second.
constexpr float hull_spring_share = 10.0f;
constexpr float hull_damping_share = 2.5f;
// A compression, floating depth or gear radius of zero would give an
// infinite spring.
constexpr float least_spring_length = 0.01f;  // m
// Force caps: the ground pushes back at most 25 times, the water 5 times the
// body's mass in newtons; bumpers spring at 25 m and damp at 5 m.
constexpr float ground_cap_per_kg = 25.0f;
constexpr float water_cap_per_kg = 5.0f;
constexpr float bumper_spring_per_kg = 25.0f;
constexpr float bumper_damping_per_kg = 5.0f;
// Gear: a wheel compressed by its radius r carries 2.5 m newtons.
constexpr float gear_spring_share = 2.5f;
constexpr float gear_damping_share = 0.5f;

bool is_contact(int32_t kind) { return kind == element_point || kind == element_wheel || kind == element_bumper; }

}  // namespace

rigid_body::rigid_body() {
  broken_cla = broken_lift_slope_range * static_cast<float>(random_next()) / static_cast<float>(random_max);
}

// The sibling chain is walked in a loop: a vehicle's elements may hang as
// one long chain under the root.
rigid_body::~rigid_body() {
  // Before anything is taken apart: no line or selection may reach a node
  // half gone.
  watchers.let_go();
  delete first_child;
  rigid_body* s = next_sibling;
  while (s) {
    rigid_body* n = s->next_sibling;
    s->next_sibling = nullptr;
    delete s;
    s = n;
  }
}

rigid_body* rigid_body::add_point(float x, float y, float z, int32_t element, const char* element_name) {
  rigid_body* n = add_element(element, element_name);
  if (n) n->set_position(x, y, z);
  return n;
}

rigid_body* rigid_body::add_element(int32_t element, const char* element_name) {
  rigid_body* n = new (std::nothrow) rigid_body;
  if (!n) return nullptr;
  n->kind = element;
  n->set_name(element_name);
  append_child(n);
  n->update_world(nullptr);
  return n;
}

void rigid_body::append_child(rigid_body* child) {
  if (!child) return;
  for (rigid_body* c = child; c; c = c->next_sibling) c->parent = this;
  if (!first_child) {
    first_child = child;
    return;
  }
  rigid_body* last = first_child;
  while (last->next_sibling) last = last->next_sibling;
  last->next_sibling = child;
}

void rigid_body::unlink(rigid_body* node) {
  if (first_child == node) {
    first_child = nullptr;
    return;
  }
  if (next_sibling == node) {
    next_sibling = nullptr;
    return;
  }
  if (first_child) first_child->unlink(node);
  if (next_sibling) next_sibling->unlink(node);
}

void rigid_body::detach() {
  rigid_body* p = parent;
  if (!p) return;
  rigid_body* children = first_child;
  rigid_body* later = next_sibling;
  p->unlink(this);
  p->append_child(children);
  p->append_child(later);
  first_child = nullptr;
  next_sibling = nullptr;
  parent = nullptr;
}

int32_t rigid_body::detach_and_delete(rigid_body** node) {
  if (!node || !*node) return 0;
  (*node)->detach();
  delete *node;
  *node = nullptr;
  return 0;
}

void rigid_body::set_name(const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  if (n >= body_name_size) n = body_name_size - 1;
  if (n) std::memcpy(name, text, n);
  name[n] = 0;
}

rigid_body* rigid_body::root() {
  rigid_body* r = this;
  while (r->parent) r = r->parent;
  return r;
}

void rigid_body::set_mass_properties(float new_mass, float xx, float yy, float zz) {
  float* fields[] = {&mass, &i_xx, &i_yy, &i_zz};
  const float values[] = {new_mass, xx, yy, zz};
  static const char* const labels[] = {"mass", "i_xx", "i_yy", "i_zz"};
  for (int i = 0; i < 4; ++i) {
    if (values[i] > 0 && std::isfinite(values[i])) {
      *fields[i] = values[i];
      continue;
    }
    // The log's formatter has no floating-point conversions.
    char given[32], kept[32];
    format_number(given, sizeof given, values[i]);
    format_number(kept, sizeof kept, *fields[i]);
    g_app.log_message("Body %s: %s %s is not positive, keeping %s", name, labels[i], given, kept);
  }
}

// ---------------------------------------------------------------- placement

void rigid_body::update_world(const vec3* new_velocity) {
  // Iterates along the sibling chain, recursing only into children.
  for (rigid_body* n = this; n; n = n->next_sibling) {
    n->world = n->parent ? mat4_multiply(n->local, n->parent->world) : n->local;
    n->position = {n->world.m[3][0], n->world.m[3][1], n->world.m[3][2]};
    n->rotor_axis_before = {n->world.m[1][0], n->world.m[1][1], n->world.m[1][2]};
    if (new_velocity) n->velocity = *new_velocity;
    if (n->first_child) n->first_child->update_world(new_velocity);
  }
}

void rigid_body::move_by(float dx, float dy, float dz) {
  local.m[3][0] += dx;
  local.m[3][1] += dy;
  local.m[3][2] += dz;
  update_world(nullptr);
}

void rigid_body::set_position(float x, float y, float z) {
  local.m[3][0] = x;
  local.m[3][1] = y;
  local.m[3][2] = z;
  update_world(nullptr);
}

void rigid_body::set_orientation(float new_yaw, float new_pitch, float new_roll) {
  yaw = new_yaw;
  pitch = new_pitch;
  roll = new_roll;
  const float x = local.m[3][0], y = local.m[3][1], z = local.m[3][2];
  local = mat4_rotation_yaw_pitch_roll(new_yaw, new_pitch, new_roll);
  local.m[3][0] = x;
  local.m[3][1] = y;
  local.m[3][2] = z;
  update_world(nullptr);
}

// ---------------------------------------------------------------- states

void rigid_body::set_broken(bool state, float value) {
  if (broken == state) return;
  swap_floats(kw, broken_kw);
  swap_floats(wing_cla, broken_cla);
  swap_floats(wing_cd0, broken_cd0);
  swap_floats(volume, broken_volume);
  sink_time = value > 0 ? value : sink_start_spread * random_signed_unit();
  broken = state;
  frozen = false;
  if (first_child) first_child->set_broken(state, value);
  if (next_sibling) next_sibling->set_broken(state, value);
}

float rigid_body::broken_value(float* running_max) {
  float local_max = 0;
  float* m = running_max ? running_max : &local_max;
  *m = std::max(*m, sink_time);
  if (first_child) first_child->broken_value(m);
  if (next_sibling) next_sibling->broken_value(m);
  return *m;
}

void rigid_body::set_hull_springs(float m, float a, float b, int32_t n) {
  const float f = static_cast<float>(std::max(n, 1));
  const float compression = std::max(a, least_spring_length);
  const float depth = std::max(b, least_spring_length);
  for (rigid_body* e = this; e; e = e->next_sibling) {
    if (is_contact(e->kind)) {
      if (e->kind == element_bumper) {
        e->kt = bumper_spring_per_kg * m;
        e->kd = bumper_damping_per_kg * m;
      } else {
        e->kt = (hull_spring_share / f) * m / compression;
        e->kd = (hull_damping_share / f) * m / compression;
      }
      e->wkt = (hull_spring_share / f) * m / depth;
      e->wkd = (hull_damping_share / f) * m / depth;
      e->wkf = 0;
      e->wkw = 0;
      e->max_thrust = ground_cap_per_kg * m;
      e->max_float = water_cap_per_kg * m;
      e->max_land = 5 * compression;
    }
    if (e->first_child) e->first_child->set_hull_springs(m, a, b, n);
  }
}

void rigid_body::set_gear_springs(float m, float r, bool floats) {
  const float spring_radius = std::max(r, least_spring_length);
  for (rigid_body* e = this; e; e = e->next_sibling) {
    if (is_contact(e->kind)) {
      e->radius = r;
      e->max_thrust = ground_cap_per_kg * m;
      e->max_float = water_cap_per_kg * m;
      e->max_land = 5 * r;
      if (e->kind == element_bumper) {
        e->kt = bumper_spring_per_kg * m;
        e->kd = bumper_damping_per_kg * m;
      } else {
        e->kt = gear_spring_share * m / spring_radius;
        e->kd = gear_damping_share * m / spring_radius;
      }
      if (floats) {
        e->kf = 0.5f;
        e->wkt = 12.5f * m;
        e->wkd = 2.5f * m;
        e->wkf = 0.01f;
        e->wkw = 0.01f;
      } else {
        e->kf = 1.5f;
        e->wkt = 2.5f * m;
        e->wkd = 0.5f * m;
        e->wkf = 0.1f;
        e->wkw = 0.1f;
      }
    }
    if (e->first_child) e->first_child->set_gear_springs(m, r, floats);
  }
}

// ---------------------------------------------------------------- picking

bool rigid_body::pick_by_ray(vec3 direction, vec3 origin, rigid_body** out, float* distance) {
  if (first_child && first_child->pick_by_ray(direction, origin, out, distance)) return true;
  if (next_sibling && next_sibling->pick_by_ray(direction, origin, out, distance)) return true;
  const float d = vec3_length(vec3_cross(position - origin, direction));
  if (d >= g_world.hit_margin) return false;
  *distance = d;
  *out = this;
  return true;
}
