#include "effects/sprinkle.h"

#include <cstdio>

#include "scene_graph/owned_frames.h"

bool sprinkle::init(const char* texture_file, int32_t particle_kind) {
  kind = particle_kind;
  std::snprintf(texture, sizeof texture, "%s", texture_file ? texture_file : "");
  return true;
}

hresult create_sprinkle(frame* parent, sprinkle** out) {
  if (!out) return E_FAIL;
  hresult r = create_owned_frame(parent, out);
  if (r == S_OK && *out) (*out)->set_name("sprinkle");
  return r;
}

hresult delete_sprinkle(sprinkle*& s) { return delete_owned_frame(s); }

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
