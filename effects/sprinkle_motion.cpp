// The sprinkle's life: the emit operations that start a burst, and each
// kind's step, which also shoots the streams, throws the spray and finds
// where drops meet the ground or the water.
//
// dt is the smoothed real frame time (ageing, decay, animation), dt_sim the
// simulated one (motion), s. At high simulation rates dt_sim reaches 102 s:
// every damping factor is held at 0 or above, so a step can stop a particle
// but never throw it back or let it grow without bound.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "effects/sprinkle.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "platform/random.h"
#include "scene_graph/light.h"

namespace {

constexpr float gravity = 9.81f;  // m/s²
constexpr float half_pi = 1.5707963f;
constexpr float two_pi = 6.2831853f;
// A burst's size never goes below this in its damping, so a size of 0
// cannot divide by zero.
constexpr float smallest_burst = 0.01f;
// The flash of a blast lights this far per unit of intensity, m.
constexpr float flash_range_per_intensity = 5;
// The tracer's impact animation: 24 frames a second through 16 cells.
constexpr float animation_rate = 24;
// The bow spray: at most 10 sub-steps a step, and it sprays only faster
// than this over the water, m/s.
constexpr float most_spray_sub_steps = 10;
constexpr float slowest_spray = 2.5f;
// Drops lose a tenth of their speed a second to the air; splashes all of it.
constexpr float drop_drag = 0.1f;
constexpr float splash_speed = 5;  // m/s
// The jet's spread about its direction, rad.
constexpr float jet_spread = 0.1f;

float unit_random() { return static_cast<float>(random_next()) / static_cast<float>(random_max); }

// Non-negative and finite, else 0.
float step_time(float t) { return std::isfinite(t) && t > 0 ? t : 0.0f; }

// Held at 0: a decay factor that a long step would turn negative.
float damping(float f) { return f > 0 ? f : 0.0f; }

uint32_t channel(int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); }

// The higher of the ground and the sea level, scene coordinates.
float surface_height(float x, float z) {
  float ground = 0;
  g_world.ground_altitude(x, z, &ground);
  return std::max(ground, g_world.water_level - g_world.origin_offset.y);
}

float sun_green() {
  const gfx_light& sun = g_world.sun_light ? *g_world.sun_light : g_world.sun_light_record;
  return sun.diffuse.g;
}

}  // namespace

// ---------------------------------------------------------------- emission

template <class direction_of>
void sprinkle::emit(direction_of direction) {
  void* data = nullptr;
  if (!vertex_buffer || !g_app.check_hr(vertex_buffer->lock(0, 0, &data, 0), "sprinkle", __LINE__) || !data) return;
  const int32_t n = particles();
  auto* points = static_cast<sprinkle_point*>(data);
  for (int32_t i = 0; i < n; ++i) {
    velocity[static_cast<size_t>(i)] = direction();
    points[i] = {{}, 0};
  }
  vertex_buffer->unlock();
}

void sprinkle::emit_burst() {
  const float s = 5 * std::sqrt(std::max(burst_size, 0.0f));
  emit([&] {
    const float e = unit_random() * half_pi;
    const float a = random_signed_unit() * two_pi;
    const float v = s * (1 + unit_random());
    return vec3{spread.x * std::cos(e) * std::sin(a), spread.y * std::sin(e), spread.z * std::cos(e) * std::cos(a)} *
           v;
  });
  intensity = sprinkle_full_intensity;
  active = true;
}

void sprinkle::emit_blast() {
  const float s = 5 * std::sqrt(std::max(burst_size, 0.0f));
  emit([&] {
    const float e = random_signed_unit() * half_pi;
    const float a = random_signed_unit() * two_pi;
    const float v = s * (1 + unit_random());
    return vec3{std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)} * v;
  });
  intensity = sprinkle_full_intensity;
  active = true;
  if (flash_light) {
    flash_light->active = true;
    flash_light->render();
  } else if (create_light(this, &flash_light) == S_OK && flash_light) {
    flash_light->set_color(1, 0.8f, 0.5f);
    flash_light->set_range(flash_range_per_intensity * sprinkle_full_intensity);
  } else {
    flash_light = nullptr;
  }
}

