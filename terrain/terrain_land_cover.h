#pragma once
// The land drawn before the sea, as the tiled sea's cover: a box of sea
// lies hidden when the land patches stand higher than the box's top (and
// the water line) over the whole of it, by a margin for the depth buffer's
// rounding at the box's distance, and the eye is above the water and above
// the land under it. The land's draw puts every quad above the water line
// into the picture, so each line of sight to a point under such land meets
// the land's surface first.
#include "ocean_sky/sea_tile_view.h"

struct terrain;

class land_cover final : public sea_cover {
 public:
  // The camera, projection and land as they stand.
  explicit land_cover(const terrain& land);
  bool hides(vec3 lo, vec3 hi) const override;
  // False where the cover hides nothing: the eye under the water or the
  // land, or a projection that is not a perspective one.
  bool on() const { return on_; }

 private:
  const terrain& land_;
  vec3 eye_{};
  float water_ = 0;
  float near_plane_ = 0;
  bool on_ = false;
};
