// Texel conversion to and from A8R8G8B8, and the DXT block codec.
#include "platform/image/image_internal.h"

#include <stb_dxt.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// The channels are not masked, so each must already lie in 0..255 or it spills into its neighbour.
uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return (a << 24) | (r << 16) | (g << 8) | b; }
uint32_t channel_a(uint32_t c) { return c >> 24; }
uint32_t channel_r(uint32_t c) { return (c >> 16) & 0xFF; }
uint32_t channel_g(uint32_t c) { return (c >> 8) & 0xFF; }
uint32_t channel_b(uint32_t c) { return c & 0xFF; }

// n-bit field to 8 bits and back, rounded to nearest so that the round trip
// of any n-bit value is exact.
uint32_t widen(uint32_t v, uint32_t bits) {
  const uint32_t top = (1u << bits) - 1;
  // Adding half the divisor rounds to nearest: the 5-bit value 16 becomes (4080 + 15) / 31 = 132,
  // and narrow turns 132 back into (4092 + 127) / 255 = 16.
  return (v * 255 + top / 2) / top;
}
uint32_t narrow(uint32_t v, uint32_t bits) {
  const uint32_t top = (1u << bits) - 1;
  return (v * top + 127) / 255;
}

// R5G6B5 words, also the end points of DXT colour blocks.
uint32_t widen_565(uint32_t w) { return argb(255, widen(w >> 11, 5), widen((w >> 5) & 63, 6), widen(w & 31, 5)); }
// Alpha is dropped here; callers that need it must store it separately.
uint32_t narrow_565(uint32_t c) { return (narrow(channel_r(c), 5) << 11) | (narrow(channel_g(c), 6) << 5) | narrow(channel_b(c), 5); }

uint32_t float_to_byte(float f) {
  if (!(f > 0.0f)) return 0;  // also NaN
  // With both ends cut off first, the cast below only sees values that fit a byte: 0.5 gives 127.5
  // + 0.5 = 128. Converting an out-of-range float to an integer would be undefined.
  if (f >= 1.0f) return 255;
  return static_cast<uint32_t>(f * 255.0f + 0.5f);
}

