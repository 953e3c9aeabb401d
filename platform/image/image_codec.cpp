// JPEG, PNG, BMP and TGA through stb_image (decoding; PNG, JPEG and TGA
// encoding through stb_image_write). BMP is written here, as 24 or 32 bit.
#include "platform/image/image_internal.h"
#include "platform/log.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <climits>
#include <cstring>

namespace {

bool starts_with(const uint8_t* data, size_t size, const char* magic, size_t n) {
  return size >= n && std::memcmp(data, magic, n) == 0;
}

// TGA has no magic; accept the header shapes stb_image decodes: no or an
// 8-bit palette, and colour-mapped, true-colour or grey images, raw or RLE.
bool looks_like_tga(const uint8_t* d, size_t size) {
  if (size < 18 || d[1] > 1) return false;
  const uint8_t kind = d[2] & ~8u;
  if (kind != 1 && kind != 2 && kind != 3) return false;
  if ((kind == 1) != (d[1] == 1)) return false;
  const uint32_t width = read_le16(d + 12), height = read_le16(d + 14);
  const uint8_t bits = d[16];
  return width > 0 && height > 0 && (bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32);
}

// The file size a raw true-colour or grey TGA needs for all its texels; 0
// for the other kinds. The decoder copies such texels a row at a time and
// leaves a row the file cannot fill untouched, so a file cut short would
// bring whatever the heap held there; its other kinds read missing bytes as
// zeros.
size_t tga_raw_file_size(const uint8_t* d) {
  const uint8_t kind = d[2], bits = d[16];
  if (d[1] != 0 || (kind != 2 && kind != 3)) return 0;
  if (bits == 15 || (bits == 16 && kind == 2)) return 0;  // 16-bit colour is read texel by texel
  const size_t width = read_le16(d + 12), height = read_le16(d + 14);
  return 18 + size_t{d[0]} + width * height * (bits / 8u);
}

// The fewest bytes a file of this format could hold its declared texels
// in, header included; 0 where no bound is known. Raw TGA and BMP hold every
// texel: exactly their header and texel bytes (BMP rows padded to four
// bytes). A run-length TGA at best holds every 128 texels in one run (its
// count byte and one texel). A PNG's filtered rows shrink under deflate at
// most 1032 to one: a 258-byte match in a one-bit length code and a one-bit
// distance code. A JPEG codes every 8 x 8 block of each of its components at
// least once, in at least one bit; its components together have at least
// half as many blocks as the picture has (sampling factors of 4 x 1 and
// 1 x 4 come nearest), so it holds at least one byte a 1024 texels.
uint64_t least_file_bytes(const uint8_t* d, size_t size, image_file_format format, uint32_t width,
                          uint32_t height) {
  const uint64_t texels = uint64_t{width} * height;
  switch (format) {
    case image_file_format::tga: {
      const uint64_t texel_bytes = (d[16] + 7u) / 8u;
      const uint64_t palette = d[1] == 1 ? uint64_t{read_le16(d + 5)} * ((d[7] + 7u) / 8u) : 0;
      const uint64_t header = 18 + uint64_t{d[0]} + palette;
      if (d[2] & 8) return header + (texels + 127) / 128 * (1 + texel_bytes);
      return header + texels * texel_bytes;
    }
    case image_file_format::bmp: {
      if (size < 30) return 0;
      const uint32_t header = read_le32(d + 14);
      const uint64_t bits = header == 12 ? read_le16(d + 24) : read_le16(d + 28);
      return 14 + uint64_t{header} + (uint64_t{width} * bits + 31) / 32 * 4 * height;
    }
    case image_file_format::png: {
      if (size < 29) return 0;
      static constexpr uint8_t channels[7] = {1, 0, 3, 1, 2, 0, 4};
      const uint8_t depth = d[24], colour = d[25];
      const uint64_t bits = colour < 7 ? uint64_t{depth} * channels[colour] : 0;
      const uint64_t rows = uint64_t{height} * (1 + (uint64_t{width} * bits + 7) / 8);
      return 8 + 25 + 12 + (rows + 1031) / 1032;
    }
    case image_file_format::jpg: return (texels + 1023) / 1024;
    default: return 0;
  }
}

// Whether a file is so much shorter than any file of its format holding
// its declared texels could be that decoding it would mostly make up texels
// (the decoders read what a file lacks as zeros) at a cost out of all
// proportion to its size: 18 bytes declaring 12288 x 4112 would take
// seconds and gigabytes. A file is refused when it holds less than half of
// least_file_bytes and the picture has more than 65536 texels. A file cut
// short by less than half still loads, the texels it lacks black, and so
// does a picture of up to 256 x 256 texels, which costs nothing to decode
// however short its file.
constexpr uint64_t short_file_texels = 65536;

bool far_too_short(const uint8_t* d, size_t size, const image_info& info) {
  if (uint64_t{info.width} * info.height <= short_file_texels) return false;
  const uint64_t least = least_file_bytes(d, size, info.file_format, info.width, info.height);
  if (uint64_t{size} * 2 >= least) return false;
  platform_log("image: %ux%u file of %zu bytes is far shorter than any file of its kind holding it (%llu bytes)",
               info.width, info.height, size, static_cast<unsigned long long>(least));
  return true;
}

// Every PNG chunk must fit in the file. The decoder sizes its buffer for
// the compressed data by the lengths the chunks declare before it reads
// them, so a file of a hundred bytes could otherwise have it reserve 2 GB;
// such a file would fail for lack of data anyway.
bool png_chunks_fit(const uint8_t* d, size_t size) {
  size_t at = 8;
  while (size - at >= 12) {
    const size_t length = (static_cast<size_t>(d[at]) << 24) | (static_cast<size_t>(d[at + 1]) << 16) |
                          (static_cast<size_t>(d[at + 2]) << 8) | d[at + 3];
    if (length > size - at - 12) return false;
    if (std::memcmp(d + at + 4, "IEND", 4) == 0) return true;
    at += 12 + length;
  }
  return true;
}

// stb counts the channels the file holds: 1 and 2 are grey (luminance, as
// the loader reports such files), 2 and 4 carry alpha.
pixel_format file_format_for(int channels) {
  switch (channels) {
    case 1: return FMT_L8;
    case 2: return FMT_A8L8;
    case 4: return FMT_A8R8G8B8;
    default: return FMT_X8R8G8B8;
  }
}

void append_bytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  const auto* bytes = static_cast<const uint8_t*>(data);
  try {
    out->insert(out->end(), bytes, bytes + size);
  } catch (...) {
    out->clear();
  }
}

