#pragma once
// The sky's pictures under graphics\, painted from seeded noise:
// - moon.dds: a grey disc with darker seas, transparent outside;
// - thund0.dds .. thund3.dds: branching lightning bolts from the cloud (top
//   row) down to the ground (bottom row), white on transparent;
// - cloud0.dds .. cloud7.dds: soft cloud puffs, their density in alpha;
// - clouds1.dds .. clouds8.dds: tileable cloud layers of rising cover, about
//   k / 8 of the picture covered in clouds%d;
// - star.dds, drop.dds, hail.dds, snow.dds, bubble.dds: the small sprites of
//   the stars and the precipitation, white (or pale) with their shape in alpha.
// Every picture is A8R8G8B8 with a full mip chain, the same on every call.
#include <string>

#include "platform/image/image.h"

constexpr uint32_t moon_size = 128;
constexpr uint32_t bolt_width = 128;
constexpr uint32_t bolt_height = 256;
constexpr uint32_t puff_size = 128;
constexpr uint32_t cloud_layer_size = 256;
constexpr uint32_t sprite_size = 32;
constexpr int bolt_picture_count = 4;
constexpr int puff_picture_count = 8;
constexpr int layer_picture_count = 8;

image make_moon();
image make_bolt(int index);
image make_cloud_puff(int index);
// cover_step 1..8: about cover_step / 8 of the texels are cloud.
image make_cloud_layer(int cover_step);
enum class sky_sprite { star, drop, hail, snow, bubble };
image make_sky_sprite(sky_sprite kind);

// Writes them all under `run`\graphics; false (with a message on stderr) when
// one cannot be written.
bool write_sky_textures(const std::string& run);
