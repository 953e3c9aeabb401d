#pragma once
// CPU images: the layer that stands in place of D3DX texture loading and
// saving. The graphics device creates its textures from an `image` and reads
// textures back into one to save them.
//
// Layout
// - Surfaces are stored face-major, then by mip level: face 0 level 0, face 0
//   level 1, ..., face 1 level 0, ... Cube faces are in the order +X, -X, +Y,
//   -Y, +Z, -Z. A volume has one face whose levels hold `depth` slices each.
// - Row 0 is the top of the image, as Direct3D keeps textures.
// - Rows are tightly packed (row pitch = width x bytes per texel; for DXT one
//   row is a row of 4x4 blocks). Each texel is laid out byte for byte as
//   Direct3D 9 keeps that format in memory: A8R8G8B8 is the little-endian
//   word 0xAARRGGBB (bytes B, G, R, A), R5G6B5 a little-endian 16-bit word,
//   V8U8 the signed bytes U then V, A32B32G32R32F the floats R, G, B, A.
//
// Conversion goes through A8R8G8B8 as the hub format. Where a format has no
// colour channel of its own the hub gets what Direct3D's sampler would return:
// A8 -> (0, 0, 0, a), L8 -> (l, l, l, 255), V8U8 -> red = u + 128,
// green = v + 128, blue = alpha = 255; R32F -> red = 255 x r, green = blue =
// alpha = 255. Float formats lose precision through the hub.
//
// Files other than DDS are decoded by stb_image and always arrive as
// A8R8G8B8 texels; the info reports the file's own format (L8 or A8L8 for a
// grey file, X8R8G8B8 when a colour file has no alpha), which the extended
// loader keeps when no format is asked for.
//
// File paths are resolved as platform/fs resolves data-tree paths
// (backslashes, letter case), and files are written through
// fs_write_file_atomic: the old file stays whole until the new one is complete.
//
// The extended loader works in D3DX's order: decode, convert to A8R8G8B8,
// replace colour-keyed texels by transparent black, scale level 0, keep the
// file's own levels when no scaling was needed and build the missing ones from
// the level above, then convert to the requested format. The triangle filter
// is served by the box filter; flag bits (dither, mirror, sRGB) are ignored.
// DXT1 blocks with transparent texels are encoded in the three-colour mode;
// DXT2 and DXT4 are decoded and encoded like DXT3 and DXT5, colour as stored.
// DDS files with the extended (DX10) header and palettised DDS are refused.
//
// Every function reports failure by its result code (D3DXERR_INVALIDDATA for
// a file that cannot be read as an image, D3DERR_INVALIDCALL for arguments
// that make no sense, E_OUTOFMEMORY, E_FAIL for file-system failures) and
// leaves its output empty on failure.
#include "platform/image/pixel_format.h"
#include "platform/result.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Sizes, level counts and formats with these values take their value from
// the file (D3DX's sentinels, kept so callers can pass them through).
constexpr uint32_t D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr uint32_t D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
constexpr uint32_t D3DX_FROM_FILE = 0xFFFFFFFDu;
constexpr pixel_format FMT_FROM_FILE = static_cast<pixel_format>(0xFFFFFFFDu);

// The largest picture a file may bring: the largest texture side a device
// offers, and a texel count whose A8R8G8B8 form (256 MB) stays within memory.
// A file declaring more is refused by the readers before decoding, so that a
// few header bytes cannot demand gigabytes (the info functions still describe
// it); the extended loader's rounding up to powers of two stays within the
// same limits. Texels are counted for one face (a volume's slices together).
constexpr uint32_t image_max_side = 16384;
constexpr uint64_t image_max_texels = uint64_t{64} << 20;