// Goes through read_le32 and memcpy because p need not be aligned for a float, and reading the
// bytes through a float pointer would break the aliasing rules.
float read_float(const uint8_t* p) {
  uint32_t bits = read_le32(p);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
void write_float(uint8_t* p, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  write_le32(p, bits);
}

// Rec. 709 weights, in ten-thousandths; they sum to one so greys stay exact.
uint32_t luminance(uint32_t c) {
  // The 5000 rounds to nearest. Pure red gives (255 * 2125 + 5000) / 10000 = 54.
  return (channel_r(c) * 2125 + channel_g(c) * 7154 + channel_b(c) * 721 + 5000) / 10000;
}

// Decodes one uncompressed texel. The caller guarantees that p has the format's full byte count;
// pixels_to_argb turns away DXT and unsupported formats before they reach the default case.
uint32_t to_argb(pixel_format format, const uint8_t* p) {
  switch (format) {
    case FMT_A8R8G8B8: return read_le32(p);
    case FMT_X8R8G8B8: return read_le32(p) | 0xFF000000u;
    case FMT_A8B8G8R8: return argb(p[3], p[0], p[1], p[2]);
    case FMT_X8B8G8R8: return argb(255, p[0], p[1], p[2]);
    case FMT_R8G8B8: return argb(255, p[2], p[1], p[0]);
    case FMT_R5G6B5: return widen_565(read_le16(p));
    case FMT_X1R5G5B5:
    case FMT_A1R5G5B5: {
      uint32_t w = read_le16(p);
      // One alpha bit becomes 0 or 255; the X format ignores the bit and is opaque.
      uint32_t a = format == FMT_X1R5G5B5 || (w & 0x8000) ? 255 : 0;
      return argb(a, widen((w >> 10) & 31, 5), widen((w >> 5) & 31, 5), widen(w & 31, 5));
    }
    case FMT_X4R4G4B4:
    case FMT_A4R4G4B4: {
      uint32_t w = read_le16(p);
      // Multiplying by 17 repeats the four bits in both halves of the byte (8 becomes 136, 15
      // becomes 255), the same result widen gives for 4 bits.
      uint32_t a = format == FMT_X4R4G4B4 ? 255 : (w >> 12) * 17;
      return argb(a, ((w >> 8) & 15) * 17, ((w >> 4) & 15) * 17, (w & 15) * 17);
    }
    case FMT_A8: return argb(p[0], 0, 0, 0);
    case FMT_L8: return argb(255, p[0], p[0], p[0]);
    case FMT_A8L8: return argb(p[1], p[0], p[0], p[0]);
    case FMT_V8U8: {
      // Signed du, dv shifted into unsigned red and green.
      uint32_t u = static_cast<uint32_t>(static_cast<int8_t>(p[0]) + 128);
      // Adding 128 maps -128..127 onto 0..255, so a zero offset becomes 128; from_argb subtracts
      // it again.
      uint32_t v = static_cast<uint32_t>(static_cast<int8_t>(p[1]) + 128);
      return argb(255, u, v, 255);
    }
    case FMT_R32F: return argb(255, float_to_byte(read_float(p)), 255, 255);
    case FMT_A32B32G32R32F:
      // The floats lie in memory as R, G, B, A, so alpha is read from byte 12 although argb takes
      // it first.
      return argb(float_to_byte(read_float(p + 12)), float_to_byte(read_float(p)), float_to_byte(read_float(p + 4)),
                  float_to_byte(read_float(p + 8)));
    default: return 0;
  }
}

// The inverse of to_argb for one texel. Channels the target cannot hold are lost: A8 keeps only
// alpha, V8U8 only red and green, R32F only red.
void from_argb(pixel_format format, uint32_t c, uint8_t* p) {
  const uint32_t a = channel_a(c), r = channel_r(c), g = channel_g(c), b = channel_b(c);
  switch (format) {
    case FMT_A8R8G8B8: write_le32(p, c); break;
    // The unused byte is written as 255, so the stored word also reads as opaque if it is taken
    // for A8R8G8B8.
    case FMT_X8R8G8B8: write_le32(p, c | 0xFF000000u); break;
    case FMT_A8B8G8R8:
    case FMT_X8B8G8R8:
      p[0] = static_cast<uint8_t>(r);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(b);
      p[3] = static_cast<uint8_t>(format == FMT_X8B8G8R8 ? 255 : a);
      break;
    case FMT_R8G8B8:
      p[0] = static_cast<uint8_t>(b);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(r);
      break;
    case FMT_R5G6B5: write_le16(p, narrow_565(c)); break;
    case FMT_X1R5G5B5:
    case FMT_A1R5G5B5: {
      // Alpha is cut at 128, the same threshold the DXT1 encoder uses: 127 becomes transparent,
      // 128 opaque.
      uint32_t top = format == FMT_X1R5G5B5 || a >= 128 ? 0x8000 : 0;
      write_le16(p, top | (narrow(r, 5) << 10) | (narrow(g, 5) << 5) | narrow(b, 5));
      break;
    }
    case FMT_X4R4G4B4:
    case FMT_A4R4G4B4: {
      uint32_t top = format == FMT_X4R4G4B4 ? 15 : narrow(a, 4);
      write_le16(p, (top << 12) | (narrow(r, 4) << 8) | (narrow(g, 4) << 4) | narrow(b, 4));
      break;
    }
    case FMT_A8: p[0] = static_cast<uint8_t>(a); break;
    case FMT_L8: p[0] = static_cast<uint8_t>(luminance(c)); break;
    case FMT_A8L8:
      p[0] = static_cast<uint8_t>(luminance(c));
      p[1] = static_cast<uint8_t>(a);
      break;
    case FMT_V8U8:
      p[0] = static_cast<uint8_t>(static_cast<int8_t>(static_cast<int>(r) - 128));
      p[1] = static_cast<uint8_t>(static_cast<int8_t>(static_cast<int>(g) - 128));
      break;
    // Dividing by 255 is undone by float_to_byte, so an 8-bit value survives the trip through a
    // float.
    case FMT_R32F: write_float(p, static_cast<float>(r) / 255.0f); break;
    case FMT_A32B32G32R32F:
      write_float(p, static_cast<float>(r) / 255.0f);
      write_float(p + 4, static_cast<float>(g) / 255.0f);
      write_float(p + 8, static_cast<float>(b) / 255.0f);
      write_float(p + 12, static_cast<float>(a) / 255.0f);
      break;
    default: break;
  }
}

// --- DXT -------------------------------------------------------------------

uint32_t mix(uint32_t c0, uint32_t c1, uint32_t w0, uint32_t w1) {
  // Blends red, green and blue separately with rounding, and always returns an opaque colour.
  // Channel values 255 and 0 give 170 with weights 2:1, 85 with 1:2 and 128 with 1:1.
  const uint32_t n = w0 + w1;
  auto ch = [&](uint32_t shift) {
    return ((((c0 >> shift) & 0xFF) * w0 + ((c1 >> shift) & 0xFF) * w1 + n / 2) / n) << shift;
  };
  return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// The colour half of a block. DXT1 with colour0 <= colour1 is the
// three-colour mode whose fourth entry is transparent black; DXT2..5 always
// use four colours.
void decode_colour_block(const uint8_t* block, bool dxt1, uint32_t out[16]) {
  const uint32_t w0 = read_le16(block), w1 = read_le16(block + 2);
  uint32_t palette[4] = {widen_565(w0), widen_565(w1), 0, 0};
  // The mode depends on the raw 16-bit words, not on the widened colours, so equal words in a DXT1
  // block also select three colours.
  if (w0 > w1 || !dxt1) {
    palette[2] = mix(palette[0], palette[1], 2, 1);
    palette[3] = mix(palette[0], palette[1], 1, 2);
  } else {
    palette[2] = mix(palette[0], palette[1], 1, 1);
    palette[3] = 0x00000000u;
  }
  // Two bits a texel, the first texel in the lowest bits and rows of four: texel 5 (row 1, column
  // 1) uses bits 10 and 11.
  const uint32_t indices = read_le32(block + 4);
  for (int i = 0; i < 16; ++i) out[i] = palette[(indices >> (2 * i)) & 3];
}

void decode_dxt5_alpha(const uint8_t* block, uint32_t alpha[16]) {
  const uint32_t a0 = block[0], a1 = block[1];
  uint32_t palette[8] = {a0, a1};
  // The order of the end points selects the mode. With a0 = 255 and a1 = 0 there are six steps
  // between them, the first (6 * 255 + 3) / 7 = 219. With a0 = 0 and a1 = 255 there are four, the
  // first (255 + 2) / 5 = 51, and the last two entries are fixed at 0 and 255.
  if (a0 > a1) {
    for (uint32_t i = 1; i < 7; ++i) palette[i + 1] = ((7 - i) * a0 + i * a1 + 3) / 7;
  } else {
    for (uint32_t i = 1; i < 5; ++i) palette[i + 1] = ((5 - i) * a0 + i * a1 + 2) / 5;
    palette[6] = 0;
    palette[7] = 255;
  }
  // The 16 three-bit indices fill 48 bits and cross byte borders (texel 5 uses bits 15 to 17), so
  // the six bytes are joined into one word before they are split up.
  uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) alpha[i] = palette[(bits >> (3 * i)) & 7];
}

// stb_dxt has no three-colour mode, so blocks with transparent texels are
// encoded here: the bounding box of the opaque colours as end points, order
// chosen so colour0 <= colour1, index 3 for every transparent texel.
void encode_dxt1_transparent(const uint32_t in[16], uint8_t* block) {
  // The bounds start inside out so that the first opaque texel sets both. Transparent texels are
  // skipped, since their hidden colour would stretch the box for nothing.
  uint32_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
  bool any_opaque = false;
  for (int i = 0; i < 16; ++i) {
    if (channel_a(in[i]) < 128) continue;
    any_opaque = true;
    const uint32_t ch[3] = {channel_r(in[i]), channel_g(in[i]), channel_b(in[i])};
    for (int k = 0; k < 3; ++k) {
      if (ch[k] < lo[k]) lo[k] = ch[k];
      if (ch[k] > hi[k]) hi[k] = ch[k];
    }
  }
  // With no opaque texel both end points stay 0. Equal words still mean three-colour mode, so
  // index 3 decodes as transparent.
  uint32_t w0 = 0, w1 = 0;
  if (any_opaque) {
    w0 = narrow_565(argb(255, lo[0], lo[1], lo[2]));
    w1 = narrow_565(argb(255, hi[0], hi[1], hi[2]));
    if (w0 > w1) std::swap(w0, w1);
  }
  // Built from the narrowed words rather than from lo and hi, so the distances below are measured
  // against the colours decode_colour_block will return.
  const uint32_t palette[3] = {widen_565(w0), widen_565(w1), mix(widen_565(w0), widen_565(w1), 1, 1)};
  uint32_t indices = 0;
  for (int i = 0; i < 16; ++i) {
    // A transparent texel keeps index 3. The search below stops at 2, so an opaque texel cannot
    // land on the transparent entry.
    uint32_t best = 3;
    if (channel_a(in[i]) >= 128) {
      // Larger than any possible distance (3 * 255 * 255 = 195075), so the first entry is always
      // taken; on a tie the lower index stays.
      int best_distance = 1 << 30;
      for (uint32_t k = 0; k < 3; ++k) {
        const int dr = static_cast<int>(channel_r(in[i])) - static_cast<int>(channel_r(palette[k]));
        const int dg = static_cast<int>(channel_g(in[i])) - static_cast<int>(channel_g(palette[k]));
        const int db = static_cast<int>(channel_b(in[i])) - static_cast<int>(channel_b(palette[k]));
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best_distance) {
          best_distance = distance;
          best = k;
        }
      }
    }
    indices |= best << (2 * i);
  }
  write_le16(block, w0);
  write_le16(block + 2, w1);
  write_le32(block + 4, indices);
}

}  // namespace

