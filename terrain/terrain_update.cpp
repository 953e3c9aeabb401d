// The per-frame step of the land: the grid's scale with the camera's
// altitude, re-centring under the camera a whole patch at a time, a level
// of detail for every patch by its distance, the refill and edge fitting,
// the frame drawing flags and the off-screen passes they call for; and the
// plainest drawing of the grids with the land volumes.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "terrain/terrain.h"

namespace {

// Land steps coarsen by powers of two up to 2^8 distance units away.
constexpr int32_t coarsest_distance_level = 8;
// The largest grid scale (a far higher camera sees the globe instead).
constexpr int32_t largest_grid_scale = 1 << 20;
// The water maps are redrawn every three smoothed frames, within these
// bounds, ms, while objects are drawn into them.
constexpr float least_refresh_ms = 30.0f;
constexpr float most_refresh_ms = 300.0f;
// A re-centre needs a move of more than this, m.
constexpr float recentre_slack = 1.0f;

}  // namespace

void terrain::update() {
  scene_proxie& w = g_world;
  grid_extent = static_cast<float>(patches_per_side) * static_cast<float>(cells_per_patch) * cell_size;

  // The grid coarsens by powers of two as the camera climbs: one step for
  // every 1/32 of the grid's width of altitude.
  const float c = grid_extent > 0.0f ? 32.0f * w.camera_altitude / grid_extent : 1.0f;
  int32_t scale = 1;
  if (std::isfinite(c))
    while (scale < largest_grid_scale && static_cast<float>(scale * 2) <= std::trunc(c)) scale *= 2;
  if (scale != grid_scale) {
    grid_scale = scale;
    reposition_patch_grids();
    update_patches();
  }

  const mat4& camera = *w.view_globals.world;
  vec3 delta{camera.m[3][0] - grid_offset.x, camera.m[3][1] - grid_offset.y, camera.m[3][2] - grid_offset.z};
  if (g_app.use_offset) {
    // The grid reaches further ahead than behind.
    delta.x += grid_half_extent * camera.m[2][0];
    delta.z += grid_half_extent * camera.m[2][2];
  }
  delta = {delta.x - std::fmod(delta.x, patch_span), delta.y - std::fmod(delta.y, patch_span),
           delta.z - std::fmod(delta.z, patch_span)};
  if (std::fabs(delta.x) > recentre_slack || std::fabs(delta.y) > recentre_slack ||
      std::fabs(delta.z) > recentre_slack || recentre_pending) {
    shift_grid(delta.x, delta.y, delta.z);
    update_patches();
    recentre_pending = false;
  }

  sea::update();
  plan_passes();
  report_texture_save();
}

void terrain::update_patches() {
  if (!land_patches) return;
  const int32_t n = patches_per_side;
  const int32_t cpp = cells_per_patch;
  const int32_t half = n * cpp * grid_scale / 2;
  const vec3& o = g_world.origin_offset;
  const auto cc = static_cast<int32_t>(std::trunc((o.x + grid_offset.x) / cell_size + 0.1f));
  const auto cr = static_cast<int32_t>(std::trunc((o.z + grid_offset.z) / cell_size + 0.1f));
  const int32_t c0 = cc - half, r0 = cr - half;
  const float unit = patch_span * lod_distance_factor;
  const int16_t* e = elevations.get();
  const uint8_t* m = texture_map.get();
  auto patch = [this, n](int32_t i, int32_t j) -> terrain_patch& {
    return land_patches[static_cast<size_t>(i * n + j)];
  };

  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      terrain_patch& p = patch(i, j);
      // The patch's minimum corner at its highest point.
      const vec3 corner{p.x + grid_offset.x, p.max_height - o.y, p.z + grid_offset.z};
      const float distance = std::sqrt(corner.x * corner.x + corner.y * corner.y + corner.z * corner.z);
      const float levels = unit > 0.0f ? std::trunc(distance / unit) : 0.0f;
      const int32_t k = levels < static_cast<float>(coarsest_distance_level) ? static_cast<int32_t>(levels)
                                                                           : coarsest_distance_level;
      const int32_t step = std::min(cpp, 1 << std::max(0, k));
      if (step != p.step) p.set_step(step);
      p.refill(e, m, texture_slices, cols, rows, c0 + j * cpp * grid_scale, r0 + i * cpp * grid_scale);
    }
  }

  // A missing neighbour (beyond the grid's border) counts as the coarsest.
  auto step_at = [&](int32_t i, int32_t j) {
    return i < 0 || j < 0 || i >= n || j >= n ? cpp : patch(i, j).step;
  };
  for (int32_t i = 0; i < n; ++i) {
    for (int32_t j = 0; j < n; ++j) {
      terrain_patch& p = patch(i, j);
      const int32_t twice = 2 * p.step;
      if (step_at(i, j - 1) == twice) p.stitch_edge(0);
      if (step_at(i, j + 1) == twice) p.stitch_edge(1);
      if (step_at(i + 1, j) == twice) p.stitch_edge(2);
      if (step_at(i - 1, j) == twice) p.stitch_edge(3);
    }
  }
  // The border patches meet the outer tiles, whose quads are a patch wide.
  for (int32_t k = 0; k < n; ++k) {
    if (patch(0, k).step != cpp) patch(0, k).stitch_edge(5);
    if (patch(n - 1, k).step != cpp) patch(n - 1, k).stitch_edge(4);
    if (patch(k, 0).step != cpp) patch(k, 0).stitch_edge(6);
    if (patch(k, n - 1).step != cpp) patch(k, n - 1).stitch_edge(7);
  }

  if (!outer_tiles) return;
  const int32_t t = tiles_per_side;
  const int32_t cm = (t - 1) / 2;
  const int32_t tile_cells = cpp * n * grid_scale;
  for (int32_t i = 0; i < t; ++i) {
    for (int32_t j = 0; j < t; ++j) {
      if (i == cm && j == cm) continue;
      outer_tiles[static_cast<size_t>(i * t + j)].refill(e, m, texture_slices, cols, rows, c0 + (j - cm) * tile_cells,
                                                         r0 + (i - cm) * tile_cells);
    }
  }
}

