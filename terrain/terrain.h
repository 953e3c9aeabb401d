#pragma once
// The land of the current scenery: its elevation grid and the settings of its
// passes and arrays. The sea is its base part.
#include <cstdint>

#include "ocean_sky/sea.h"

struct terrain : sea {
  // Grid columns (west to east, along x) and rows (south to north, along z);
  // both 0 while no scenery is loaded.
  int32_t cols = 0;
  int32_t rows = 0;

  // Settings [use_refmap], [use_refrac], [use_waves] and [use_objects_in_ref]
  // (the water passes and their refresh on a timer).
  uint8_t use_refmap = 1;
  uint8_t use_refrac = 1;
  uint8_t use_waves = 1;
  uint8_t use_objects_in_ref = 1;
  // Setting [array_is_dry]: scattered arrays stand on land only.
  uint8_t array_is_dry = 0;
  // Setting [max_array_num]: upper bound of the elements of an array rule.
  int32_t max_array_elements = 5000;
  // Setting [min_array_size]: lower bound of the element spacing, metres.
  float min_array_size = 100.0f;

  // Geographic bounds of the grid, degrees, and its cell size, m.
  float west = 0, south = 0, east = 0, north = 0;
  float cell_size = 30.0f;

  // Degrees east and north <-> grid metres from the south-west corner
  // (without the floating-origin offset) and world metres (with it). Off a
  // grid a degree is 111120 m either way; on one, rows are stretched by
  // 1 / cos(latitude) about the middle column.
  void grid_to_geo(float* lon, float* lat, float x, float z) const;
  void geo_to_grid(float lon, float lat, float* x, float* z) const;
  void world_to_geo(float* lon, float* lat, float x, float z) const;
  void geo_to_world(float lon, float lat, float* x, float* z) const;
  // The per-frame step of the land: levels of detail, frame drawing flags
  // and the off-screen passes.
  void update();

  // Forgets the scenery's ground: no grid afterwards, no current scenery.
  void unload();
  // Releases the device objects of the land.
  void release();
  // Patch grids, terrain shaders and the sea's device objects; the levels of
  // detail of the patches.
  void init_device_objects();
  void update_patches();
  // The frame's draws: the land with the terrain effect, or fixed function
  // (with the outer tiles or without); the water surface; the sea floor.
  void render_shaded();
  void render_textured_all(bool include_outer);
  void render_water();
  void render_bottom();
};
