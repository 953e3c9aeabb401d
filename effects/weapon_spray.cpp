// The weapons' use of the particle system, in one place.
#include "effects/weapon_spray.h"

#include <cstdio>

#include "app/utilities.h"
#include "effects/weapon.h"

sprinkle* make_weapon_spray(weapon& w, const char* folder) {
  sprinkle* s = nullptr;
  if (create_sprinkle(w.barrel_frame, &s) != S_OK || !s) return nullptr;
  s->count = 0;
  s->sprite_size = w.width;
  char texture[utilities::path_size];
  std::snprintf(texture, sizeof texture, "%s\\%s", folder, w.rapid_fire && !w.water_cannon && !w.water_drop ? "flame.dds" : "bsplash.dds");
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
  (void)speed;
  if (!s->emitting) s->emit_jet(s->world_forward());
  s->emitting = true;
}

void stop_weapon_spray(sprinkle* s) {
  if (s) s->emitting = false;
}

bool weapon_spray_emitting(const sprinkle* s) { return s && s->emitting; }

bool weapon_spray_take_emitted(sprinkle* s) { return weapon_spray_emitting(s); }

void clear_weapon_spray(sprinkle* s) {
  if (s) s->count = 0;
}