void sprinkle::emit_drop() {
  const float s = std::sqrt(std::max(burst_size, 0.0f));
  emit([&] {
    const float e = unit_random() * half_pi;
    const float a = random_signed_unit() * two_pi;
    const float v = s * (1 + unit_random());
    return vec3{0.25f * std::cos(e) * std::sin(a), -std::sin(e), 0.25f * std::cos(e) * std::cos(a)} * v;
  });
  remove_when_done = false;
  drag = 5;
  intensity = sprinkle_full_intensity;
}

void sprinkle::emit_jet(vec3 d) {
  const float e0 = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z));
  const float a0 = std::atan2(d.x, d.z);
  emit([&] {
    const float e = e0 + jet_spread * random_signed_unit();
    const float a = a0 + jet_spread * random_signed_unit();
    const float v = burst_size * (0.2f + unit_random());
    return vec3{std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a)} * v;
  });
  intensity = sprinkle_full_intensity;
}

// ---------------------------------------------------------------- motion

void sprinkle::update() {
  const float dt = step_time(g_world.real_frame_time);
  const float dt_sim = step_time(g_world.frame_time);
  switch (kind) {
    case sprinkle_kind_fire:
    case sprinkle_kind_splash:
      update_burst(dt, dt_sim);
      break;
    case sprinkle_kind_tracer:
      update_tracer(dt, dt_sim);
      break;
    case sprinkle_kind_bow_spray:
      update_spray(dt_sim);
      break;
    case sprinkle_kind_drops:
    case sprinkle_kind_jet:
      update_drops(dt, dt_sim);
      break;
    default:
      break;
  }
  frame::update();
}

void sprinkle::update_burst(float dt, float dt_sim) {
  const int32_t n = particles();
  void* data = nullptr;
  if (n == 0 || !visible || !vertex_buffer) {
    // Nothing to move (no points, out of view, or no buffer to hold them):
    // the burst still dies away, so that it ends.
    intensity *= damping(1 - 2 * dt);
  } else if (g_app.check_hr(vertex_buffer->lock(0, 0, &data, 0), "sprinkle", __LINE__) && data) {
    count = n;
    auto* points = static_cast<sprinkle_point*>(data);
    const float g = gravity * dt;
    const float k = damping(1 - drag * dt / std::sqrt(std::max(burst_size, smallest_burst)));
    intensity *= k;
    const auto level = static_cast<int32_t>(std::clamp(intensity, -1.0e9f, 1.0e9f));
    if (kind == sprinkle_kind_fire) {
      // White-hot at first, then yellow, red and transparent.
      uint32_t colours[4];
      for (int32_t i = 0; i < 4; ++i) {
        const int32_t v = level - 64 * i;
        colours[i] = channel(v) << 24 | channel(v) << 16 | channel(v - 128) << 8 | channel(v - 256);
      }
      for (int32_t j = 0; j < n; ++j) {
        vec3& v = velocity[static_cast<size_t>(j)];
        v = v * k;
        points[j].position = points[j].position + v * dt_sim;
        points[j].colour = colours[j % 4];
      }
    } else {
      const uint32_t grey = channel(255 - static_cast<int32_t>(25 * sun_green()));
      const uint32_t colour = channel(level) << 24 | grey * 0x010101u;
      float lowest = 0, highest = 0;
      for (int32_t j = 0; j < n; ++j) {
        vec3& v = velocity[static_cast<size_t>(j)];
        v = v * k;
        v.y -= g;
        points[j].position = points[j].position + v * dt_sim;
        points[j].colour = colour;
        const float y = points[j].position.y;
        if (j == 0 || y < lowest) lowest = y;
        if (j == 0 || y > highest) highest = y;
      }
      float ground = 0;
      g_world.ground_altitude(world.m[3][0], world.m[3][2], &ground);
      if (ground > world_y() + lowest + sprite_size) hit = true;
    }
    vertex_buffer->unlock();
  }
  end_or_light_burst();
}

void sprinkle::end_or_light_burst() {
  if (!active) return;
  if (!(intensity >= 1)) {
    if (flash_light) {
      flash_light->active = false;
      flash_light->render();
    }
    if (remove_when_done)
      remove_pending = true;
    else
      active = false;
  } else if (flash_light) {
    flash_light->set_range(flash_range_per_intensity * intensity);
    flash_light->active = true;
    flash_light->render();
  }
}

