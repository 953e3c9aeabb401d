#pragma once
// A navigation light: a frame that will show a light sprite in a timed
// pattern coloured by sector, from a definition file (".def"). In this
// least form it is a placed frame that can be switched on and off; its
// definition file is not read yet and nothing is drawn.
#include "platform/result.h"
#include "scene_graph/frame.h"

struct blinker : frame {
  blinker();
  // Reads the definition file with the model scale; false while definition
  // files are not read (the blinker keeps its path as its name).
  bool load(const char* path, float scale_x, float scale_y, float scale_z);
  // The colour (ARGB) of the definition's first coloured sector; 0 while
  // definition files are not read.
  static uint32_t definition_color(const char* path);
  // The definition puts the light on the sea surface.
  bool floats_on_sea = false;
};

// A new owned blinker attached to `parent` (when given); E_FAIL when
// allocation fails (*out null).
hresult create_blinker(frame* parent, blinker** out);