void put_le32(std::vector<uint8_t>& v, uint32_t x) {
  uint8_t b[4];
  write_le32(b, x);
  v.insert(v.end(), b, b + 4);
}

void put_le16(std::vector<uint8_t>& v, uint32_t x) {
  uint8_t b[2];
  write_le16(b, x);
  v.insert(v.end(), b, b + 2);
}

// Rows bottom-up, each padded to four bytes; 32-bit texels as B, G, R, A.
void write_bmp(const uint32_t* texels, uint32_t width, uint32_t height, bool alpha, std::vector<uint8_t>& out) {
  const uint32_t bytes_per_texel = alpha ? 4 : 3;
  const uint32_t row = (width * bytes_per_texel + 3) & ~3u;
  const uint32_t pixels_size = row * height;
  out.reserve(54 + pixels_size);
  out.push_back('B');
  out.push_back('M');
  put_le32(out, 54 + pixels_size);
  put_le32(out, 0);
  put_le32(out, 54);
  put_le32(out, 40);
  put_le32(out, width);
  put_le32(out, height);
  put_le16(out, 1);
  put_le16(out, bytes_per_texel * 8);
  put_le32(out, 0);  // uncompressed
  put_le32(out, pixels_size);
  put_le32(out, 2835);  // 72 dpi in pixels per metre
  put_le32(out, 2835);
  put_le32(out, 0);
  put_le32(out, 0);
  for (uint32_t y = height; y-- > 0;) {
    const size_t start = out.size();
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t c = texels[static_cast<size_t>(y) * width + x];
      out.push_back(static_cast<uint8_t>(c));
      out.push_back(static_cast<uint8_t>(c >> 8));
      out.push_back(static_cast<uint8_t>(c >> 16));
      if (alpha) out.push_back(static_cast<uint8_t>(c >> 24));
    }
    out.resize(start + row, 0);
  }
}

}  // namespace

bool codec_detect(const uint8_t* data, size_t size, image_file_format& format) {
  if (starts_with(data, size, "\xFF\xD8\xFF", 3))
    format = image_file_format::jpg;
  else if (starts_with(data, size, "\x89PNG\r\n\x1A\n", 8))
    format = image_file_format::png;
  else if (starts_with(data, size, "BM", 2))
    format = image_file_format::bmp;
  else if (looks_like_tga(data, size))
    format = image_file_format::tga;
  else
    return false;
  return true;
}

