#pragma once
// The world's global textures under graphics\, painted here from seeded
// noise and a little optics:
// - waves000.jpg .. waves031.jpg: the caustic light on the sea floor, 32
//   frames of one loop (20 frames a second), each tiling seamlessly;
// - bumps.jpg: a tiling normal map of small water ripples (x, y, z in red,
//   green and blue, 128 = 0), the default bump texture of water, meshes and
//   land;
// - kelvin1.png, kelvin2.png: ship-wake heights behind a hull, one byte a
//   texel, for a slow and a fast hull;
// - dense.jpg: the grey close-up detail that multiplies the land colour;
// - clutter_sea.jpg, clutter_rain.jpg: the radar's sea and rain clutter;
// - sun.dds: the sun's disc and glow with alpha;
// - refmap.dds, refnight.dds: the day and night sky as reflection cube maps;
// - world_map.jpg: an invented earth, longitude -180 .. 180 across and
//   latitude 90 .. -90 down.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/image/image.h"

constexpr int caustic_frame_count = 32;
constexpr uint32_t caustic_size = 256;
constexpr uint32_t bumps_size = 256;
constexpr uint32_t dense_size = 256;
constexpr uint32_t clutter_size = 256;
constexpr uint32_t sun_size = 128;
constexpr uint32_t sky_face_size = 128;
constexpr uint32_t world_map_width = 1024;
constexpr uint32_t world_map_height = 512;

// The wake picture as the sea reads it: 1024 rows of 1024 bytes, height =
// byte - 127. The hull's bow sits at row 512, column 50; the wake spreads
// towards higher columns, across the rows on both sides alike.
constexpr uint32_t bow_wave_size = 1024;
constexpr uint32_t bow_wave_centre_row = 512;
constexpr uint32_t bow_wave_bow_column = 50;
constexpr uint8_t bow_wave_level = 127;
// Texels per transverse wave length: the sea scales the picture at 80
// texels per quarter of that length.
constexpr float bow_wave_transverse_texels = 320.0f;

// Every picture below is A8R8G8B8 unless said otherwise, the same on every
// call (each seeds the generator itself).
image make_caustic_frame(int frame);
image make_water_bumps();
// fast_hull: the wake of a hull above a length Froude number of about 0.6,
// whose divergent waves crowd into a narrower wedge and whose transverse
// waves fade; otherwise the classic wedge of 19.5 degrees.
std::vector<uint8_t> make_bow_wave(bool fast_hull);
image make_dense_detail();
image make_sea_clutter();
image make_rain_clutter();
// Full mip chain.
image make_sun();
// A cube texture (faces +X, -X, +Y, -Y, +Z, -Z; y is up) with a full mip chain.
image make_sky_cube(bool night);
image make_world_map();

// An 8-bit grey PNG file of rows top first (one channel, so a loader that
// keeps the file's format makes a one-byte-per-texel texture of it).
std::vector<uint8_t> encode_grey_png(const uint8_t* texels, uint32_t width, uint32_t height);

// Writes them all under `run`\graphics; false (with a message on stderr)
// when one cannot be written.
bool write_global_textures(const std::string& run);