void sprinkle::update_tracer(float dt, float dt_sim) {
  if (!visible) return;
  int32_t n = std::min(particles(), sprinkle_shell_capacity);
  const float g = gravity * dt;
  for (int32_t i = 0; i < n; ++i) {
    const auto k = static_cast<size_t>(i);
    if (state[k] == tracer_in_flight)
      velocity[k].y -= g;
    else
      velocity[k].y += animation_rate * dt;
    // Impacts move too: the owner stops them where they hit, and their
    // frame counter lifts them as the animation plays.
    world_position[k] = world_position[k] + velocity[k] * dt_sim;
  }
  if (g_world.now_ms > next_emit_ms && emitting) {
    n = std::min(n + 1, sprinkle_shell_capacity);
    for (int32_t i = n - 1; i >= 1; --i) {
      const auto k = static_cast<size_t>(i);
      world_position[k] = world_position[k - 1];
      velocity[k] = velocity[k - 1];
      state[k] = state[k - 1];
    }
    world_position[0] = frame::world_position();
    velocity[0] = world_forward() * speed;
    state[0] = tracer_in_flight;
    count = n;
    next_emit_ms = g_world.now_ms + interval_ms;
    emitted = true;
  }
}

void sprinkle::update_spray(float dt_sim) {
  if (!visible) {
    count = 0;
    return;
  }
  count = particles();
  const vec3 current{g_world.current_x, 0, g_world.current_z};
  const vec3 over_water = frame::velocity() - current;
  speed = vec3_length(over_water);
  // The sub-steps: one a spacing of travel, and one more, at most 10. The
  // quotient is bounded before it becomes an integer: a spray without size
  // has a spacing of 0.
  const float c = spacing * sprite_size / std::max(speed, 1.0f);
  const float steps = dt_sim / c + 1;
  const int32_t n = steps >= most_spray_sub_steps ? static_cast<int32_t>(most_spray_sub_steps)
                    : steps >= 1                  ? static_cast<int32_t>(steps)
                                                  : 1;
  const float h = dt_sim / static_cast<float>(n);
  const float gh = gravity * h;
  // A spray without size has no particles to see: they fade at once.
  const float loss = sprite_size > 0 ? fade_rate * h / sprite_size : (h > 0 ? 256.0f : 0.0f);
  const float drag_factor = damping(1 - 2 * h);

  const vec3 forward = world_forward();
  vec3 spray_point = frame::world_position() + forward * forward_offset;
  g_world.sea_surface_height(spray_point.x, spray_point.z, &spray_point.y);
  // The sideways axis flat on the water. A frame lying on its side has
  // none: then nothing is thrown.
  vec3 side = world_right();
  side.y = 0;
  const float side_length = vec3_length(side);
  const bool has_side = side_length > 1e-6f && std::isfinite(side_length);
  if (has_side) side = side * (1 / side_length);
  const bool throwing = emitting && speed > slowest_spray && has_side;
  const vec3 up{0, 1, 0};

  for (int32_t s = 0; s < n; ++s) {
    const vec3 drift = emitting ? current * h : vec3{};
    for (int32_t i = 0; i < count; ++i) {
      const auto k = static_cast<size_t>(i);
      vec3& v = velocity[k];
      v.y -= gh;
      const vec3 d = v * h;
      v = v * drag_factor;
      alpha[k] -= loss;
      world_position[k] = world_position[k] + d + drift;
    }
    const auto oldest = static_cast<size_t>(std::max(count - 1, 0));
    count = alpha[oldest] < 0 ? std::max(count - 1, 0) : std::min(count + 1, sprinkle_spray_capacity);
    if (throwing) {
      for (int32_t i = count + 1; i >= 2; --i) {
        const auto k = static_cast<size_t>(i);
        world_position[k] = world_position[k - 2];
        velocity[k] = velocity[k - 2];
        alpha[k] = alpha[k - 2];
        size[k] = size[k - 2];
      }
      const float nx = random_signed_unit(), ny = random_signed_unit() + 1, nz = random_signed_unit();
      const vec3 at = spray_point + vec3{nx, ny, nz} * (0.25f * sprite_size);
      for (size_t k = 0; k < 2; ++k) {
        const float sign = k == 0 ? 1.0f : -1.0f;
        size[k] = (0.5f + unit_random()) * sprite_size;
        world_position[k] = at + side * (sign * 0.5f * spray_width);
        velocity[k] = side * (sign * speed) + up * size[k];
        alpha[k] = fade_rate * alpha_life;
      }
    }
    spray_point = spray_point + over_water * h;
  }
}

