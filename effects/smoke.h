#pragma once
// A smoke or fire emitter. In this least form it keeps the values its
// creators set; it emits and draws nothing yet.
#include <cstdint>

#include "platform/result.h"
#include "scene_graph/frame.h"

struct smoke : frame {
  bool fire = false;
  // Height value, size and the two further size values of the emitter, m.
  float rise_height = 0;
  float size = 0;
  float size_b = 0;
  float size_c = 0;
  int32_t colour[3] = {255, 255, 255};

  smoke();
  // False while textures are not loaded.
  bool load_texture(const char* path);
};

hresult create_smoke(frame* parent, smoke** out);
