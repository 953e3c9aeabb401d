// The smoke emitter's least form: its values.
#include "effects/smoke.h"

#include "scene_graph/owned_frames.h"

smoke::smoke() {
  type = frame_type_smoke;
  set_name("smoke");
}

bool smoke::load_texture(const char*) { return false; }

hresult create_smoke(frame* parent, smoke** out) { return create_owned_frame(parent, out); }
