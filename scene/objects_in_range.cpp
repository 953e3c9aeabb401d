// Scenery objects near the camera. The scenery's object table may list far
// more objects than can be held at once; they hang under a square grid of
// tiles that moves with the camera. Each tile is four frames, one in each of
// the roots "anchors", "transps", "roads" and "runways"; a tile that falls
// more than half the grid behind the camera jumps to the far side, drops its
// objects and loads those of its new place.
//
// Positions: tile frames sit at world positions (floating-origin relative);
// the object table holds absolute metres east and north (world + offset).
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "scene/scene_services.h"
#include "scene_graph/frame.h"
#include "vehicle/ejector.h"
#include "vehicle/vehicle.h"

namespace {

// The grid's side is bounded so that a settings file cannot ask for
// millions of tile frames: 100 x 100 tiles of four frames at most.
constexpr int32_t max_tiles_per_side = 100;
constexpr int32_t message_interval_ms = 1000;
// Roots are never culled by distance.
constexpr float root_radius = 1000000.0f;

constexpr const char* tile_names[4] = {"anchor", "transp", "road", "runway"};

// Moves a tile's coordinate by whole spans until it lies within `half` of
// the camera's; true when it moved. Computed rather than stepped, so that a
// camera far away costs no more than one near.
bool wrap_coordinate(float* value, float camera, float half, float span) {
  bool moved = false;
  for (int pass = 0; pass < 2; ++pass) {
    if (*value < camera - half) {
      *value += span * std::max(1.0f, std::ceil((camera - half - *value) / span));
      moved = true;
    } else if (*value > camera + half) {
      *value -= span * std::max(1.0f, std::ceil((*value - camera - half) / span));
      moved = true;
    }
  }
  return moved;
}

}  // namespace

void scene::create_object_arrays(bool with_managed) {
  struct named_root {
    frame** slot;
    const char* name;
  };
  const named_root roots[] = {{&objects, "objects"}, {&effects, "effects"}, {&anchors, "anchors"},
                              {&transps, "transps"}, {&roads, "roads"},     {&runways, "runways"},
                              {&managed, "managed"}};
  for (const named_root& r : roots) {
    if (*r.slot || (r.slot == &managed && !with_managed)) continue;
    if (!create_frame(nullptr, r.slot, r.name)) continue;
    (*r.slot)->radius = root_radius;
    (*r.slot)->max_view_distance = root_radius;
    (*r.slot)->never_cull = true;
  }
  // An ejected pilot belongs to its vehicle and outlives the roots: the
  // effects root of the next scenery carries its descent on.
  if (effects)
    for (vehicle* v : vehicles)
      if (v && v->ejector && !v->ejector->parent) effects->add_child(v->ejector);
}

void scene::load_objects_in_range(bool clear) {
  g_scene_services.clear_design_lists();
  frame* const roots[4] = {anchors, transps, roads, runways};
  for (frame* r : roots)
    if (!r) return;
  const int32_t n = std::clamp(num_anchors, 0, max_tiles_per_side);
  const float t = size_anchor;
  if (n == 0 || !(t > 0.0f) || !std::isfinite(t)) return;
  const float half = 0.5f * static_cast<float>(n) * t;
  const float span = static_cast<float>(n) * t;
  const vec3 origin = g_world.origin_offset;

  if (clear) {
    for (frame* r : roots) r->release();
    if (object_frames) std::fill_n(object_frames.get(), object_table_size, nullptr);
    for (int32_t i = 0; i < n; ++i)
      for (int32_t j = 0; j < n; ++j)
        for (int r = 0; r < 4; ++r) {
          frame* tile = nullptr;
          if (!create_frame(roots[r], &tile, tile_names[r])) continue;
          tile->radius = t;
          tile->not_selectable = true;
          tile->set_position(static_cast<float>(j) * t - half, -origin.y, static_cast<float>(i) * t - half);
        }
  }

  std::vector<uint8_t> reload(static_cast<size_t>(n) * static_cast<size_t>(n), clear ? 1 : 0);
  const float cx = world.m[3][0], cz = world.m[3][2];
  const bool screen_was_up = g_overlay.loading_screen_active || g_overlay.gdi_splash_open;
  uint32_t last_message = get_tick_count();
  const int32_t entries = std::clamp(object_count, 0, object_capacity);
  const int32_t kinds = std::clamp(mesh_count, 0, mesh_table_capacity);

  for (int32_t k = 0; k < n * n; ++k) {
    frame* tile[4] = {};
    bool complete = true;
    for (int r = 0; r < 4; ++r) {
      if (k < roots[r]->child_count) tile[r] = roots[r]->children[k];
      complete = complete && tile[r];
    }
    if (!complete) continue;

    float x = tile[0]->local_x(), z = tile[0]->local_z();
    const bool moved_x = wrap_coordinate(&x, cx, half, span);
    const bool moved_z = wrap_coordinate(&z, cz, half, span);
    if (moved_x || moved_z) {
      reload[static_cast<size_t>(k)] = 1;
      const float dx = x - tile[0]->local_x(), dz = z - tile[0]->local_z();
      for (frame* f : tile) f->set_position(f->local_x() + dx, f->local_y(), f->local_z() + dz);
    }
    if (!reload[static_cast<size_t>(k)]) continue;

    if (!clear && object_frames) {
      for (int32_t m = 0; m < entries; ++m) {
        frame*& shown = object_frames[static_cast<size_t>(m)];
        if (shown && std::find(std::begin(tile), std::end(tile), shown->parent) != std::end(tile)) shown = nullptr;
      }
    }
    for (frame* f : tile) {
      f->release();
      f->update_world();
      f->radius = t;
    }
    const float centre_x = tile[0]->world_x() + origin.x;
    const float centre_z = tile[0]->world_z() + origin.z;
    if (!object_records || !object_mesh_index) continue;
    for (int32_t m = 0; m < entries; ++m) {
      const object_record& o = object_records[static_cast<size_t>(m)];
      // On the border belongs to no tile.
      if (!(o.x > centre_x - 0.5f * t && o.x < centre_x + 0.5f * t && o.z > centre_z - 0.5f * t &&
            o.z < centre_z + 0.5f * t))
        continue;
      const int32_t kind = object_mesh_index[static_cast<size_t>(m)];
      if (kind < 0 || kind >= kinds) continue;
      if (get_tick_count() - last_message > static_cast<uint32_t>(message_interval_ms)) {
        last_message = get_tick_count();
        if (!g_overlay.loading_screen_active && !g_overlay.gdi_splash_open) g_overlay.show_splash();
        g_world.print_status("Loading %s", fs_native_path(mesh_names[static_cast<size_t>(kind)].data()).c_str());
      }
      g_scene_services.create_scenery_object(tile[0], tile[1], tile[2], tile[3], kind, o.x - centre_x,
                                             o.z - centre_z, m);
    }
  }
  if (!screen_was_up && (g_overlay.loading_screen_active || g_overlay.gdi_splash_open)) g_overlay.close_splash();
}