void terrain::plan_passes() {
  scene_proxie& w = g_world;
  height_above_sea = w.camera_altitude - w.water_level;
  // At least a metre, so that a sea without a detailed range (no tiles)
  // leaves the ratio finite.
  sea_range = std::max(1.0f, static_cast<float>(tile_radius) * wave_patch);
  sea_height_ratio = height_above_sea / sea_range;

  w.camera_low = sea_range > height_above_sea ? 1 : 0;
  w.below_dense_altitude = w.camera_below_dense_altitude() ? 1 : 0;
  w.shadows_near = w.shadow_alt > w.camera_height ? 1 : 0;
  w.water_in_view = water_in_view(0.5f * sea_range) ? 1 : 0;
  w.waves_on = use_waves && w.water_in_view && w.camera_low ? 1 : 0;
  w.reflection_maps_on = w.water_in_view && (use_refmap || use_refrac) && w.camera_low ? 1 : 0;
  w.caustics_on = g_app.use_caustics && (w.reflection_maps_on || !w.camera_above_water) ? 1 : 0;
  w.shadows_on = g_app.use_shadow && g_app.can_shadows && w.camera_above_water && g_app.use_dense && !w.night ? 1 : 0;
  // The targets of the passes these flags switch on are made here, before
  // the passes below draw into them: made only by the frame's draw, a pass
  // just switched on would be left out of its first frame, and that frame
  // would sample targets nothing was drawn into (a black sea in the first
  // frame of a cruise).
  w.create_render_targets();

  if (use_objects_in_ref) {
    if (w.now_ms < next_refresh_ms) {
      if (w.shadows_on) w.update_shadow_cascades(false);
      return;
    }
    next_refresh_ms = w.now_ms + static_cast<int32_t>(std::clamp(3.0f * w.frame_ms, least_refresh_ms, most_refresh_ms));
  }

  if (use_refmap && w.reflection_maps_on) w.render_reflection_map();
  if (use_refrac && w.reflection_maps_on) w.render_refraction_map();
  if (w.below_dense_altitude) w.prepare_height_map();
  if (w.shadows_on) w.update_shadow_cascades(true);
  if (g_app.night_vision || w.view_texture_requested) w.render_view_texture();
  if (w.waves_on) w.render_shore_map();
  if (w.caustics_on) w.update_shadow_map();
}

void terrain::render_textured(bool all) {
  gfx_device* d = g_app.device;
  if (!d) return;
  d->set_material(&material);
  d->set_render_state(RS_ALPHABLENDENABLE, 0);
  // The slices of the volume must not wrap into each other.
  d->set_sampler_state(0, SAMP_ADDRESSW, TADDRESS_CLAMP);
  d->set_sampler_state(1, SAMP_ADDRESSW, TADDRESS_CLAMP);
  auto land_volume = [this](const terrain_patch& p) {
    return textures[static_cast<size_t>(std::clamp(p.texture_level, 0, 4))];
  };
  const int32_t n = patches_per_side;
  if (all) {
    if (outer_tiles) {
      const int32_t t = tiles_per_side, cm = (t - 1) / 2;
      for (int32_t i = 0; i < t; ++i)
        for (int32_t j = 0; j < t; ++j) {
          if (i == cm && j == cm) continue;
          terrain_patch& p = outer_tiles[static_cast<size_t>(i * t + j)];
          d->set_texture(0, land_volume(p));
          p.draw_land();
        }
    }
    d->set_texture(1, textures[5]);
    if (land_patches)
      for (int32_t k = 0; k < n * n; ++k) {
        terrain_patch& p = land_patches[static_cast<size_t>(k)];
        d->set_texture(0, land_volume(p));
        p.draw_land();
      }
    d->set_texture(1, nullptr);
  } else if (land_patches) {
    for (int32_t k = 0; k < n * n; ++k) {
      terrain_patch& p = land_patches[static_cast<size_t>(k)];
      if (p.step >= 2) continue;
      d->set_texture(0, land_volume(p));
      p.draw_land();
    }
  }
  d->set_render_state(RS_ALPHABLENDENABLE, 1);
  d->set_sampler_state(0, SAMP_ADDRESSW, TADDRESS_WRAP);
  d->set_sampler_state(1, SAMP_ADDRESSW, TADDRESS_WRAP);
}