bool pixels_to_argb(pixel_format format, const uint8_t* src, uint32_t count, uint32_t* out) {
  const uint32_t bytes = pixel_format_bits(format) / 8;
  // Both tests are needed: DXT1's 4 bits give 0 bytes, but the other DXT formats give 1 and would
  // otherwise be read as one-byte texels.
  if (bytes == 0 || pixel_format_is_dxt(format)) return false;
  for (uint32_t i = 0; i < count; ++i) out[i] = to_argb(format, src + static_cast<size_t>(i) * bytes);
  return true;
}

bool pixels_from_argb(pixel_format format, const uint32_t* src, uint32_t count, uint8_t* out) {
  const uint32_t bytes = pixel_format_bits(format) / 8;
  if (bytes == 0 || pixel_format_is_dxt(format)) return false;
  // The index is widened before the multiplication so that the byte offset is not computed in 32
  // bits.
  for (uint32_t i = 0; i < count; ++i) from_argb(format, src[i], out + static_cast<size_t>(i) * bytes);
  return true;
}

// DXT2 and DXT4 hold premultiplied colour; their texels are returned as
// stored, without dividing by alpha.
bool dxt_decode_block(pixel_format format, const uint8_t* block, uint32_t out[16]) {
  switch (format) {
    // DXT1 has no alpha half; its alpha comes from the colour palette alone.
    case FMT_DXT1: decode_colour_block(block, true, out); return true;
    case FMT_DXT2:
    case FMT_DXT3:
      // The first 8 bytes hold alpha and the last 8 colour. The colour half is decoded first
      // because it fills whole texels with alpha 255, which the loop then replaces.
      decode_colour_block(block + 8, false, out);
      for (int i = 0; i < 16; ++i) {
        // Two texels share a byte, the even one in the low half: texel 5 is the high half of byte
        // 2.
        const uint32_t a = (block[i / 2] >> (4 * (i & 1))) & 15;
        out[i] = (out[i] & 0x00FFFFFFu) | ((a * 17) << 24);
      }
      return true;
    case FMT_DXT4:
    case FMT_DXT5: {
      uint32_t alpha[16];
      decode_dxt5_alpha(block, alpha);
      decode_colour_block(block + 8, false, out);
      for (int i = 0; i < 16; ++i) out[i] = (out[i] & 0x00FFFFFFu) | (alpha[i] << 24);
      return true;
    }
    default: return false;
  }
}