// Filter values: the low byte selects the filter, higher bits are flags
// (mirroring, dithering, sRGB) that this layer accepts and ignores.
constexpr uint32_t D3DX_FILTER_NONE = 1;
constexpr uint32_t D3DX_FILTER_POINT = 2;
constexpr uint32_t D3DX_FILTER_LINEAR = 3;
constexpr uint32_t D3DX_FILTER_TRIANGLE = 4;
constexpr uint32_t D3DX_FILTER_BOX = 5;
constexpr uint32_t D3DX_FILTER_MIRROR_U = 1u << 16;
constexpr uint32_t D3DX_FILTER_MIRROR_V = 2u << 16;
constexpr uint32_t D3DX_FILTER_MIRROR_W = 4u << 16;
constexpr uint32_t D3DX_FILTER_MIRROR = 7u << 16;
constexpr uint32_t D3DX_FILTER_DITHER = 1u << 19;
constexpr uint32_t D3DX_FILTER_DITHER_DIFFUSION = 2u << 19;
constexpr uint32_t D3DX_FILTER_SRGB_IN = 1u << 21;
constexpr uint32_t D3DX_FILTER_SRGB_OUT = 2u << 21;
constexpr uint32_t D3DX_FILTER_SRGB = 3u << 21;

// Direct3D resource types (numeric values as Direct3D 9's).
enum class image_resource_type : uint32_t {
  surface = 1,
  volume = 2,
  texture = 3,
  volume_texture = 4,
  cube_texture = 5,
};

// Image file formats (numeric values as D3DX's).
enum class image_file_format : uint32_t {
  bmp = 0,
  jpg = 1,
  tga = 2,
  png = 3,
  dds = 4,
  ppm = 5,
  dib = 6,
  hdr = 7,
  pfm = 8,
};

struct image_info {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;
  uint32_t mip_levels = 1;
  pixel_format format = FMT_UNKNOWN;
  image_resource_type resource_type = image_resource_type::texture;
  image_file_format file_format = image_file_format::bmp;
};

// One mip level; every face of a cube has the same levels.
struct image_level {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;
  uint32_t row_pitch = 0;    // bytes from one row (for DXT one row of blocks) to the next
  uint32_t slice_pitch = 0;  // bytes from one depth slice to the next
  size_t offset = 0;         // from the start of the face
  size_t size = 0;           // slice_pitch x depth
};

struct image {
  pixel_format format = FMT_UNKNOWN;
  image_resource_type type = image_resource_type::texture;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;       // above 1 only for volumes
  uint32_t faces = 1;       // 6 for cube maps
  uint32_t mip_levels = 0;  // levels.size()
  std::vector<image_level> levels;
  size_t face_size = 0;  // bytes of one face with all its levels
  std::vector<uint8_t> bytes;

  bool empty() const { return bytes.empty(); }
  // Null when face or level is out of range.
  uint8_t* data(uint32_t face, uint32_t level);
  const uint8_t* data(uint32_t face, uint32_t level) const;
  void clear();
};

// Facts about formats. Bits per texel is 4 for DXT1 and 8 for DXT2..5;
// 0 for formats this layer cannot hold (depth, index, unknown).
uint32_t pixel_format_bits(pixel_format format);
bool pixel_format_is_dxt(pixel_format format);
bool pixel_format_has_alpha(pixel_format format);
bool pixel_format_is_supported(pixel_format format);
// Levels of a full chain down to 1x1(x1).
uint32_t image_full_mip_count(uint32_t width, uint32_t height, uint32_t depth = 1);

// Allocates a zero-filled image. mip_levels 0 = full chain; larger counts are
// cut to the full chain. Faces and depth follow from the type: 6 faces for a
// cube texture, `depth` only for volume textures.
hresult image_create(image& out, image_resource_type type, pixel_format format, uint32_t width, uint32_t height,
                     uint32_t depth, uint32_t mip_levels);