void sprinkle::update_drops(float dt, float dt_sim) {
  hit = false;
  count = particles();
  sprinkle_point* points = nullptr;
  void* data = nullptr;
  const bool jet = kind == sprinkle_kind_jet;
  if (jet) {
    if (vertex_buffer && g_app.check_hr(vertex_buffer->lock(0, 0, &data, 0), "sprinkle", __LINE__))
      points = static_cast<sprinkle_point*>(data);
  }
  if (!jet || points) {
    const auto position = [&](size_t k) -> vec3& { return jet ? points[k].position : drop_position[k]; };
    // A shot: the drops move up by one, the oldest falls off when full.
    if (next_emit_ms < g_world.now_ms && emitting) {
      const int32_t n = std::min(count + 1, sprinkle_drop_capacity);
      for (int32_t i = n - 1; i >= 1; --i) {
        const auto k = static_cast<size_t>(i);
        position(k) = position(k - 1);
        velocity[k] = velocity[k - 1];
        if (jet)
          points[k].colour = points[k - 1].colour;
        else
          size[k] = size[k - 1];
      }
      const float spread_size = (jet ? 0.25f : 0.2f) * sprite_size;
      const float x = random_signed_unit(), y = random_signed_unit(), z = random_signed_unit();
      position(0) = frame::world_position() + vec3{x, y, z} * spread_size;
      velocity[0] = world_forward() * speed;
      if (jet)
        points[0].colour = 0xFFFFFFFFu;
      else
        size[0] = spread_size;
      count = n;
      next_emit_ms = g_world.now_ms + interval_ms;
      emitted = true;
    }
    const float keep = damping(1 - drop_drag * dt_sim);
    for (int32_t i = 0; i < count; ++i) {
      const auto k = static_cast<size_t>(i);
      vec3& v = velocity[k];
      v = v * keep;
      v.y -= gravity * dt_sim;
      position(k) = position(k) + v * dt_sim;
      if (!jet) size[k] += sprite_size * dt_sim;
    }
    if (count > 0) {
      const vec3 drop = position(static_cast<size_t>(count - 1));
      const float surface = surface_height(drop.x, drop.z);
      if (surface > drop.y) {
        hit = true;
        impact_point = {drop.x, surface, drop.z};
        --count;
        add_splash(drop, surface);
      }
    }
    if (points) vertex_buffer->unlock();
  }
  move_splashes(dt, dt_sim);
}

void sprinkle::add_splash(vec3 drop, float surface) {
  const int32_t n = splashes();
  // Full, the oldest falls off and the list stays full.
  for (int32_t i = std::min(n, sprinkle_capacity - 1); i >= 1; --i) {
    const auto k = static_cast<size_t>(i);
    world_position[k] = world_position[k - 1];
    splash_velocity[k] = splash_velocity[k - 1];
  }
  world_position[0] = {drop.x, surface + sprite_size, drop.z};
  const float x = random_signed_unit(), y = 2 * unit_random(), z = random_signed_unit();
  splash_velocity[0] = vec3{x, y, z} * splash_speed;
  if (n == sprinkle_capacity)
    splash_count = n;
  else if (world_position[static_cast<size_t>(n)].y > surface)
    splash_count = n + 1;
  else
    splash_count = n;
}

void sprinkle::move_splashes(float dt, float dt_sim) {
  const int32_t n = splashes();
  if (n == 0) return;
  const float keep = damping(1 - dt);
  for (int32_t j = 0; j < n; ++j) {
    const auto k = static_cast<size_t>(j);
    vec3& v = splash_velocity[k];
    v = v * keep;
    v.y -= gravity * dt;
    world_position[k] = world_position[k] + v * dt_sim;
  }
  splash_count = world_position[static_cast<size_t>(n - 1)].y < impact_point.y ? n - 1 : n;
}
