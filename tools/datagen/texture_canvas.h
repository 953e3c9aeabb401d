/*
 * Packs float channels into 32-bit texels and copies them to and from level 0 of an image, with
 * two blending helpers for the painters. Nothing checks bounds or format: the image must not be
 * empty, coordinates must lie inside it, and texels must be four bytes wide.
 */
#pragma once
// Small helpers for painting A8R8G8B8 pictures texel by texel.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/image/image.h"

// One level; empty when it cannot be made.
inline image make_argb_picture(uint32_t width, uint32_t height) {
  image img;
  image_create(img, image_resource_type::texture, FMT_A8R8G8B8, width, height, 1, 1);
  return img;
}

// Clamps before rounding, so overshooting channels cannot wrap; 0.5 becomes 128.
inline uint8_t unit_byte(float v) { return static_cast<uint8_t>(std::lround(255.0f * std::clamp(v, 0.0f, 1.0f))); }

// Channels 0 .. 1.
inline uint32_t argb_of(float red, float green, float blue, float alpha = 1.0f) {
  return static_cast<uint32_t>(unit_byte(alpha)) << 24 | static_cast<uint32_t>(unit_byte(red)) << 16 |
         static_cast<uint32_t>(unit_byte(green)) << 8 | unit_byte(blue);
}

inline void put_texel(image& img, uint32_t face, uint32_t x, uint32_t y, uint32_t argb) {
  // Rows are stepped by the image's own pitch in bytes, not by width times four.
  uint8_t* row = img.data(face, 0) + static_cast<size_t>(y) * img.levels[0].row_pitch;
  std::memcpy(row + 4 * static_cast<size_t>(x), &argb, 4);
}

inline void put_texel(image& img, uint32_t x, uint32_t y, uint32_t argb) { put_texel(img, 0, x, y, argb); }

inline uint32_t texel_at(const image& img, uint32_t face, uint32_t x, uint32_t y) {
  const uint8_t* row = img.data(face, 0) + static_cast<size_t>(y) * img.levels[0].row_pitch;
  uint32_t argb;
  std::memcpy(&argb, row + 4 * static_cast<size_t>(x), 4);
  return argb;
}

inline uint32_t texel_at(const image& img, uint32_t x, uint32_t y) { return texel_at(img, 0, x, y); }

// The edges must differ, as their difference is the divisor. With edge0 above edge1 the curve
// falls: edges 0.9 and 0.2 give 0.5 at 0.55.
inline float smooth_step(float edge0, float edge1, float x) {
  const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
  return t * t * (3.0f - 2.0f * t);
}

inline float mix(float a, float b, float t) { return a + (b - a) * t; }
