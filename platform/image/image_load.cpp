// The extended loader: a file's image brought to the size, level count and
// format the caller asks for, with the colour key applied, in the order D3DX
// works: decode, convert to A8R8G8B8, key, scale, build the chain, convert.
#include "platform/image/image_internal.h"
#include "platform/log.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t next_power_of_two(uint32_t v) {
  uint32_t p = 1;
  while (p < v && p < (1u << 31)) p <<= 1;
  return p;
}

bool rounds_up(uint32_t requested) { return requested == 0 || requested == D3DX_DEFAULT; }

uint32_t target_extent(uint32_t requested, uint32_t from_file) {
  if (rounds_up(requested)) return next_power_of_two(from_file);
  if (requested == D3DX_DEFAULT_NONPOW2 || requested == D3DX_FROM_FILE) return from_file;
  return requested;
}

// Rounding up can take a picture that keeps the limits past them (9000 x 5000
// becomes 16384 x 8192): the rounded sides are halved, the largest first,
// until it fits, as a device that cannot hold a size scales the picture down.
// Sizes the caller asked for outright are never changed; when they alone
// pass the limits the load is refused. A cube's height follows its width.
hresult fit_limits(const image_load_options& options, bool cube, uint32_t& width, uint32_t& height,
                   uint32_t& depth) {
  const bool free_width = rounds_up(options.width);
  const bool free_height = cube ? free_width : rounds_up(options.height);
  const bool free_depth = rounds_up(options.depth);
  while (!image_within_limits(width, height, depth)) {
    uint32_t* side = nullptr;
    if (free_width && width > 1) side = &width;
    if (free_height && height > 1 && (!side || height > *side)) side = &height;
    if (free_depth && depth > 1 && (!side || depth > *side)) side = &depth;
    if (!side) {
      platform_log("image: %ux%ux%u asked for is larger than a texture may be", width, height, depth);
      return D3DERR_INVALIDCALL;
    }
    *side /= 2;
    if (cube) height = width;
  }
  return S_OK;
}

void copy_levels(const image& from, image& to, uint32_t count) {
  for (uint32_t face = 0; face < to.faces; ++face)
    for (uint32_t level = 0; level < count; ++level)
      std::memcpy(to.data(face, level), from.data(face, level), to.levels[level].size);
}

// An image of `from`'s type, format and top size with `levels` levels, the
// first `count` of them `from`'s (which is left empty). With one face the
// levels lie at the same offsets in both, so the bytes move over and only
// the levels still to be built are added; otherwise they are copied.
hresult take_levels(image& from, uint32_t levels, uint32_t count, image& to) {
  if (from.faces != 1) {
    hresult r = image_create(to, from.type, from.format, from.width, from.height, from.depth, levels);
    if (failed(r)) return r;
    copy_levels(from, to, count);
    from.clear();
    return S_OK;
  }
  hresult r = image_plan(to, from.type, from.format, from.width, from.height, from.depth, levels);
  if (failed(r)) return r;
  to.bytes = std::move(from.bytes);
  from.clear();
  // Whatever lay past the kept levels is overwritten by the levels built.
  const size_t kept = count < to.mip_levels ? to.levels[count - 1].offset + to.levels[count - 1].size : to.face_size;
  try {
    to.bytes.resize(kept);
    to.bytes.resize(to.face_size, 0);
  } catch (...) {
    to.clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

// Reduces the file's image to the kind of texture being created.
hresult shape_for(image& src, image_resource_type type) {
  if (type == image_resource_type::cube_texture)
    return src.type == image_resource_type::cube_texture ? S_OK : D3DXERR_INVALIDDATA;
  if (type == image_resource_type::volume_texture || type == image_resource_type::volume) {
    if (src.type == image_resource_type::cube_texture) return D3DXERR_INVALIDDATA;
    src.type = image_resource_type::volume_texture;  // a 2-D image is a volume of one slice
    return S_OK;
  }
  if (src.type == image_resource_type::texture) return S_OK;
  // A cube keeps its first face with its levels; a volume its first slice.
  const bool cube = src.type == image_resource_type::cube_texture;
  image flat;
  hresult r = image_create(flat, image_resource_type::texture, src.format, src.width, src.height, 1,
                           cube ? src.mip_levels : 1);
  if (failed(r)) return r;
  if (cube)
    copy_levels(src, flat, flat.mip_levels);
  else
    std::memcpy(flat.data(0, 0), src.data(0, 0), flat.levels[0].size);
  src = std::move(flat);
  return S_OK;
}

}  // namespace

hresult image_load_size(const image_load_options& options, const image& src, uint32_t& width, uint32_t& height,
                        uint32_t& depth) {
  const bool cube = src.type == image_resource_type::cube_texture;
  width = target_extent(options.width, src.width);
  height = cube ? width : target_extent(options.height, src.height);
  depth = src.type == image_resource_type::volume_texture ? target_extent(options.depth, src.depth) : 1;
  return fit_limits(options, cube, width, height, depth);
}

hresult image_load_memory_ex(const void* data, size_t size, const image_load_options& options, image& out,
                             image_info* info) {
  out.clear();
  image src;
  image_info file_info;
  hresult r = image_read_memory(data, size, src, &file_info);
  if (failed(r)) return r;
  r = shape_for(src, options.type);
  if (failed(r)) return r;

  uint32_t width = 0, height = 0, depth = 0;
  r = image_load_size(options, src, width, height, depth);
  if (failed(r)) return r;
  const uint32_t full = image_full_mip_count(width, height, depth);
  uint32_t levels = options.mip_levels;
  if (levels == 0 || levels == D3DX_DEFAULT || levels > full)
    levels = levels == D3DX_FROM_FILE ? std::min(src.mip_levels, full) : full;
  pixel_format format = options.format;
  if (format == FMT_UNKNOWN || format == FMT_FROM_FILE) format = file_info.format;
  if (!pixel_format_is_supported(format)) return D3DERR_INVALIDCALL;

  const bool same_size = width == src.width && height == src.height && depth == src.depth;
  if (same_size && options.colour_key == 0 && format == src.format && src.mip_levels >= levels) {
    r = take_levels(src, levels, levels, out);
    if (failed(r)) return r;
    if (info) *info = file_info;
    return S_OK;
  }

  image work;
  if (src.format == FMT_A8R8G8B8) {
    work = std::move(src);
  } else {
    r = image_convert(src, FMT_A8R8G8B8, work);
    if (failed(r)) return r;
  }
  src.clear();
  image_apply_colour_key(work, options.colour_key);
  uint32_t kept = std::min(work.mip_levels, levels);
  if (!same_size) {
    image scaled;
    r = image_resize(work, width, height, depth, options.filter, scaled);
    if (failed(r)) return r;
    work = std::move(scaled);
    kept = 1;
  }
  image chain;
  r = take_levels(work, levels, kept, chain);
  if (failed(r)) return r;
  if (kept < levels) {
    r = image_generate_mips(chain, options.mip_filter, kept - 1);
    if (failed(r)) return r;
  }
  if (format == FMT_A8R8G8B8) {
    out = std::move(chain);
  } else {
    r = image_convert(chain, format, out);
    if (failed(r)) return r;
  }
  if (info) *info = file_info;
  return S_OK;
}

hresult image_load_file_ex(const char* path, const image_load_options& options, image& out, image_info* info) {
  out.clear();
  std::vector<uint8_t> bytes;
  hresult r = read_whole_file(path, bytes);
  if (failed(r)) return r;
  return image_load_memory_ex(bytes.data(), bytes.size(), options, out, info);
}
