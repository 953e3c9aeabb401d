#pragma once
// The part of a puff picture that can show. The cloud pictures are soft
// round puffs in a square: their corners carry alpha 0, which the alpha test
// throws away after the software renderer has paid for every pixel of them.
// An outline is a convex polygon (at most eight corners, in texture
// coordinates) outside of which every sample of the picture has alpha 0, so
// a puff drawn as that polygon in place of its whole square gives the same
// pixels. Texture filtering reaches a texel beyond a sampled texel and a
// smaller mip level spreads the alpha wider, so each outline covers every
// level up to the one the puff's size on the screen can select.
#include <array>
#include <cstdint>
#include <vector>

class gfx_texture;

constexpr int puff_outline_corner_limit = 8;
// Mip levels an outline set tells apart; smaller ones share the last.
constexpr int puff_outline_level_limit = 16;

struct puff_outline {
  int corner_count = 0;  // 0: nothing of the picture shows
  std::array<float, puff_outline_corner_limit> u{}, v{};
};

// One mip level's alpha, row by row (row 0 at v = 0).
struct puff_alpha_level {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> alpha;
};

// outline[L] holds whatever levels 0..L can show when sampled with linear
// filtering and wrapping addresses; `level_count` outlines are filled.
struct puff_outline_set {
  int level_count = 0;
  uint32_t width = 0, height = 0;  // of level 0, texels
  std::array<puff_outline, puff_outline_level_limit> outline{};
};

// The outlines of a picture's levels (level 0 first, each half the last).
puff_outline_set puff_outlines_of(const std::vector<puff_alpha_level>& levels);
// The same from an A8R8G8B8 texture's levels; false (and no outlines) when
// the texture cannot be read or has another format.
bool puff_outlines_of_texture(gfx_texture* texture, puff_outline_set* out);

// Test-only: puffs drawn as whole squares, the path the outlines replace.
extern bool g_cloud_puffs_untrimmed;
