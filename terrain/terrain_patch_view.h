#pragma once
// Which land patches can reach the view of the device's current view and
// projection. A patch is left out of a draw only when its whole box (its
// span on the ground, from far below the lowest ground to its highest
// vertex) lies beyond one side of the view volume, so what is drawn shows
// the same pixels as every patch drawn.
#include "platform/math/math_types.h"

struct terrain;
struct terrain_patch;

// The ground a patch's vertices span, a quad wider on each side for
// rounding: x0..x0 + side and z0..z0 + side, m about the floating origin.
struct patch_ground {
  float x0 = 0, z0 = 0, side = 0;
};
patch_ground ground_of(const terrain& land, const terrain_patch& p);

class terrain_patch_view {
 public:
  // The device's view and projection as they stand; a view that cannot be
  // read lets every patch through.
  static terrain_patch_view of_device();
  bool may_show(const terrain& land, const terrain_patch& p) const;

 private:
  mat4 view_projection_;
  bool on_ = false;
};

// Drawing every patch whatever the view (the floor, the shores, and the land
// in the camera's view or in a shadow box): the path the tests compare with.
extern bool g_land_patches_unculled;
// Drawing into the shore map the patches wholly below its foam band too:
// the path the shore map's test compares with.
extern bool g_shore_deep_patches_drawn;
// Drawing into the refraction map the floor patches lying wholly beyond the
// water's fog too: the path the refraction map's test compares with.
extern bool g_floor_fogged_patches_drawn;
