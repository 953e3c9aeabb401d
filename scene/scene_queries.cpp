// Queries of the world object about the ground, the sea and visibility, and
// the floating-origin shift. The ground comes from the terrain's grid (the
// default ground height off it); until the sea is set up it lies flat at the
// water level.
#include "app/globals.h"
#include "scene/scene_services.h"

float* scene_proxie::ground_altitude(float x, float z, float* out) {
  *out = g_scene.terrain.ground_altitude(x, z);
  return out;
}

void scene_proxie::sea_surface_height(float x, float z, float* out) {
  if (const sea* s = g_sea.load(std::memory_order_acquire)) {
    s->surface_height(x, z, out);
    return;
  }
  *out = water_level - origin_offset.y;
}

// The fine object height grids of the scene; a reference height of
// no_reference_height or more leaves no deck out.
bool scene_proxie::detail_height_at(float x, float z, float* height, float reference_height) {
  const bool has_reference = reference_height < 0.5f * no_reference_height;
  return g_scene.detail_height_at(x, z, height, has_reference ? &reference_height : nullptr);
}

void scene_proxie::shift_origin(float dx, float dy, float dz) {
  origin_offset.x += dx;
  origin_offset.y += dy;
  origin_offset.z += dz;
  // What moves world-space points (wakes) and what holds the velocity
  // estimates back read the shift here, whoever asked for it.
  origin_shift = {dx, dy, dz};
  no_origin_shift = 0;
  g_scene.move_world(-dx, -dy, -dz);
}

void scene_proxie::draw_box_3d(vec3 box_min, vec3 box_max, float drop_height, uint32_t colour) {
  g_overlay.draw_box_3d(box_min, box_max, drop_height, colour);
}
