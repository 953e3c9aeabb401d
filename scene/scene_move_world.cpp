// The scene side of a floating-origin shift: every world part moves by the
// offset so that absolute positions stay unchanged.
#include "app/globals.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

void scene::move_world(float dx, float dy, float dz) {
  // The scene's own camera moves with the world unless it rides on a
  // vehicle, whose frames move with their root.
  if (!parent) move_by(dx, dy, dz);

  // The terrain's patch grid keeps its offset; the sea's grid stays on the
  // water it stood on; the sky's clouds and bubbles move with the world.
  terrain.shift_grid(dx, dy, dz);
  terrain.shift_origin(dx, dz);
  sky.shift_origin(dx, dy, dz);
  frame* const near_roots[] = {effects, objects, managed};
  frame* const tile_roots[] = {anchors, transps, roads, runways};
  for (frame* root : near_roots)
    if (root) root->move_children_by(dx, dy, dz);
  if (g_app.objects_in_range) {
    for (frame* root : tile_roots)
      if (root) root->move_children_by(dx, dy, dz);
    // Tiles left behind by the move jump ahead and load their objects.
    load_objects_in_range(false);
  }

  // The light boxes keep their place in the world.
  for (vec3& centre : g_world.shadow_centre) centre = centre + vec3{dx, dy, dz};
  for (int32_t i = 0; i < 3; ++i) place_cascade_light(i, false);

  frame* const all_roots[] = {effects, objects, managed, anchors, transps, runways, roads};
  for (frame* root : all_roots)
    if (root) root->shift_origin();

  // A vehicle's "mass_frame" is a root of its own, outside the object
  // roots: it moves here with the world (a camera riding it with it), its
  // wakes and trails shift their world-space points, and its rigid bodies
  // follow the moved frames. Left behind, the vehicle would jump a cell
  // across the globe, and a camera on board would ask for the same shift
  // again the next frame.
  const int32_t n = present_vehicle_count();
  for (int32_t i = 0; i < n; ++i) {
    vehicle* v = vehicles[static_cast<size_t>(i)];
    if (!v) continue;
    if (v->frame) {
      if (!v->frame->parent) v->frame->move_by(dx, dy, dz);
      v->frame->shift_origin();
    }
    v->sync_body_matrices();
  }
}
