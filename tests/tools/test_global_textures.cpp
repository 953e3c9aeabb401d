// The generated global textures: the tiled ones wrap without a seam, the
// caustic loop closes, the wake picture sits where the sea reads it, the
// sky cube is the right way up and the files read back in the formats the
// program loads them as.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/image/image.h"
#include "tools/datagen/global_textures.h"
#include "tools/datagen/texture_canvas.h"

namespace {

int texel_channel(uint32_t argb, int shift) { return static_cast<int>((argb >> shift) & 0xFF); }
int brightness(uint32_t argb) { return texel_channel(argb, 16) + texel_channel(argb, 8) + texel_channel(argb, 0); }

// Mean brightness step from each column to the next (or each row to the
// next), the last one across the wrap back to the first.
std::vector<double> line_steps(const image& img, bool across_columns) {
  const uint32_t w = img.width, h = img.height;
  const uint32_t lines = across_columns ? w : h, length = across_columns ? h : w;
  std::vector<double> steps(lines, 0.0);
  for (uint32_t i = 0; i < lines; ++i) {
    for (uint32_t j = 0; j < length; ++j) {
      const uint32_t a = across_columns ? texel_at(img, i, j) : texel_at(img, j, i);
      const uint32_t b = across_columns ? texel_at(img, (i + 1) % w, j) : texel_at(img, j, (i + 1) % h);
      steps[i] += std::abs(brightness(a) - brightness(b));
    }
    steps[i] /= length;
  }
  return steps;
}

struct tiled_case {
  const char* name;
  std::function<image()> make;
  bool wraps_rows;  // also wraps top to bottom
};

TEST(GlobalTextures, TiledPicturesWrapWithoutASeam) {
  const tiled_case cases[] = {
      {"caustic frame 0", [] { return make_caustic_frame(0); }, true},
      {"caustic frame 19", [] { return make_caustic_frame(19); }, true},
      {"bumps", make_water_bumps, true},
      {"dense", make_dense_detail, true},
      {"rain clutter", make_rain_clutter, true},
      {"world map (date line)", make_world_map, false},
  };
  for (const tiled_case& c : cases) {
    SCOPED_TRACE(c.name);
    const image img = c.make();
    ASSERT_FALSE(img.empty());
    for (bool across_columns : {true, false}) {
      if (!across_columns && !c.wraps_rows) continue;
      // The step across the wrap is like the steps just before and after
      // it; a seam stands out from both.
      const std::vector<double> steps = line_steps(img, across_columns);
      const size_t n = steps.size();
      const double beside = 0.5 * (steps[n - 2] + steps[0]);
      EXPECT_GT(beside, 0.0);
      EXPECT_LT(steps[n - 1], 1.5 * beside + 1.0) << (across_columns ? "columns" : "rows");
    }
  }
}

double frame_difference(const image& a, const image& b) {
  double sum = 0.0;
  for (uint32_t y = 0; y < a.height; ++y)
    for (uint32_t x = 0; x < a.width; ++x)
      sum += std::abs(brightness(texel_at(a, x, y)) - brightness(texel_at(b, x, y)));
  return sum / (a.width * a.height);
}

TEST(GlobalTextures, CausticFramesMoveAndLoop) {
  std::vector<image> frames;
  for (int i = 0; i < caustic_frame_count; ++i) frames.push_back(make_caustic_frame(i));
  double largest_step = 0.0, smallest_step = 1e9;
  for (int i = 0; i + 1 < caustic_frame_count; ++i) {
    const double d = frame_difference(frames[static_cast<size_t>(i)], frames[static_cast<size_t>(i + 1)]);
    largest_step = std::max(largest_step, d);
    smallest_step = std::min(smallest_step, d);
  }
  EXPECT_GT(smallest_step, 1.0) << "every frame moves";
  // The step from the last frame back to the first is an ordinary one.
  const double closing = frame_difference(frames.back(), frames.front());
  EXPECT_LT(closing, 1.2 * largest_step);
  EXPECT_GT(closing, 0.5 * smallest_step);
}

TEST(GlobalTextures, BumpsAreUnitNormalsFacingOut) {
  const image img = make_water_bumps();
  ASSERT_EQ(img.width, bumps_size);
  for (uint32_t y = 0; y < img.height; y += 7)
    for (uint32_t x = 0; x < img.width; x += 5) {
      const uint32_t t = texel_at(img, x, y);
      const double nx = texel_channel(t, 16) / 127.5 - 1, ny = texel_channel(t, 8) / 127.5 - 1, nz = texel_channel(t, 0) / 127.5 - 1;
      ASSERT_NEAR(std::sqrt(nx * nx + ny * ny + nz * nz), 1.0, 0.02) << x << "," << y;
      ASSERT_GT(nz, 0.5);
    }
}

int wake_at(const std::vector<uint8_t>& bytes, uint32_t row, uint32_t column) {
  return static_cast<int>(bytes[static_cast<size_t>(row) * bow_wave_size + column]) - bow_wave_level;
}

// Mean |height| over the texels between two wedge slopes (|beside| /
// behind), from 200 to 900 texels behind the bow.
double wake_between(const std::vector<uint8_t>& bytes, double low, double high) {
  double sum = 0.0, count = 0.0;
  for (uint32_t row = 0; row < bow_wave_size; ++row)
    for (uint32_t column = bow_wave_bow_column + 200; column < bow_wave_bow_column + 900; ++column) {
      const double r = std::fabs(static_cast<double>(row) - bow_wave_centre_row) / (column - bow_wave_bow_column);
      if (r < low || r >= high) continue;
      sum += std::abs(wake_at(bytes, row, column));
      count += 1;
    }
  return count > 0 ? sum / count : 0.0;
}

TEST(GlobalTextures, WakeLiesBehindTheBowInsideItsWedge) {
  const std::vector<uint8_t> slow = make_bow_wave(false), fast = make_bow_wave(true);
  for (const std::vector<uint8_t>* wake : {&slow, &fast}) {
    ASSERT_EQ(wake->size(), static_cast<size_t>(bow_wave_size) * bow_wave_size);
    for (uint32_t i = 0; i < bow_wave_size; ++i) {
      // Level water ahead of the bow and on every edge the sea reads up to.
      for (uint32_t column = 0; column < bow_wave_bow_column; ++column) ASSERT_EQ(wake_at(*wake, i, column), 0);
      ASSERT_EQ(wake_at(*wake, 0, i), 0);
      ASSERT_EQ(wake_at(*wake, bow_wave_size - 1, i), 0);
      ASSERT_EQ(wake_at(*wake, i, bow_wave_size - 1), 0);
    }
    // The same on both sides of the track.
    for (uint32_t d = 1; d < bow_wave_centre_row; ++d)
      for (uint32_t column = 0; column < bow_wave_size; column += 3)
        ASSERT_EQ(wake_at(*wake, bow_wave_centre_row - d, column), wake_at(*wake, bow_wave_centre_row + d, column));
    EXPECT_GT(wake_between(*wake, 0.05, 0.2), 8.0);
    EXPECT_LT(wake_between(*wake, 0.5, 10.0), 0.5) << "nothing far outside the 19.5 degree wedge";
  }
  EXPECT_LT(wake_between(fast, 0.28, 0.35), 0.5 * wake_between(slow, 0.28, 0.35)) << "a fast hull's wake is narrower";
}

TEST(GlobalTextures, GreyPngReadsBackTexelForTexel) {
  // The wake picture is larger than one stored block of the file's stream.
  const std::vector<uint8_t> wake = make_bow_wave(false);
  const std::vector<uint8_t> file = encode_grey_png(wake.data(), bow_wave_size, bow_wave_size);
  image img;
  image_info info;
  ASSERT_EQ(image_read_memory(file.data(), file.size(), img, &info), S_OK);
  EXPECT_EQ(info.file_format, image_file_format::png);
  ASSERT_EQ(img.width, bow_wave_size);
  ASSERT_EQ(img.height, bow_wave_size);
  for (uint32_t y = 0; y < bow_wave_size; y += 3)
    for (uint32_t x = 0; x < bow_wave_size; x += 5) {
      const uint32_t t = texel_at(img, x, y);
      ASSERT_EQ(texel_channel(t, 16), wake[static_cast<size_t>(y) * bow_wave_size + x]) << x << "," << y;
      ASSERT_EQ(texel_channel(t, 8), texel_channel(t, 16));
    }
}

// Mean colour of one row of a cube face.
struct row_colour {
  double red = 0, green = 0, blue = 0;
};

row_colour face_row(const image& cube, uint32_t face, uint32_t y) {
  row_colour c;
  for (uint32_t x = 0; x < cube.width; ++x) {
    const uint32_t t = texel_at(cube, face, x, y);
    c.red += texel_channel(t, 16);
    c.green += texel_channel(t, 8);
    c.blue += texel_channel(t, 0);
  }
  c.red /= cube.width;
  c.green /= cube.width;
  c.blue /= cube.width;
  return c;
}

TEST(GlobalTextures, DaySkyCubeIsTheRightWayUp) {
  const image cube = make_sky_cube(false);
  ASSERT_EQ(cube.type, image_resource_type::cube_texture);
  ASSERT_EQ(cube.faces, 6u);
  const uint32_t top = 0, bottom = cube.height - 1, middle = cube.height / 2;
  // +Y looks up into blue sky, -Y down onto the darker sea.
  const row_colour up = face_row(cube, 2, middle), down = face_row(cube, 3, middle);
  EXPECT_GT(up.blue, up.red + 40);
  EXPECT_GT(up.blue + up.green + up.red, 1.5 * (down.blue + down.green + down.red));
  // Each side face: sky on its top row, sea on its bottom row.
  for (uint32_t face : {0u, 1u, 4u, 5u}) {
    SCOPED_TRACE(face);
    const row_colour high = face_row(cube, face, top), low = face_row(cube, face, bottom);
    EXPECT_GT(high.blue, low.blue + 40);
  }
}

TEST(GlobalTextures, DdsFilesReadBackAsTheProgramLoadsThem) {
  struct dds_case {
    const char* name;
    image picture;
    image_resource_type type;
  };
  const dds_case cases[] = {
      {"sun", make_sun(), image_resource_type::texture},
      {"day sky", make_sky_cube(false), image_resource_type::cube_texture},
      {"night sky", make_sky_cube(true), image_resource_type::cube_texture},
  };
  for (const dds_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> file;
    ASSERT_EQ(image_write_memory(c.picture, image_file_format::dds, file), S_OK);
    image back;
    image_info info;
    ASSERT_EQ(image_read_memory(file.data(), file.size(), back, &info), S_OK);
    EXPECT_EQ(info.resource_type, c.type);
    EXPECT_EQ(back.format, FMT_A8R8G8B8);
    EXPECT_EQ(back.mip_levels, image_full_mip_count(back.width, back.height));
  }
  // The sun fades out before the edge of its square: no outline shows.
  const image sun = make_sun();
  const uint32_t n = sun.width;
  EXPECT_EQ(texel_channel(texel_at(sun, n / 2, n / 2), 24), 255);
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t edge : {0u, n - 1}) {
      ASSERT_EQ(texel_channel(texel_at(sun, i, edge), 24), 0);
      ASSERT_EQ(texel_channel(texel_at(sun, edge, i), 24), 0);
    }
}

}  // namespace
