// The scene side of a floating-origin shift: every world part moves by the
// offset so that absolute positions stay unchanged.
#include "app/globals.h"
#include "scene_graph/frame.h"

void scene::move_world(float dx, float dy, float dz) {
  // The scene's own camera moves with the world unless it rides on a
  // vehicle, whose frames move with their root.
  if (!parent) move_by(dx, dy, dz);
  sky.shift_origin(dx, dy, dz);

  // Terrain grid, sea origin, sky and vehicles' bodies move here as those
  // parts come to exist.
  frame* const near_roots[] = {effects, objects, managed};
  frame* const tile_roots[] = {anchors, transps, roads, runways};
  for (frame* root : near_roots)
    if (root) root->move_children_by(dx, dy, dz);
  if (g_app.objects_in_range)
    for (frame* root : tile_roots)
      if (root) root->move_children_by(dx, dy, dz);

  frame* const all_roots[] = {effects, objects, managed, anchors, transps, runways, roads};
  for (frame* root : all_roots)
    if (root) root->shift_origin();
}
