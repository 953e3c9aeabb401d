/*
 * Paints the sky's pictures texel by texel, most from a formula of the texel's position; bolts and
 * cloud layers fill a float buffer first and turn it into texels afterwards. Painters that use
 * noise or chance reseed the shared generator on entry, so a picture depends on its own seed and
 * its order of draws, not on what was painted before. Each painter hands back an empty image when
 * none can be created. The writer at the end runs them in turn and stops at the first file that
 * fails.
 */
#include "tools/datagen/sky_textures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/random.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/procedural_noise.h"
#include "tools/datagen/texture_canvas.h"

namespace {

// A picture of one level and, when it could be made, its mip chain.
image finished(image img) {
  // Call this only after the last texel is painted: the smaller levels are computed from level 0
  // and would not follow later changes.
  if (!img.empty()) image_generate_mips(img, D3DX_DEFAULT);
  return img;
}

image square_picture(uint32_t size) {
  image img;
  image_create(img, image_resource_type::texture, FMT_A8R8G8B8, size, size, 1, 1);
  return img;
}

// Texel centre from -1 to 1 across a square.
float centred(uint32_t i, uint32_t size) {
  // For size 32 the first texel gives -0.96875 and the last 0.96875, so the ends -1 and 1 are not
  // reached.
  return 2.0f * (static_cast<float>(i) + 0.5f) / static_cast<float>(size) - 1.0f;
}

// The value below which `share` of the values lie.
float quantile(std::vector<float> values, float share) {
  // Takes a copy because nth_element reorders it, while the caller still needs its values in texel
  // order. The list must not be empty, or size() - 1 wraps round. With 65536 values and a share of
  // 0.75, k is 49152; a share of 1 is held at the last index.
  const size_t k = std::min(values.size() - 1, static_cast<size_t>(share * static_cast<float>(values.size())));
  std::nth_element(values.begin(), values.begin() + static_cast<ptrdiff_t>(k), values.end());
  return values[k];
}

// Adds a soft round spot of light into a float picture.
void add_spot(std::vector<float>* light, uint32_t w, uint32_t h, float cx, float cy, float radius, float strength) {
  // Beyond 2.5 radii the light is under exp(-6.25), about 0.0019 of the strength, which rounds to
  // a zero byte, so the square can end there.
  const int reach = static_cast<int>(std::ceil(2.5f * radius));
  const int x0 = static_cast<int>(cx), y0 = static_cast<int>(cy);
  for (int y = y0 - reach; y <= y0 + reach; ++y) {
    if (y < 0 || y >= static_cast<int>(h)) continue;
    for (int x = x0 - reach; x <= x0 + reach; ++x) {
      if (x < 0 || x >= static_cast<int>(w)) continue;
      const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
      float& t = (*light)[static_cast<size_t>(y) * w + static_cast<size_t>(x)];
      // The maximum, not a sum: spots one row apart overlap heavily, and adding them would burn
      // out the bolt and swell its halo.
      t = std::max(t, strength * std::exp(-(dx * dx + dy * dy) / (radius * radius)));
    }
  }
}

// One bolt arm by random walk from (x, y) down to `end_y`, leaning by
// `lean` texels a row; arms fork off it with less light.
void walk_bolt(std::vector<float>* light, float x, float y, float end_y, float lean, float strength, float width,
               int depth) {
  while (y < end_y) {
    x += lean + 3.0f * (random_unit() - 0.5f);
    // Keeps the core four texels from either side, however far a fork leans.
    x = std::clamp(x, 4.0f, static_cast<float>(bolt_width) - 4.0f);
    y += 1.0f;
    add_spot(light, bolt_width, bolt_height, x, y, width, strength);
    // A wide, faint second spot makes the glow; the maximum in add_spot lets the bright core win
    // near the centre.
    add_spot(light, bolt_width, bolt_height, x, y, 4.0f * width, 0.25f * strength);
    // The main bolt has depth 0, so forks reach depth 2 at most, with strengths 1, 0.6 and 0.36. A
    // fork is walked to its end before its parent goes on, and both draw from the same generator,
    // so an added or removed draw changes the rest of the bolt.
    if (depth < 2 && random_unit() < 0.02f) {
      const float side = random_unit() < 0.5f ? -1.0f : 1.0f;
      const float length = 20.0f + 60.0f * random_unit();
      walk_bolt(light, x, y, std::min(end_y, y + length), side * (0.6f + random_unit()), 0.6f * strength,
                0.7f * width, depth + 1);
    }
  }
}

}  // namespace

