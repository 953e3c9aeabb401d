// The per-frame step of the land in its least form: there are no patches to
// level or passes to run yet, but the frame's water flags are computed and
// the sea is stepped. Without an elevation grid water is always in view.
#include "app/globals.h"
#include "terrain/terrain.h"

void terrain::update() {
  scene_proxie& w = g_world;
  const float height_above_sea = w.camera_altitude - w.water_level;
  // The sea's detailed range: the tiled patches around the camera.
  const float sea_range = static_cast<float>(tile_radius) * wave_patch;
  w.camera_low = sea_range > height_above_sea ? 1 : 0;
  w.water_in_view = 1;
  w.waves_on = use_waves && w.water_in_view && w.camera_low ? 1 : 0;
  w.reflection_maps_on = w.water_in_view && (use_refmap || use_refrac) && w.camera_low ? 1 : 0;
  w.caustics_on = g_app.use_caustics && (w.reflection_maps_on || !w.camera_above_water) ? 1 : 0;
  sea::update();
}
