// Image files (DDS with its compressed, cube and volume forms; TGA, BMP, PNG,
// JPEG): the bytes go through the file description and the extended loader
// the way textures are created from files, into textures of a null device,
// into the cube and volume forms, and at the file's own sides with a whole
// chain built by each mip filter.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>

#include "fuzz/fuzz_support.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_loader.h"
#include "platform/image/image.h"

namespace {
gfx_device* device = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_quiet_logs();
  device = fuzz_null_device(64, 64);
  return 0;
}

// The largest picture the image layer takes: 16384 texels a side (the
// device's largest texture) and 64 M texels.
constexpr uint64_t largest_side = 16384;
constexpr uint64_t largest_texels = 64ull << 20;
// Pictures within those bounds but over 256 K texels once their sides are
// rounded up to powers of two are only described: decoding, scaling and
// converting one costs seconds when instrumented, which would leave little
// time for anything else, and shows nothing a smaller one does not. Pictures
// over the bounds do go to the loader, which must refuse them before
// decoding anything.
constexpr uint64_t decoded_texels = 1ull << 18;

// Mip filters for the chain built at the file's own sides: every filter, the
// default, one with flag bits and one that names no filter (refused).
constexpr uint32_t mip_filters[] = {
    D3DX_DEFAULT,       D3DX_FILTER_NONE, D3DX_FILTER_POINT, D3DX_FILTER_LINEAR, D3DX_FILTER_TRIANGLE,
    D3DX_FILTER_BOX,    D3DX_FILTER_BOX | D3DX_FILTER_DITHER | D3DX_FILTER_MIRROR, 6,
};
constexpr image_resource_type own_side_types[] = {image_resource_type::texture, image_resource_type::volume_texture,
                                                  image_resource_type::cube_texture};

// The picture at the file's own sides with a full chain: odd sides, single
// rows and columns and sides that are not powers of two reach the chain
// builder only this way, as the other loads round the sides up or keep one
// level. The last byte chooses the mip filter, the kind of texture and
// whether a colour key sends the file's own levels through the long path.
// With a box filter the chain is built once more through the float
// resampler, whose bytes the whole-number halving must give.
void load_at_own_sides(const uint8_t* data, size_t size) {
  const uint8_t choice = data[size - 1];
  image_load_options own;
  own.width = own.height = own.depth = D3DX_DEFAULT_NONPOW2;
  own.mip_filter = mip_filters[choice % std::size(mip_filters)];
  own.type = own_side_types[(choice / std::size(mip_filters)) % std::size(own_side_types)];
  if (choice & 0x80) own.colour_key = 0xFF000000u;
  image fast;
  const hresult r = image_load_memory_ex(data, size, own, fast);
  if (own.mip_filter != D3DX_DEFAULT && (own.mip_filter & 0xFF) != D3DX_FILTER_BOX &&
      (own.mip_filter & 0xFF) != D3DX_FILTER_TRIANGLE)
    return;
  image slow;
  g_image_mips_through_floats = true;
  const hresult slow_r = image_load_memory_ex(data, size, own, slow);
  g_image_mips_through_floats = false;
  if (r != slow_r || fast.format != slow.format || fast.mip_levels != slow.mip_levels || fast.bytes != slow.bytes)
    std::abort();
}

uint64_t power_of_two_at_least(uint64_t n) {
  uint64_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  image_info info;
  if (image_info_from_memory(data, size, info) != S_OK) return 0;
  const uint64_t texels = uint64_t{info.width} * info.height * info.depth;
  const bool refused = info.width > largest_side || info.height > largest_side || texels > largest_texels;
  const uint64_t rounded = power_of_two_at_least(info.width) * power_of_two_at_least(info.height) *
                           power_of_two_at_least(info.depth);
  if (!refused && rounded > decoded_texels) return 0;

  // The defaults of a texture load: size rounded up to powers of two, a
  // full chain, the file's format.
  gfx_texture* texture = nullptr;
  if (gfx_create_texture_from_memory_ex(device, data, size, gfx_texture_load{}, nullptr, &texture) == S_OK && texture)
    texture->release();
  // A picture read for its texels, as the texture cache rewrites them.
  gfx_texture_load argb;
  argb.format = FMT_A8R8G8B8;
  argb.mip_levels = 1;
  argb.width = argb.height = D3DX_DEFAULT_NONPOW2;
  argb.colour_key = 0xFF000000u;
  if (gfx_create_texture_from_memory_ex(device, data, size, argb, nullptr, &texture) == S_OK && texture)
    texture->release();

  image picture;
  image_load_options cube;
  cube.type = image_resource_type::cube_texture;
  image_load_memory_ex(data, size, cube, picture);
  image_load_options volume;
  volume.type = image_resource_type::volume_texture;
  image_load_memory_ex(data, size, volume, picture);
  load_at_own_sides(data, size);
  return 0;
}
