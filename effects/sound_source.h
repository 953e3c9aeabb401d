#pragma once
// A sound placed in the world (surf, a bell, machinery). In this least form
// it is a named frame of the sound kind; it loads and plays nothing yet.
#include "platform/result.h"
#include "scene_graph/frame.h"

struct sound_source : frame {
  sound_source();
  // False while placed sounds are not loaded: the frame keeps the path as
  // its name.
  bool load(const char* path);
};

hresult create_sound_source(frame* parent, sound_source** out);
