#pragma once
// A decal: one textured quad standing at its frame (a light sprite, a
// sign). In this least form it keeps the fields its creators set; it loads
// no look and draws nothing yet.
#include <cstdint>

#include "platform/result.h"
#include "scene_graph/frame.h"

struct decal : frame {
  float width = 1.0f;   // m
  float height = 1.0f;  // m
  bool sway = true;
  bool glows_at_night = false;
  bool blinks = false;
  uint32_t colour = 0xFFFFFFFFu;  // ARGB

  decal();
  // False while looks are not loaded: the decal keeps the look's path as
  // its name.
  bool load(const char* look);
  void set_color(int32_t r, int32_t g, int32_t b, int32_t a);
};

hresult create_decal(frame* parent, decal** out);
