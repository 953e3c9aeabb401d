#pragma once
// The pictures of the engine and smoke effects under graphics\:
// - thrust.dds: the glow streaming along a flame's cone, streaks along v
//   that tile both ways (the flame scrolls v over it);
// - trail.dds: the vapour ribbon, white, opaque in the middle across u
//   and soft to both edges, patchy along v, where it tiles;
// - smoke.dds: one soft, round, near-white puff whose alpha falls to
//   nothing before the square's edge (a DDS file carries its own alpha;
//   the loader turns grey into alpha only for other files);
// - flame.dds: a gun's tracer, its round glow end on in the middle of the
//   top half and its streak from tail (u 0) to head (u 1) in the bottom;
// - splash.dds and blast.dds: 4 x 4 cells, the 16 frames of a water
//   splash (white) and of a fireball turning to smoke, row by row;
// - bsplash.dds: a cloud of bow spray; ssplash.dds: one splash drop.
// Every one carries its own alpha.
#include <string>

#include "platform/image/image.h"

image make_thrust_picture();
image make_trail_picture();
image make_smoke_puff();
image make_tracer_picture();
image make_splash_atlas();
image make_blast_atlas();
image make_bow_spray_picture();
image make_splash_drop_picture();
// Writes them under `run`\graphics; false (with a message on stderr)
// when one cannot be written.
bool write_effect_textures(const std::string& run);