hresult codec_info(const uint8_t* data, size_t size, image_info& info) {
  image_file_format file_format;
  if (!codec_detect(data, size, file_format) || size > INT_MAX) return D3DXERR_INVALIDDATA;
  if (file_format == image_file_format::png && !png_chunks_fit(data, size)) {
    platform_log("image: a PNG chunk runs past the end of the file");
    return D3DXERR_INVALIDDATA;
  }
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, static_cast<int>(size), &width, &height, &channels) || width <= 0 ||
      height <= 0)
    return D3DXERR_INVALIDDATA;
  info = image_info{};
  info.width = static_cast<uint32_t>(width);
  info.height = static_cast<uint32_t>(height);
  info.format = file_format_for(channels);
  info.file_format = file_format;
  return S_OK;
}

hresult codec_read(const uint8_t* data, size_t size, image& out, image_info* info) {
  out.clear();
  image_info found;
  hresult r = codec_info(data, size, found);
  if (failed(r)) return r;
  if (!image_size_allowed("image", found.width, found.height, 1)) return D3DXERR_INVALIDDATA;
  if (far_too_short(data, size, found)) return D3DXERR_INVALIDDATA;
  // A raw TGA cut short is decoded from a copy padded with zeros: the texels
  // it lacks come out black, as in the decoder's other kinds.
  std::vector<uint8_t> padded;
  if (found.file_format == image_file_format::tga) {
    const size_t needed = tga_raw_file_size(data);
    if (needed > size) {
      try {
        padded.assign(data, data + size);
        padded.resize(needed, 0);
      } catch (...) {
        return E_OUTOFMEMORY;
      }
      data = padded.data();
      size = needed;
    }
  }
  int width = 0, height = 0, channels = 0;
  stbi_uc* rgba = stbi_load_from_memory(data, static_cast<int>(size), &width, &height, &channels, 4);
  if (!rgba) {
    platform_log("image: cannot decode (%s)", stbi_failure_reason());
    return D3DXERR_INVALIDDATA;
  }
  r = image_create(out, image_resource_type::texture, FMT_A8R8G8B8, static_cast<uint32_t>(width),
                   static_cast<uint32_t>(height), 1, 1);
  if (succeeded(r)) {
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    uint8_t* dst = out.bytes.data();
    for (size_t i = 0; i < count; ++i) {
      dst[4 * i + 0] = rgba[4 * i + 2];
      dst[4 * i + 1] = rgba[4 * i + 1];
      dst[4 * i + 2] = rgba[4 * i + 0];
      dst[4 * i + 3] = rgba[4 * i + 3];
    }
    if (info) *info = found;
  }
  stbi_image_free(rgba);
  return r;
}

hresult codec_write(const image& img, image_file_format file_format, int jpeg_quality, std::vector<uint8_t>& out) {
  out.clear();
  std::vector<uint32_t> texels;
  if (img.empty() || !surface_to_argb(img, 0, 0, 0, texels)) return D3DERR_INVALIDCALL;
  const uint32_t width = img.levels[0].width, height = img.levels[0].height;
  if (width > INT_MAX / 4 || height > INT_MAX) return D3DERR_INVALIDCALL;
  const bool alpha = pixel_format_has_alpha(img.format);
  try {
    if (file_format == image_file_format::bmp || file_format == image_file_format::dib) {
      write_bmp(texels.data(), width, height, alpha, out);
      return S_OK;
    }
    // Grey pictures stay one channel; the reader gives them back as L8.
    const bool grey = img.format == FMT_L8;
    const int channels = grey ? 1 : alpha && file_format != image_file_format::jpg ? 4 : 3;
    std::vector<uint8_t> packed(static_cast<size_t>(width) * height * channels);
    for (size_t i = 0; i < texels.size(); ++i) {
      const uint32_t c = texels[i];
      uint8_t* p = &packed[i * channels];
      if (grey) {
        p[0] = static_cast<uint8_t>(c >> 16);
        continue;
      }
      p[0] = static_cast<uint8_t>(c >> 16);
      p[1] = static_cast<uint8_t>(c >> 8);
      p[2] = static_cast<uint8_t>(c);
      if (channels == 4) p[3] = static_cast<uint8_t>(c >> 24);
    }
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    int ok = 0;
    switch (file_format) {
      case image_file_format::png:
        ok = stbi_write_png_to_func(append_bytes, &out, w, h, channels, packed.data(), w * channels);
        break;
      case image_file_format::jpg: {
        const int quality = jpeg_quality < 1 ? 1 : jpeg_quality > 100 ? 100 : jpeg_quality;
        ok = stbi_write_jpg_to_func(append_bytes, &out, w, h, channels, packed.data(), quality);
        break;
      }
      case image_file_format::tga:
        ok = stbi_write_tga_to_func(append_bytes, &out, w, h, channels, packed.data());
        break;
      default: return D3DERR_INVALIDCALL;
    }
    if (!ok || out.empty()) {
      out.clear();
      return E_FAIL;
    }
  } catch (...) {
    out.clear();
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
