#pragma once
// The pictures of the engine and smoke effects under graphics\:
// - thrust.dds: the glow streaming along a flame's cone, streaks along v
//   that tile both ways (the flame scrolls v over it);
// - trail.dds: the vapour ribbon, white, opaque in the middle across u
//   and soft to both edges, patchy along v, where it tiles;
// - smoke.dds: one soft, round, near-white puff whose alpha falls to
//   nothing before the square's edge (a DDS file carries its own alpha;
//   the loader turns grey into alpha only for other files).
#include <string>

#include "platform/image/image.h"

image make_thrust_picture();
image make_trail_picture();
image make_smoke_puff();
// Writes the three under `run`\graphics; false (with a message on stderr)
// when one cannot be written.
bool write_effect_textures(const std::string& run);
