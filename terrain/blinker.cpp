// The blinker's least form: a named, placed frame of the blinker kind.
#include "terrain/blinker.h"

#include "scene_graph/owned_frames.h"

blinker::blinker() {
  type = frame_type_blinker;
  set_name("blink");
}

bool blinker::load(const char* path, float, float, float) {
  set_name(path);
  return false;
}

uint32_t blinker::definition_color(const char*) { return 0; }

hresult create_blinker(frame* parent, blinker** out) { return create_owned_frame(parent, out); }
