#pragma once
// What the chart's layers, overlays and information panel share: the
// record's scratch line list, the map rect's corners and marker, and where
// the camera stands on the chart.
#include <cstdint>

#include "navigation/line_list.h"
#include "navigation/naval_map.h"

class chart_lines : public line_list<chart_vertex> {
 public:
  explicit chart_lines(naval_map& c) : line_list(c.scratch_vertices.data(), chart_scratch_capacity) {}
};

// The map rect's corners and its marker offset (the chart cursor), window
// units.
struct chart_map_area {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float marker_x = 0, marker_y = 0;
};
// False before the page is built.
bool chart_area(const naval_map& c, chart_map_area* out);

// The camera's world position in degrees.
void chart_camera_geo(float* lon, float* lat);

// Cosine of a latitude in degrees.
float cos_degrees(float degrees);

// A light of the scene as the marine charts mark it at (x, y), `size` times
// the flat chart's symbol, in its colour with a black outline: a beam (kind
// 2) as a disc, a light decal (1) as a narrow wedge hanging below the
// point, a blinking light (0) or one of a definition (3) as a small tower;
// other kinds nothing.
void draw_chart_light(float x, float y, float size, int32_t kind, uint32_t colour);

// Layer 7: the scale bar and the wind rose; layer 10: the camera, the
// object ranges, the distance tool and the cursor read-out.
void draw_chart_scale_and_rose(naval_map& c);
void draw_chart_camera_and_tools(naval_map& c);