image make_moon() {
  random_seed(7301);
  const space_noise seas = make_space_noise();
  image img = square_picture(moon_size);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < moon_size; ++y) {
    for (uint32_t x = 0; x < moon_size; ++x) {
      const float px = centred(x, moon_size), py = centred(y, moon_size);
      // The disc ends at 0.95 of the half width, leaving about three clear texels at each side of
      // a 128 texel picture.
      const float r = std::hypot(px, py) / 0.95f;
      // The edges run backwards, so alpha falls as r grows: 1 up to 0.97, one half at 0.985 and 0
      // from 1 on.
      const float alpha = smooth_step(1.0f, 0.97f, r);
      // On the sphere, so the seas bend round the limb.
      const float pz = std::sqrt(std::max(0.0f, 1.0f - r * r));
      const float sea = smooth_step(0.05f, 0.3f, space_fractal_at(seas, 2.0f * px, 2.0f * py, 2.0f * pz, 4, 0.5f));
      // The offset of 40 reads a distant part of the same noise, so the fine grain does not follow
      // the seas.
      const float grain = 0.05f * space_fractal_at(seas, 12.0f * px + 40.0f, 12.0f * py, 12.0f * pz, 3, 0.5f);
      // The last factor darkens the limb, from 1 at the centre to 0.85 at the edge.
      const float grey = std::clamp(0.82f - 0.32f * sea + grain, 0.0f, 1.0f) * (0.85f + 0.15f * pz);
      put_texel(img, x, y, argb_of(grey, grey, 0.97f * grey, alpha));
    }
  }
  return finished(std::move(img));
}

image make_bolt(int index) {
  random_seed(7400 + static_cast<uint32_t>(index));
  std::vector<float> light(static_cast<size_t>(bolt_width) * bolt_height, 0.0f);
  const float start = static_cast<float>(bolt_width) * (0.35f + 0.3f * random_unit());
  walk_bolt(&light, start, 0.0f, static_cast<float>(bolt_height), 0.0f, 1.0f, 1.2f, 0);
  image img = make_argb_picture(bolt_width, bolt_height);
  if (img.empty()) return img;
  // Light goes into alpha alone and the colour stays constant, so averaging texels for the mips
  // brings no dark fringe.
  for (uint32_t y = 0; y < bolt_height; ++y)
    for (uint32_t x = 0; x < bolt_width; ++x)
      put_texel(img, x, y, argb_of(0.92f, 0.95f, 1.0f, light[static_cast<size_t>(y) * bolt_width + x]));
  return finished(std::move(img));
}

image make_cloud_puff(int index) {
  random_seed(7500 + static_cast<uint32_t>(index));
  const tiling_fractal lumps = make_tiling_fractal(4, 4, 0.55f);
  // Each puff is stretched a little differently.
  const float stretch = 0.8f + 0.4f * random_unit();
  const float shift_u = random_unit(), shift_v = random_unit();
  image img = square_picture(puff_size);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < puff_size; ++y) {
    for (uint32_t x = 0; x < puff_size; ++x) {
      // A stretch above 1 makes the puff narrower, one below 1 wider.
      const float px = centred(x, puff_size) * stretch, py = centred(y, puff_size);
      const float r = std::hypot(px, py);
      const float n = tiling_fractal_at(lumps, 0.5f * px + shift_u, 0.5f * py + shift_v);
      // Noise shifts the radius, which makes the outline ragged. Where n is 0 the puff is opaque
      // up to r = 0.35, half dense at 0.65 and clear from 0.95.
      const float density = smooth_step(0.95f, 0.35f, r + 0.35f * n);
      // Lit from above: paler at the top, greyer underneath.
      const float shade = 0.78f + 0.22f * (1.0f - static_cast<float>(y) / static_cast<float>(puff_size)) + 0.05f * n;
      put_texel(img, x, y, argb_of(shade, shade, std::min(1.0f, shade * 1.02f), density));
    }
  }
  return finished(std::move(img));
}

image make_cloud_layer(int cover_step) {
  random_seed(7600 + static_cast<uint32_t>(cover_step));
  const tiling_fractal field = make_tiling_fractal(4, 6, 0.5f);
  // The whole field is kept because the threshold depends on all its values and must be known
  // before the first texel is painted.
  std::vector<float> values(static_cast<size_t>(cloud_layer_size) * cloud_layer_size);
  for (uint32_t y = 0; y < cloud_layer_size; ++y)
    for (uint32_t x = 0; x < cloud_layer_size; ++x)
      values[static_cast<size_t>(y) * cloud_layer_size + x] =
          tiling_fractal_at(field, static_cast<float>(x) / static_cast<float>(cloud_layer_size),
                            static_cast<float>(y) / static_cast<float>(cloud_layer_size));
  const float cover = std::clamp(static_cast<float>(cover_step) / 8.0f, 0.0f, 1.0f);
  // The threshold leaves the wanted share above it; full cover keeps a
  // little texture in its thickness.
  const float threshold = cover >= 1.0f ? -10.0f : quantile(values, 1.0f - cover);
  image img = make_argb_picture(cloud_layer_size, cloud_layer_size);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < cloud_layer_size; ++y) {
    for (uint32_t x = 0; x < cloud_layer_size; ++x) {
      const float v = values[static_cast<size_t>(y) * cloud_layer_size + x];
      // Density climbs over 0.2 above the threshold, so the covered share includes thin, partly
      // clear cloud edges.
      const float density = cover >= 1.0f ? 0.85f + 0.15f * v : smooth_step(threshold, threshold + 0.2f, v);
      const float shade = 0.8f + 0.2f * std::clamp(v, -1.0f, 1.0f);
      put_texel(img, x, y, argb_of(shade, shade, shade, density));
    }
  }
  return finished(std::move(img));
}

