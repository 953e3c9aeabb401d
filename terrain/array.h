#pragma once
// An object array: one look (an .x model or a texture) shown many times,
// scattered round the frame or laid out in a row. In this least form it
// keeps the fields its creators set and the element positions they lay out;
// it loads no look and draws nothing yet.
#include <cstdint>
#include <vector>

#include "platform/math/math.h"
#include "platform/result.h"
#include "scene_graph/frame.h"

struct array : frame {
  int32_t element_count = 0;
  float element_width = 1.0f;   // m
  float element_height = 1.0f;  // m
  float scatter_radius = 0;     // m
  // The elements lean with the wind, or with the current under water.
  bool sway = true;
  bool glows_at_night = false;
  bool keeps_out_of_water = true;
  bool row_layout = false;
  bool strobe = false;
  bool vasi = false;
  // Heading (rad), spacing and length (m) of a row.
  float row_heading = 0;
  float row_spacing = 0;
  float row_length = 0;
  // ARGB, 0-255 each.
  uint32_t colour = 0xFFFFFFFFu;
  // Relative to the array's frame, m.
  std::vector<vec3> element_positions;

  array();
  // False while looks are not loaded: the array keeps the look's path as
  // its name.
  bool load(const char* look);
  void set_color(int32_t r, int32_t g, int32_t b, int32_t a);
  // Room for n element positions; false when it cannot be had.
  bool reserve_elements(int32_t n);
  // Moves the frame to its elements' centroid, keeping where they stand.
  void center_on_elements();
};

// A new owned array attached to `parent` (when given); E_FAIL when
// allocation fails (*out null).
hresult create_array(frame* parent, array** out);
