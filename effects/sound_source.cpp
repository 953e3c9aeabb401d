// The placed sound's least form: a named frame.
#include "effects/sound_source.h"

#include "scene_graph/owned_frames.h"

sound_source::sound_source() {
  type = frame_type_sound;
  set_name("sound");
}

bool sound_source::load(const char* path) {
  set_name(path);
  return false;
}

hresult create_sound_source(frame* parent, sound_source** out) { return create_owned_frame(parent, out); }
