// The fleet's rope: "graphics\rope.dds", the texture the dock lines, tow
// lines and cables are drawn with when a vehicle folder brings none of its
// own. Three strands twisted round the rope, hemp coloured, wider than tall
// so that the drawing repeats it along the line.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/fs/fs.h"
#include "platform/image/image.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/sample_fleet.h"

namespace {

constexpr uint32_t rope_length = 64, rope_width = 16;  // texels along and across
constexpr float strands = 3;  // strand crossings over one repeat
constexpr float two_pi = 6.2831853f;

image make_rope() {
  image img;
  if (image_create(img, image_resource_type::texture, FMT_A8R8G8B8, rope_length, rope_width, 1, 0) != S_OK)
    return img;
  for (uint32_t y = 0; y < rope_width; ++y) {
    uint8_t* row = img.data(0, 0) + y * img.levels[0].row_pitch;
    // Across the rope: darker toward both edges, as a round surface lit
    // from the front.
    const float across = (static_cast<float>(y) + 0.5f) / rope_width;
    const float round = 0.55f + 0.45f * std::sin(3.14159265f * across);
    for (uint32_t x = 0; x < rope_length; ++x) {
      // A strand's lay runs diagonally; the grooves between strands dark.
      const float phase = strands * (static_cast<float>(x) / rope_length + 0.5f * across);
      const float strand = 0.5f + 0.5f * std::cos(two_pi * phase);
      const float shade = round * (0.6f + 0.4f * std::sqrt(strand));
      auto channel = [&](float base) {
        return static_cast<uint32_t>(std::lround(std::clamp(base * shade, 0.0f, 255.0f)));
      };
      const uint32_t texel = 0xFF000000u | channel(205) << 16 | channel(180) << 8 | channel(125);
      std::memcpy(row + 4 * x, &texel, 4);
    }
  }
  image_generate_mips(img, D3DX_DEFAULT);
  return img;
}

}  // namespace

bool write_rope_texture(const std::string& run) {
  return fs_create_directories(run + "/graphics") &&
         write_picture(run + "/graphics/rope.dds", make_rope(), image_file_format::dds);
}