bool dxt_encode_block(pixel_format format, const uint32_t in[16], uint8_t* block) {
  if (!pixel_format_is_dxt(format)) return false;
  // stb_dxt takes bytes in the order R, G, B, A, not ARGB words, so the texels are repacked.
  unsigned char rgba[64];
  bool transparent = false;
  for (int i = 0; i < 16; ++i) {
    rgba[4 * i + 0] = static_cast<unsigned char>(channel_r(in[i]));
    rgba[4 * i + 1] = static_cast<unsigned char>(channel_g(in[i]));
    rgba[4 * i + 2] = static_cast<unsigned char>(channel_b(in[i]));
    rgba[4 * i + 3] = static_cast<unsigned char>(channel_a(in[i]));
    // Only DXT1 uses this flag. There alpha from 128 to 254 becomes fully opaque, as the format
    // has nothing in between.
    if (channel_a(in[i]) < 128) transparent = true;
  }
  if (format == FMT_DXT1) {
    if (transparent)
      encode_dxt1_transparent(in, block);
    else
      stb_compress_dxt_block(block, rgba, 0, STB_DXT_HIGHQUAL);
    return true;
  }
  if (format == FMT_DXT4 || format == FMT_DXT5) {
    // With the alpha argument set, stb_dxt writes all 16 bytes, the alpha half first; with 0 it
    // writes just the 8 colour bytes.
    stb_compress_dxt_block(block, rgba, 1, STB_DXT_HIGHQUAL);
    return true;
  }
  for (int i = 0; i < 8; ++i) {
    // Packs alpha as dxt_decode_block unpacks it, rounded to four bits: 128 becomes (1920 + 127) /
    // 255 = 8, which is read back as 136.
    const uint32_t lo = narrow(channel_a(in[2 * i]), 4), hi = narrow(channel_a(in[2 * i + 1]), 4);
    block[i] = static_cast<uint8_t>(lo | (hi << 4));
  }
  stb_compress_dxt_block(block + 8, rgba, 0, STB_DXT_HIGHQUAL);
  return true;
}

