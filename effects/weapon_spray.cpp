// The weapons' use of the particle system, in one place.
#include "effects/weapon_spray.h"

#include <cstdio>

#include "app/globals.h"
#include "app/utilities.h"
#include "effects/weapon.h"

sprinkle* make_weapon_spray(weapon& w, const char* folder) {
  sprinkle* s = nullptr;
  if (create_sprinkle(w.barrel_frame, &s) != S_OK || !s) return nullptr;
  s->count = 0;
  s->sprite_size = w.width;
  s->interval_ms = w.spray_interval_ms;
  s->speed = w.launch_vel;
  const bool water = w.water_cannon || w.water_drop;
  char texture[utilities::path_size];
  std::snprintf(texture, sizeof texture, "%s\\%s", folder, water ? "bsplash.dds" : "flame.dds");
  const int32_t kind = w.water_cannon ? weapon_spray_jet : w.water_drop ? weapon_spray_drops : weapon_spray_tracer;
  s->init(texture, kind);
  s->set_position(w.launch_offset.x, w.launch_offset.y, w.launch_offset.z);
  s->emitting = false;
  return s;
}

void delete_weapon_spray(sprinkle*& s) {
  if (s) delete_sprinkle(s);
  s = nullptr;
}

void start_weapon_spray(sprinkle* s, float speed) {
  if (!s) return;
  s->speed = speed;
  s->emitting = true;
}

void stop_weapon_spray(sprinkle* s) {
  if (s) s->emitting = false;
}

bool weapon_spray_emitting(const sprinkle* s) { return s && s->emitting; }

bool weapon_spray_take_emitted(sprinkle* s) {
  if (!s || !s->emitted) return false;
  s->emitted = false;
  return true;
}

void clear_weapon_spray(sprinkle* s) {
  if (s) s->count = 0;
}

void test_weapon_tracers(weapon& w, float dt, const tracer_hit_handler& on_object_hit) {
  sprinkle* s = w.spray;
  if (!s) return;
  const float sea = g_world.water_level - g_world.origin_offset.y;
  const int32_t n = s->particles();
  for (int32_t i = 0; i < n; ++i) {
    const auto k = static_cast<size_t>(i);
    if (s->state[k] != tracer_in_flight) continue;
    vec3& p = s->world_position[k];
    vec3& v = s->velocity[k];
    float ground = 0;
    const bool in_water = p.y < sea;
    const bool under_ground = w.below_ground(p, &ground);
    // Both tests run so that a bullet that meets a vehicle and an object in
    // one step damages both; the vehicle hit is the one reported.
    const bool vehicle_hit = w.hit_vehicles(p, v, w.launch_vel * dt);
    const bool object_hit = w.hit_objects(p, v, w.launch_vel * dt);
    if (vehicle_hit || object_hit) {
      on_object_hit(p, !vehicle_hit);
      s->state[k] = tracer_blast;
      p = p - v * (0.5f * dt);
      // An impact moves by its velocity: it keeps none of the bullet's, and
      // its vertical part becomes the animation's frame counter.
      v = {0, 0, 0};
    } else if (in_water) {
      s->state[k] = tracer_water_splash;
      v = {0, 0, 0};
      p.y = sea;
    } else if (under_ground) {
      s->state[k] = tracer_ground_splash;
      v = {0, 0, 0};
      p.y = ground;
    }
  }
}