// Reading: DDS (DXT1..5, cube maps, volumes, mip chains), JPEG, PNG, BMP, TGA.
hresult image_read_memory(const void* data, size_t size, image& out, image_info* info = nullptr);
hresult image_read_file(const char* path, image& out, image_info* info = nullptr);
// The file's description without decoding its texels.
hresult image_info_from_memory(const void* data, size_t size, image_info& info);
hresult image_info_from_file(const char* path, image_info& info);

// Writing: DDS keeps every face, level and slice; the other formats write the
// top level of the first face (first slice of a volume). BMP is 32 bit when
// the format has alpha, 24 bit otherwise. jpeg_quality 1..100.
hresult image_write_memory(const image& img, image_file_format file_format, std::vector<uint8_t>& out,
                           int jpeg_quality = 90);
hresult image_write_file(const char* path, const image& img, image_file_format file_format, int jpeg_quality = 90);

// Texel conversion through the hub format. `count` texels of an uncompressed
// format; DXT goes through the block functions.
bool pixels_to_argb(pixel_format format, const uint8_t* src, uint32_t count, uint32_t* out);
bool pixels_from_argb(pixel_format format, const uint32_t* src, uint32_t count, uint8_t* out);
// A 4x4 block (8 bytes DXT1, 16 bytes DXT2..5) to 16 texels in rows of 4.
bool dxt_decode_block(pixel_format format, const uint8_t* block, uint32_t out[16]);
bool dxt_encode_block(pixel_format format, const uint32_t in[16], uint8_t* block);
// Every face, level and slice of `src` in another format.
hresult image_convert(const image& src, pixel_format format, image& out);

// The top level of every face resampled to the given size (one level out).
// `filter` takes D3DX filter values; D3DX_DEFAULT is a box filter; NONE copies
// without scaling, cutting off or filling with transparent black.
hresult image_resize(const image& src, uint32_t width, uint32_t height, uint32_t depth, uint32_t filter,
                     image& out);
// Fills levels first_level + 1 .. mip_levels - 1 of every face, each from the
// level above it. D3DX_DEFAULT is a box filter.
hresult image_generate_mips(image& img, uint32_t mip_filter, uint32_t first_level = 0);
// Test switch: box-filtered A8R8G8B8 levels go through the general float
// resampler too, in place of the whole-number halving, so that tests can
// compare the two.
extern bool g_image_mips_through_floats;
// Texels equal to `colour_key` (A8R8G8B8 value) become 0x00000000. The image
// must be A8R8G8B8; 0 means no key.
void image_apply_colour_key(image& img, uint32_t colour_key);

// The extended loader's parameters, with D3DX's defaults.
struct image_load_options {
  // 0 or D3DX_DEFAULT: the file's size rounded up to a power of two;
  // D3DX_DEFAULT_NONPOW2 or D3DX_FROM_FILE: the file's size; otherwise the
  // image is scaled to this size.
  uint32_t width = D3DX_DEFAULT;
  uint32_t height = D3DX_DEFAULT;
  uint32_t depth = D3DX_DEFAULT;  // volume textures only
  // 0 or D3DX_DEFAULT: full chain; D3DX_FROM_FILE: as many as the file holds.
  uint32_t mip_levels = D3DX_DEFAULT;
  // FMT_UNKNOWN or FMT_FROM_FILE: the file's format.
  pixel_format format = FMT_UNKNOWN;
  uint32_t filter = D3DX_DEFAULT;
  uint32_t mip_filter = D3DX_DEFAULT;
  uint32_t colour_key = 0;  // ARGB; 0 = none
  // What the caller is creating: a 2-D texture takes the first face (first
  // slice) of a cube or volume file; a cube texture needs a cube file; a
  // volume texture takes a volume file or a 2-D image as one slice.
  image_resource_type type = image_resource_type::texture;
};

// `info` receives the file's own description.
hresult image_load_memory_ex(const void* data, size_t size, const image_load_options& options, image& out,
                             image_info* info = nullptr);
hresult image_load_file_ex(const char* path, const image_load_options& options, image& out,
                           image_info* info = nullptr);
