#include "effects/sprinkle.h"

#include <cstdio>

void sprinkle::init(int32_t particle_kind, const char* texture_file) {
  kind = particle_kind;
  std::snprintf(texture, sizeof texture, "%s", texture_file ? texture_file : "");
}

void sprinkle::start(sprinkle_emission e) {
  emission = e;
  ++emissions;
}

void sprinkle::emit_drop() { start(sprinkle_emission::drop); }
void sprinkle::emit_burst() { start(sprinkle_emission::burst); }
void sprinkle::emit_blast() { start(sprinkle_emission::blast); }

void sprinkle::emit_jet(vec3 direction) {
  jet_direction = direction;
  start(sprinkle_emission::jet);
}
