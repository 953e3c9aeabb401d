/*
 * Tests a patch's box against the view volume, so that a draw can leave out patches beyond it.
 * of_device multiplies the device's view and projection once and keeps the product; may_show then
 * builds each patch's box about the floating origin and tests it with that product. The product
 * does not follow later transform changes, so a view must be taken after the transforms are set.
 */
#include "terrain/terrain_patch_view.h"

#include <algorithm>

#include "app/globals.h"
#include "ocean_sky/sea_tile_view.h"
#include "platform/gfx/gfx.h"
#include "terrain/terrain.h"

bool g_land_patches_unculled = false;
bool g_shore_deep_patches_drawn = false;
bool g_floor_fogged_patches_drawn = false;

terrain_patch_view terrain_patch_view::of_device() {
  terrain_patch_view v;
  gfx_device* d = g_app.device;
  if (g_land_patches_unculled || !d) return v;
  mat4 view, projection;
  if (d->get_transform(TS_VIEW, &view) != S_OK || d->get_transform(TS_PROJECTION, &projection) != S_OK) return v;
  v.view_projection_ = mat4_multiply(view, projection);
  v.on_ = true;
  return v;
}

patch_ground ground_of(const terrain& land, const terrain_patch& p) {
  // With 32 quads of 30 m the box starts 30 m before the corner and is 1020 m wide for 960 m of
  // ground.
  return {land.grid_offset.x + p.x - p.quad_size, land.grid_offset.z + p.z - p.quad_size,
          static_cast<float>(p.quads + 2) * p.quad_size};
}

bool terrain_patch_view::may_show(const terrain& land, const terrain_patch& p) const {
  if (!on_) return true;
  const patch_ground g = ground_of(land, p);
  const float outside = g_world.default_ground_height;
  // Vertices outside the grid's data stand at the outside height; the
  // earth's curvature lowers a vertex by less than the earth's radius.
  const float top = std::max(p.max_height, outside) - g_world.origin_offset.y;
  const float bottom = std::min(land.min_elevation, outside) - static_cast<float>(earth_radius) - g_world.origin_offset.y;
  return sea_box_may_show(view_projection_, {g.x0, bottom, g.z0}, {g.x0 + g.side, top, g.z0 + g.side});
}
