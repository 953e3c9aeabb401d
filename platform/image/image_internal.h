#pragma once
// Shared between the image layer's files; not for callers outside platform/image.
#include "platform/image/image.h"

#include <vector>

// Fills the layout fields of `out` (no allocation): what image_create would
// make. Lets readers check a file's claimed size before allocating for it.
hresult image_plan(image& out, image_resource_type type, pixel_format format, uint32_t width, uint32_t height,
                   uint32_t depth, uint32_t mip_levels);

// Whether a picture of this size keeps within image_max_side and
// image_max_texels; image_size_allowed logs a refusal, `what` naming the
// file kind.
inline bool image_within_limits(uint32_t width, uint32_t height, uint32_t depth) {
  return width <= image_max_side && height <= image_max_side && depth <= image_max_side &&
         uint64_t{width} * height * depth <= image_max_texels;
}
bool image_size_allowed(const char* what, uint32_t width, uint32_t height, uint32_t depth);

// The size the extended loader makes of the file's image `src` (its type and
// top-level size), within the limits; D3DERR_INVALIDCALL when the sizes asked
// for outright pass them.
hresult image_load_size(const image_load_options& options, const image& src, uint32_t& width, uint32_t& height,
                        uint32_t& depth);

// One depth slice of one surface as A8R8G8B8 texels, rows top to bottom.
bool surface_to_argb(const image& img, uint32_t face, uint32_t level, uint32_t slice, std::vector<uint32_t>& out);
bool surface_from_argb(image& img, uint32_t face, uint32_t level, uint32_t slice, const uint32_t* texels);

// A whole level (every slice) as A8R8G8B8, slice after slice.
bool level_to_argb(const image& img, uint32_t face, uint32_t level, std::vector<uint32_t>& out);
bool level_from_argb(image& img, uint32_t face, uint32_t level, const uint32_t* texels);

// Resamples a w x h x d block of A8R8G8B8 texels; `filter` is a D3DX filter
// value with the flag bits already removed.
bool resample_argb(const uint32_t* src, uint32_t w, uint32_t h, uint32_t d, uint32_t* dst, uint32_t dw, uint32_t dh,
                   uint32_t dd, uint32_t filter);

// The whole file; D3DERR_NOTFOUND when it cannot be opened.
hresult read_whole_file(const char* path, std::vector<uint8_t>& out);

// DDS container.
bool dds_is(const uint8_t* data, size_t size);
hresult dds_read(const uint8_t* data, size_t size, image& out, image_info* info);
hresult dds_info(const uint8_t* data, size_t size, image_info& info);
hresult dds_write(const image& img, std::vector<uint8_t>& out);

// Files decoded and encoded through stb_image.
bool codec_detect(const uint8_t* data, size_t size, image_file_format& format);
hresult codec_read(const uint8_t* data, size_t size, image& out, image_info* info);
hresult codec_info(const uint8_t* data, size_t size, image_info& info);
hresult codec_write(const image& img, image_file_format file_format, int jpeg_quality, std::vector<uint8_t>& out);

inline uint32_t read_le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8); }
inline uint32_t read_le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline void write_le16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void write_le32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
