// The flat water where the sea mesh is off: the patches' shore lists raised
// to the sea level, drawn inside the water effect's passes.
#include "app/globals.h"
#include "terrain/terrain_walk.h"

void terrain::render_water_tiles() {
  gfx_effect* effect = g_world.water_effect;
  if (!effect || !g_app.device) return;
  // Seen from below, only the water near the camera matters.
  const patch_walk which = g_world.camera_above_water ? patch_walk::tiles_and_land : patch_walk::full_resolution_only;
  walk_patches(*this, which, [effect](terrain_patch& p) { p.draw_water(effect); });
}
