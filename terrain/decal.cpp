// The decal's least form: its fields.
#include "terrain/decal.h"

#include <algorithm>

#include "scene_graph/owned_frames.h"

decal::decal() {
  type = frame_type_decal;
  set_name("decal");
}

bool decal::load(const char* look) {
  set_name(look);
  return false;
}

void decal::set_color(int32_t r, int32_t g, int32_t b, int32_t a) {
  auto byte = [](int32_t v) { return static_cast<uint32_t>(std::clamp(v, 0, 255)); };
  colour = byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

hresult create_decal(frame* parent, decal** out) { return create_owned_frame(parent, out); }