bool surface_to_argb(const image& img, uint32_t face, uint32_t level, uint32_t slice, std::vector<uint32_t>& out) {
  const uint8_t* base = img.data(face, level);
  // The null test has to come first: it proves that level is in range before levels is indexed.
  if (!base || slice >= img.levels[level].depth) return false;
  const image_level& l = img.levels[level];
  base += static_cast<size_t>(slice) * l.slice_pitch;
  // Resizes out to exactly one slice, so its previous contents are lost; level_to_argb needs a
  // separate buffer for this reason.
  out.resize(static_cast<size_t>(l.width) * l.height);
  if (!pixel_format_is_dxt(img.format)) {
    for (uint32_t y = 0; y < l.height; ++y)
      if (!pixels_to_argb(img.format, base + static_cast<size_t>(y) * l.row_pitch, l.width,
                          out.data() + static_cast<size_t>(y) * l.width))
        return false;
    return true;
  }
  const uint32_t block_bytes = img.format == FMT_DXT1 ? 8 : 16;
  uint32_t texels[16];
  for (uint32_t by = 0; by < (l.height + 3) / 4; ++by)
    for (uint32_t bx = 0; bx < (l.width + 3) / 4; ++bx) {
      dxt_decode_block(img.format, base + static_cast<size_t>(by) * l.row_pitch + bx * block_bytes, texels);
      // Texels beyond the edge of the picture are dropped: at width 5 the second block supplies
      // only its first column.
      for (uint32_t y = 0; y < 4 && by * 4 + y < l.height; ++y)
        for (uint32_t x = 0; x < 4 && bx * 4 + x < l.width; ++x)
          out[static_cast<size_t>(by * 4 + y) * l.width + bx * 4 + x] = texels[y * 4 + x];
    }
  return true;
}

