#pragma once
// The particle stream of a rapid-fire or water weapon: every call the
// weapons make of the particle system goes through here.
#include <functional>

#include "effects/sprinkle.h"

struct weapon;

// Particle kinds a weapon streams: tracer bullets, water drops, water jet.
constexpr int32_t weapon_spray_tracer = 2;
constexpr int32_t weapon_spray_drops = 5;
constexpr int32_t weapon_spray_jet = 6;

// The stream under the weapon's barrel at its launch point, with its
// particle size, interval and muzzle speed; null when it cannot be made.
sprinkle* make_weapon_spray(weapon& w, const char* folder);
void delete_weapon_spray(sprinkle*& s);
// Starts or stops the stream at a muzzle speed, m/s.
void start_weapon_spray(sprinkle* s, float speed);
void stop_weapon_spray(sprinkle* s);
bool weapon_spray_emitting(const sprinkle* s);
// The stream shot a particle since the last call (read and cleared).
bool weapon_spray_take_emitted(sprinkle* s);
// Forgets every particle in the air.
void clear_weapon_spray(sprinkle* s);
// A rapid-fire weapon's bullets in flight, each tested for a vehicle, a
// scenery object, the water and the ground; a bullet that hits becomes a
// blast, one that lands a splash. `on_hit` hears each hit (true for an
// object) at the bullet's place.
using tracer_hit_handler = std::function<void(vec3 where, bool object)>;
void test_weapon_tracers(weapon& w, float dt, const tracer_hit_handler& on_hit);
