#pragma once
// Which tiles of the tiled sea can reach the view. A tile is left out of
// the instanced draws only when every corner of its box (the tile patch's
// vertex bounds at the tile's place) lies beyond one side of the view
// volume, so what is drawn shows the same pixels as every tile drawn.
#include <cstdint>

#include "platform/math/math_types.h"

class gfx_vertex_buffer;

// The bounds of the first `count` sea vertices of `buffer` (tile space);
// false when the buffer cannot be read.
bool sea_patch_bounds(gfx_vertex_buffer* buffer, uint32_t count, vec3* lo, vec3* hi);

// The bounds of each block of the tile patch (sea_grid_vertices vertices
// of `buffer`, block bx x sea_tile_blocks + bz as the sea's block index
// ranges number them, its edge vertices included) and of the whole patch;
// false when the buffer cannot be read or holds a vertex that is not a
// number.
bool sea_block_bounds(gfx_vertex_buffer* buffer, vec3* block_lo, vec3* block_hi, vec3* lo, vec3* hi);

// False when the box lo..hi, seen through `world_view_projection`
// (row vectors, Direct3D clip space), lies wholly outside one of the left,
// right, top, bottom or near sides of the view volume, with a margin of
// 1 % of w for the half-pixel shift and rounding. The far side is not
// tested.
bool sea_box_may_show(const mat4& world_view_projection, vec3 lo, vec3 hi);

// What the tiled sea asks of the land drawn before it in the same view:
// whether that land hides every point of a box (world metres about the
// floating origin) from the camera, so that the sea inside the box adds no
// pixel.
class sea_cover {
 public:
  virtual ~sea_cover() = default;
  virtual bool hides(vec3 lo, vec3 hi) const = 0;
};

// Drawing every tile whatever the view: the path the test compares with.
extern bool g_sea_tiles_unculled;
// Drawing the outer ring whole, its blocks outside the view too: the path
// the ring test compares with.
extern bool g_sea_ring_whole;
// Drawing the tiles and blocks the land hides too: the path the land test
// compares with.
extern bool g_sea_land_unculled;
// Drawing each tile in view whole, its blocks outside the view too: the
// path the block test compares with.
extern bool g_sea_blocks_whole;
// Drawing every block of a tile at the tile's level, with the tile's
// border: the path the block-level test compares with.
extern bool g_sea_blocks_at_tile_level;
// Drawing the sea from 44-byte copies of its vertices (position, normal,
// white, two texture coordinates, the foam in the second), as it was drawn
// before: the path the display test compares with, together with the water
// program that reads that layout.
extern bool g_sea_wide_vertices;