image make_sky_sprite(sky_sprite kind) {
  image img = square_picture(sprite_size);
  if (img.empty()) return img;
  for (uint32_t y = 0; y < sprite_size; ++y) {
    for (uint32_t x = 0; x < sprite_size; ++x) {
      const float px = centred(x, sprite_size), py = centred(y, sprite_size);
      const float r = std::hypot(px, py);
      float alpha = 0.0f;
      float red = 1.0f, green = 1.0f, blue = 1.0f;
      switch (kind) {
        case sky_sprite::star:
          // The faint halo is faded to nothing at r = 1 so that it does not show the sprite's
          // square corners.
          alpha = std::exp(-r * r / 0.2f) + 0.25f * std::exp(-r * r / 0.5f) * smooth_step(1.0f, 0.6f, r);
          break;
        case sky_sprite::drop: {
          // A thin streak, the triangle's apex at the top middle; brightest
          // toward the drop's head at the bottom.
          const float v = 0.5f * (py + 1.0f);
          alpha = std::exp(-px * px / 0.02f) * smooth_step(0.0f, 0.9f, v);
          red = 0.85f;
          green = 0.9f;
          break;
        }
        case sky_sprite::hail:
          alpha = smooth_step(0.75f, 0.55f, r);
          red = green = 0.92f;
          break;
        case sky_sprite::snow: {
          // Six soft arms round a bright middle.
          const float angle = std::atan2(py, px);
          // The absolute cosine of three times the angle peaks every 60 degrees; the eighth power
          // narrows each peak, to about 0.32 at 10 degrees off.
          const float arms = std::pow(std::fabs(std::cos(3.0f * angle)), 8.0f);
          alpha = std::exp(-r * r / 0.05f) + 0.8f * arms * smooth_step(0.9f, 0.2f, r);
          break;
        }
        case sky_sprite::bubble: {
          // A ring at r = 0.7, with a small glint up and to the left of the centre.
          const float rim = std::exp(-(r - 0.7f) * (r - 0.7f) / 0.012f);
          const float glint = std::exp(-((px + 0.3f) * (px + 0.3f) + (py + 0.3f) * (py + 0.3f)) / 0.02f);
          alpha = 0.8f * rim + glint;
          red = 0.9f;
          break;
        }
      }
      // Sums such as the star's core and halo pass 1 in the middle and are cut here.
      put_texel(img, x, y, argb_of(red, green, blue, std::clamp(alpha, 0.0f, 1.0f)));
    }
  }
  return finished(std::move(img));
}

bool write_sky_textures(const std::string& run) {
  const std::string folder = run + "/graphics";
  if (!write_picture(folder + "/moon.dds", make_moon(), image_file_format::dds)) return false;
  char name[32];
  for (int i = 0; i < bolt_picture_count; ++i) {
    std::snprintf(name, sizeof name, "/thund%d.dds", i);
    if (!write_picture(folder + name, make_bolt(i), image_file_format::dds)) return false;
  }
  for (int i = 0; i < puff_picture_count; ++i) {
    std::snprintf(name, sizeof name, "/cloud%d.dds", i);
    if (!write_picture(folder + name, make_cloud_puff(i), image_file_format::dds)) return false;
  }
  // Counts from 1 because k is also the cover step: 8 means full cover.
  for (int k = 1; k <= layer_picture_count; ++k) {
    std::snprintf(name, sizeof name, "/clouds%d.dds", k);
    if (!write_picture(folder + name, make_cloud_layer(k), image_file_format::dds)) return false;
  }
  // A new sprite needs a row here and a case in make_sky_sprite; without the case its alpha stays
  // 0.
  const struct {
    sky_sprite kind;
    const char* file;
  } sprites[] = {{sky_sprite::star, "/star.dds"},
                 {sky_sprite::drop, "/drop.dds"},
                 {sky_sprite::hail, "/hail.dds"},
                 {sky_sprite::snow, "/snow.dds"},
                 {sky_sprite::bubble, "/bubble.dds"}};
  for (const auto& s : sprites)
    if (!write_picture(folder + s.file, make_sky_sprite(s.kind), image_file_format::dds)) return false;
  return true;
}