// The reverse of surface_to_argb: texels must hold width * height values of this level, tightly
// packed. Only the one slice is written.
bool surface_from_argb(image& img, uint32_t face, uint32_t level, uint32_t slice, const uint32_t* texels) {
  uint8_t* base = img.data(face, level);
  if (!base || slice >= img.levels[level].depth) return false;
  const image_level& l = img.levels[level];
  base += static_cast<size_t>(slice) * l.slice_pitch;
  if (!pixel_format_is_dxt(img.format)) {
    for (uint32_t y = 0; y < l.height; ++y)
      if (!pixels_from_argb(img.format, texels + static_cast<size_t>(y) * l.width, l.width,
                            base + static_cast<size_t>(y) * l.row_pitch))
        return false;
    return true;
  }
  const uint32_t block_bytes = img.format == FMT_DXT1 ? 8 : 16;
  uint32_t block[16];
  for (uint32_t by = 0; by < (l.height + 3) / 4; ++by)
    for (uint32_t bx = 0; bx < (l.width + 3) / 4; ++bx) {
      // Blocks hanging over the edge repeat the last row and column.
      for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x) {
          // At width 5 the second block reads column 4 four times. Repeating real texels adds no
          // foreign colour that would pull the block's end points away from the visible ones.
          const uint32_t sx = std::min(bx * 4 + x, l.width - 1), sy = std::min(by * 4 + y, l.height - 1);
          block[y * 4 + x] = texels[static_cast<size_t>(sy) * l.width + sx];
        }
      dxt_encode_block(img.format, block, base + static_cast<size_t>(by) * l.row_pitch + bx * block_bytes);
    }
  return true;
}

bool level_to_argb(const image& img, uint32_t face, uint32_t level, std::vector<uint32_t>& out) {
  if (!img.data(face, level)) return false;
  const image_level& l = img.levels[level];
  const size_t slice_texels = static_cast<size_t>(l.width) * l.height;
  // Slices follow one another without gaps, so texel (x, y, z) is at (z * height + y) * width + x;
  // level_from_argb expects the same order.
  out.resize(slice_texels * l.depth);
  std::vector<uint32_t> slice;
  for (uint32_t z = 0; z < l.depth; ++z) {
    if (!surface_to_argb(img, face, level, z, slice)) return false;
    std::copy(slice.begin(), slice.end(), out.begin() + static_cast<std::ptrdiff_t>(z * slice_texels));
  }
  return true;
}

bool level_from_argb(image& img, uint32_t face, uint32_t level, const uint32_t* texels) {
  if (!img.data(face, level)) return false;
  const image_level& l = img.levels[level];
  const size_t slice_texels = static_cast<size_t>(l.width) * l.height;
  // A failure part of the way leaves the earlier slices written, which is why image_convert works
  // on an image of its own.
  for (uint32_t z = 0; z < l.depth; ++z)
    if (!surface_from_argb(img, face, level, z, texels + z * slice_texels)) return false;
  return true;
}

hresult image_convert(const image& src, pixel_format format, image& out) {
  if (src.empty() || !pixel_format_is_supported(format)) {
    out.clear();
    return D3DERR_INVALIDCALL;
  }
  // Building the result apart from out means that out may be the same object as src: src is read
  // to the end before out is replaced.
  image result;
  // The same type, size and level count give result the same faces and levels as src, so the loops
  // below can use one pair of indices for both.
  hresult r = image_create(result, src.type, format, src.width, src.height, src.depth, src.mip_levels);
  if (failed(r)) {
    out.clear();
    return r;
  }
  if (format == src.format) {
    // For an equal format the layout is the same too, so the bytes are copied; going through ARGB
    // would compress DXT blocks a second time and round floats to 8 bits.
    result.bytes = src.bytes;
  } else {
    // Reused for each level, as level_to_argb resizes it. What the hub lacks cannot come back: A8
    // to L8 gives black, because A8 enters the hub with zero colour.
    std::vector<uint32_t> texels;
    for (uint32_t face = 0; face < src.faces; ++face)
      for (uint32_t level = 0; level < src.mip_levels; ++level)
        if (!level_to_argb(src, face, level, texels) || !level_from_argb(result, face, level, texels.data())) {
          out.clear();
          return D3DERR_INVALIDCALL;
        }
  }
  out = std::move(result);
  return S_OK;
}
