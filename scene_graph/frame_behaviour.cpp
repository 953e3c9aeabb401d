// The per-step update of frames: spin, motion, windsock, wind vane, riding on
// the sea, motion tracking, night-only switching and deferred removal.
#include <cmath>

#include "app/globals.h"
#include "platform/math/math.h"
#include "platform/random.h"
#include "scene_graph/frame.h"

namespace {

bool night_objects_on() { return g_world.night || g_world.design_mode != 0; }

// One step of the jitter filter toward a fresh uniform value in [-1, 1].
float jitter_step(float value, float gain) { return (1.0f - gain) * value + gain * random_signed_unit(); }

mat4 spin_step(const frame* f) {
  return mat4_rotation_axis(f->spin_axis, f->spin_rate * g_world.frame_time);
}

}  // namespace

void frame::apply_windsock(frame* target) {
  wind_jitter.x = jitter_step(wind_jitter.x, wind_jitter_gain);
  wind_jitter.y = jitter_step(wind_jitter.y, wind_jitter_gain);
  wind_jitter.z = jitter_step(wind_jitter.z, wind_jitter_gain);
  float heading = std::atan2(g_world.wind_x + wind_jitter.x, g_world.wind_z + wind_jitter.z);
  // Hangs straight down (+pi/2) in calm air and streams out level as the
  // wind grows.
  float droop = -std::atan2(wind_jitter.y - 2.0f, g_world.wind_speed);
  target->set_rotation(heading, droop, 0);
}

void frame::apply_wind_vane(frame* target) {
  wind_jitter.x = jitter_step(wind_jitter.x, wind_jitter_gain);
  wind_jitter.z = jitter_step(wind_jitter.z, wind_jitter_gain);
  float heading = std::atan2(g_world.wind_x + wind_jitter.x, g_world.wind_z + wind_jitter.z);
  target->set_rotation(heading, 0, 0);
}

void frame::update() {
  if (night_only) active = night_objects_on();

  if (share_count >= 1) {
    // One shared model serves many parents: its behaviours turn the parent
    // that is updating it, and it has no motion or children of its own.
    if (!active) {
      update_active();
      return;
    }
    frame* holder = current_parent;
    if (!holder) return;
    if (spinning) {
      holder->local = spin_step(this) * holder->local;
      holder->update_world();
    }
    if (windsock) apply_windsock(holder);
    if (wind_vane) apply_wind_vane(holder);
    holder->track_motion();
    return;
  }

  if (!active) {
    update_active();
    return;
  }
  if (spinning) {
    local = spin_step(this) * local;
    update_world();
  }
  if (moving) {
    vec3 step = motion_velocity * g_world.frame_time;
    local = mat4_translation(step.x, step.y, step.z) * local;
    update_world();
  }
  if (windsock) apply_windsock(this);
  if (wind_vane) apply_wind_vane(this);
  if (floating) {
    // The sea height goes into the local translation as it comes: floating
    // frames hang under an unrotated root at the origin.
    float sea = 0;
    g_world.sea_surface_height(world.m[3][0], world.m[3][2], &sea);
    local.m[3][1] = sea - 0.5f * (box_min.y + box_max.y);
    update_world();
  }
  track_motion();

  // Every child once, in order. Removing a child compacts the list, so the
  // walk then resumes at the number of children kept so far.
  int32_t kept = 0;
  int32_t i = 0;
  while (i < child_count) {
    frame* c = children[i];
    if (!c) {
      ++i;
      continue;
    }
    if (c->remove_pending) {
      remove_child(c);
      c->release();
      if (c->owned) delete c;
      i = kept;
      continue;
    }
    if (c->share_count >= 1) current_parent = this;
    c->update();
    ++kept;
    ++i;
  }
}

void frame::track_motion() {
  vec3 position = world_position();
  // Across a move of the floating origin the displacement keeps its value
  // from the step before, so velocities do not spike.
  if (g_world.no_origin_shift && has_previous) displacement = position - previous_position;
  previous_position = position;
  has_previous = true;
}

bool frame::update_active() {
  if (night_only) active = night_objects_on();
  for (int32_t j = 0; j < child_count; ++j)
    if (frame* c = children[j]) c->update_active();
  return active;
}

void frame::shift_origin() {
  for (int32_t j = 0; j < child_count; ++j)
    if (frame* c = children[j]) c->shift_origin();
}

void frame::set_effect(float factor_a, float factor_b, const char* texture_file) {
  for (int32_t j = 0; j < child_count; ++j)
    if (frame* c = children[j]) c->set_effect(factor_a, factor_b, texture_file);
}

void frame::apply_volume() {
  for (int32_t j = 0; j < child_count; ++j)
    if (frame* c = children[j]) c->apply_volume();
}

void frame::stop_sounds() {
  for (int32_t j = 0; j < child_count; ++j)
    if (frame* c = children[j]) c->stop_sounds();
}

int32_t frame::show_boxes() {
  show_box = true;
  for (int32_t j = 0; j < child_count; ++j)
    if (frame* c = children[j]) c->show_boxes();
  return child_count;
}

int32_t frame::hide_boxes() {
  show_box = false;
  for (int32_t j = 0; j < child_count; ++j)
    if (frame* c = children[j]) c->hide_boxes();
  return child_count;
}
