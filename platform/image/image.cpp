/*
 * Works out how an image's faces and mip levels lie in memory and answers basic questions about
 * pixel formats. image_plan checks the arguments and fills in the description without allocating
 * texels; image_create runs it first and then allocates face_size * faces zero bytes. The data
 * accessors find a level from face_size and the level's offset, so they rely on levels, face_size
 * and bytes still agreeing. Row sizes come from pixel_format_bits, whose 0 also marks a format as
 * unsupported.
 */
#include "platform/image/image.h"

#include "platform/image/image_internal.h"
#include "platform/log.h"

namespace {
uint32_t max_u32(uint32_t a, uint32_t b) { return a > b ? a : b; }
}  // namespace

// The range check looks at faces and levels, not at bytes: after image_plan alone a valid face and
// level still have no storage behind them.
uint8_t* image::data(uint32_t face, uint32_t level) {
  if (face >= faces || level >= levels.size()) return nullptr;
  return bytes.data() + face * face_size + levels[level].offset;
}

const uint8_t* image::data(uint32_t face, uint32_t level) const {
  if (face >= faces || level >= levels.size()) return nullptr;
  return bytes.data() + face * face_size + levels[level].offset;
}

void image::clear() { *this = image{}; }

uint32_t pixel_format_bits(pixel_format format) {
  switch (format) {
    case FMT_A32B32G32R32F: return 128;
    case FMT_A8R8G8B8:
    case FMT_X8R8G8B8:
    case FMT_A8B8G8R8:
    case FMT_X8B8G8R8:
    case FMT_R32F: return 32;
    case FMT_R8G8B8: return 24;
    case FMT_R5G6B5:
    case FMT_X1R5G5B5:
    case FMT_A1R5G5B5:
    case FMT_A4R4G4B4:
    case FMT_X4R4G4B4:
    case FMT_A8L8:
    case FMT_V8U8: return 16;
    case FMT_A8:
    case FMT_L8:
    case FMT_DXT2:
    case FMT_DXT3:
    case FMT_DXT4:
    case FMT_DXT5: return 8;
    case FMT_DXT1: return 4;
    default: return 0;
  }
}

bool pixel_format_is_dxt(pixel_format format) {
  return format == FMT_DXT1 || format == FMT_DXT2 || format == FMT_DXT3 || format == FMT_DXT4 || format == FMT_DXT5;
}

bool pixel_format_has_alpha(pixel_format format) {
  switch (format) {
    case FMT_A8R8G8B8:
    case FMT_A8B8G8R8:
    case FMT_A1R5G5B5:
    case FMT_A4R4G4B4:
    case FMT_A8:
    case FMT_A8L8:
    case FMT_A32B32G32R32F:
    // DXT1 counts because its three-colour mode has a transparent entry, so codec_write saves even
    // a fully opaque DXT1 image as a 32-bit BMP.
    case FMT_DXT1:
    case FMT_DXT2:
    case FMT_DXT3:
    case FMT_DXT4:
    case FMT_DXT5: return true;
    default: return false;
  }
}

bool pixel_format_is_supported(pixel_format format) { return pixel_format_bits(format) != 0; }

uint32_t image_full_mip_count(uint32_t width, uint32_t height, uint32_t depth) {
  // The largest side decides: 256 x 64 gives 9 levels, and 5 gives 3 (5, 2, 1), since halving
  // rounds down.
  uint32_t largest = max_u32(max_u32(width, height), depth);
  uint32_t count = 1;
  while (largest > 1) {
    largest >>= 1;
    ++count;
  }
  return count;
}

bool image_size_allowed(const char* what, uint32_t width, uint32_t height, uint32_t depth) {
  if (image_within_limits(width, height, depth)) return true;
  platform_log("%s: picture of %ux%ux%u texels is larger than a texture may be", what, width, height, depth);
  return false;
}

hresult image_plan(image& out, image_resource_type type, pixel_format format, uint32_t width, uint32_t height,
                   uint32_t depth, uint32_t mip_levels) {
  // Clearing before the checks is what leaves the output empty on each early return below.
  out.clear();
  // Direct3D 9 textures stay far below these; the bound keeps size arithmetic
  // in 64 bits free of overflow.
  constexpr uint32_t max_extent = 1u << 16;
  if (!pixel_format_is_supported(format) || width == 0 || height == 0 || width > max_extent ||
      height > max_extent)
    return D3DERR_INVALIDCALL;
  // Must come before the depth check, so that a depth of 0 is accepted for types that have no
  // depth.
  if (type != image_resource_type::volume_texture && type != image_resource_type::volume) depth = 1;
  if (depth == 0 || depth > max_extent) return D3DERR_INVALIDCALL;
  uint32_t full = image_full_mip_count(width, height, depth);
  // Sentinels such as D3DX_DEFAULT are larger than a full chain and so end up as the full chain
  // too.
  if (mip_levels == 0 || mip_levels > full) mip_levels = full;

  const bool dxt = pixel_format_is_dxt(format);
  const uint64_t bits = pixel_format_bits(format);
  uint64_t offset = 0;
  std::vector<image_level> levels(mip_levels);
  for (uint32_t i = 0; i < mip_levels; ++i) {
    image_level& l = levels[i];
    l.width = max_u32(width >> i, 1);
    l.height = max_u32(height >> i, 1);
    l.depth = max_u32(depth >> i, 1);
    uint64_t row, rows;
    if (dxt) {
      // 16 texels of `bits` bits are bits * 2 bytes: 8 for DXT1, 16 for the others. Rounding up
      // means a 2 x 2 or 1 x 1 level still takes one whole block.
      row = (l.width + 3) / 4 * bits * 2;  // 16 texels per block
      rows = (l.height + 3) / 4;
    } else {
      row = l.width * bits / 8;
      rows = l.height;
    }
    uint64_t slice = row * rows;
    // Both pitches are stored in 32 bits, so a larger slice must be refused before the casts
    // below.
    if (slice > 0xFFFFFFFFu) return E_OUTOFMEMORY;
    l.row_pitch = static_cast<uint32_t>(row);
    l.slice_pitch = static_cast<uint32_t>(slice);
    l.offset = static_cast<size_t>(offset);
    l.size = static_cast<size_t>(slice * l.depth);
    offset += slice * l.depth;
  }
  const uint32_t faces = type == image_resource_type::cube_texture ? 6 : 1;
  const uint64_t total = offset * faces;
  // Above 4 GiB is no texture this program makes; refuse rather than try.
  if (total > (uint64_t{1} << 32)) return E_OUTOFMEMORY;
  out.format = format;
  out.type = type;
  out.width = width;
  out.height = height;
  out.depth = depth;
  out.faces = faces;
  out.mip_levels = mip_levels;
  out.levels = std::move(levels);
  // After the loop offset is the sum of the level sizes, which is the distance from one face to
  // the next.
  out.face_size = static_cast<size_t>(offset);
  return S_OK;
}

hresult image_create(image& out, image_resource_type type, pixel_format format, uint32_t width, uint32_t height,
                     uint32_t depth, uint32_t mip_levels) {
  hresult r = image_plan(out, type, format, width, height, depth, mip_levels);
  if (failed(r)) return r;
  try {
    out.bytes.assign(out.face_size * out.faces, 0);
  } catch (...) {
    // image_plan has already filled in the description; without this a failed allocation would
    // leave levels that point at no bytes.
    out.clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
