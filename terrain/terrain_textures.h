#pragma once
// The slices of the land's volume textures: normals derived from a rule
// texture's brightness.
#include <cstdint>

// Fills dst (width x height A8R8G8B8 texels, rows top first) with the normals
// of the heights red + green + blue of src, scaled by `scale`: blue up, green
// along x, red along y, each 128 for level ground; the texture wraps at its
// edges.
void make_normal_slice(const uint32_t* src, uint32_t* dst, uint32_t width, uint32_t height, int32_t src_pitch,
                       int32_t dst_pitch, float scale);

// Test-only: the volumes keep all 16 slices, as deep as the rules can go,
// for tests that compare the pictures of both depths.
extern bool g_terrain_volumes_every_slice;
