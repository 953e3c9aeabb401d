// Resampling, mip chains and the colour key. Resampling is separable (x, then
// y, then z) on floating-point texels so that a box filter averages exactly
// the area each destination texel covers, also for odd sizes.
#include "platform/image/image_internal.h"

#include <algorithm>
#include <cmath>

namespace {

struct texel4 {
  float c[4];  // a, r, g, b in 0..255
};

struct tap {
  uint32_t source;
  float weight;
};

// Which source texels each destination texel takes, and with what weight.
// An empty list means transparent black (only the no-filter case outside the
// source).
std::vector<std::vector<tap>> taps_for(uint32_t n, uint32_t m, uint32_t filter) {
  std::vector<std::vector<tap>> taps(m);
  const double scale = static_cast<double>(n) / m;
  for (uint32_t i = 0; i < m; ++i) {
    std::vector<tap>& t = taps[i];
    switch (filter) {
      case D3DX_FILTER_NONE:
        if (i < n) t.push_back({i, 1.0f});
        break;
      case D3DX_FILTER_POINT: {
        auto j = static_cast<uint32_t>((i + 0.5) * scale);
        t.push_back({std::min(j, n - 1), 1.0f});
        break;
      }
      case D3DX_FILTER_LINEAR: {
        const double centre = (i + 0.5) * scale - 0.5;
        const double lower = std::floor(centre);
        const auto frac = static_cast<float>(centre - lower);
        const auto j0 = static_cast<int64_t>(lower);
        const auto clamp = [n](int64_t j) { return static_cast<uint32_t>(std::clamp<int64_t>(j, 0, n - 1)); };
        t.push_back({clamp(j0), 1.0f - frac});
        if (frac > 0.0f) t.push_back({clamp(j0 + 1), frac});
        break;
      }
      default: {
        const double start = i * scale, end = (i + 1) * scale;
        const auto first = static_cast<uint32_t>(std::floor(start));
        const auto last = std::min(static_cast<uint32_t>(std::ceil(end)), n);
        for (uint32_t j = first; j < last; ++j) {
          const double overlap = std::min<double>(j + 1, end) - std::max<double>(j, start);
          if (overlap > 0.0) t.push_back({j, static_cast<float>(overlap / scale)});
        }
        break;
      }
    }
  }
  return taps;
}

// Resamples along one axis of a dims[0] x dims[1] x dims[2] block.
std::vector<texel4> resample_axis(const std::vector<texel4>& in, uint32_t dims[3], int axis, uint32_t size,
                                  uint32_t filter) {
  if (dims[axis] == size) return in;
  const auto taps = taps_for(dims[axis], size, filter);
  uint32_t out_dims[3] = {dims[0], dims[1], dims[2]};
  out_dims[axis] = size;
  const size_t in_stride[3] = {1, dims[0], static_cast<size_t>(dims[0]) * dims[1]};
  const size_t out_stride[3] = {1, out_dims[0], static_cast<size_t>(out_dims[0]) * out_dims[1]};
  std::vector<texel4> out(static_cast<size_t>(out_dims[0]) * out_dims[1] * out_dims[2]);
  const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
  for (uint32_t p = 0; p < dims[a2]; ++p)
    for (uint32_t q = 0; q < dims[a1]; ++q) {
      const texel4* src = in.data() + p * in_stride[a2] + q * in_stride[a1];
      texel4* dst = out.data() + p * out_stride[a2] + q * out_stride[a1];
      for (uint32_t i = 0; i < size; ++i) {
        texel4 sum{};
        for (const tap& t : taps[i]) {
          const texel4& s = src[t.source * in_stride[axis]];
          for (int k = 0; k < 4; ++k) sum.c[k] += s.c[k] * t.weight;
        }
        dst[i * out_stride[axis]] = sum;
      }
    }
  dims[axis] = size;
  return out;
}

uint32_t to_byte(float v) { return static_cast<uint32_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

// The filter part of a D3DX filter value; 0 when it names no filter.
uint32_t filter_kind(uint32_t filter) {
  if (filter == D3DX_DEFAULT) return D3DX_FILTER_BOX;
  const uint32_t kind = filter & 0xFF;
  if (kind < D3DX_FILTER_NONE || kind > D3DX_FILTER_BOX) return 0;
  // The triangle filter is served by the box filter.
  return kind == D3DX_FILTER_TRIANGLE ? D3DX_FILTER_BOX : kind;
}

}  // namespace

bool resample_argb(const uint32_t* src, uint32_t w, uint32_t h, uint32_t d, uint32_t* dst, uint32_t dw, uint32_t dh,
                   uint32_t dd, uint32_t filter) {
  if (w == 0 || h == 0 || d == 0 || dw == 0 || dh == 0 || dd == 0) return false;
  const size_t count = static_cast<size_t>(w) * h * d;
  if (w == dw && h == dh && d == dd) {
    std::copy(src, src + count, dst);
    return true;
  }
  std::vector<texel4> block(count);
  for (size_t i = 0; i < count; ++i) {
    const uint32_t c = src[i];
    block[i] = {{static_cast<float>(c >> 24), static_cast<float>((c >> 16) & 0xFF), static_cast<float>((c >> 8) & 0xFF),
                 static_cast<float>(c & 0xFF)}};
  }
  uint32_t dims[3] = {w, h, d};
  block = resample_axis(block, dims, 0, dw, filter);
  block = resample_axis(block, dims, 1, dh, filter);
  block = resample_axis(block, dims, 2, dd, filter);
  for (size_t i = 0; i < block.size(); ++i) {
    const texel4& t = block[i];
    dst[i] = (to_byte(t.c[0]) << 24) | (to_byte(t.c[1]) << 16) | (to_byte(t.c[2]) << 8) | to_byte(t.c[3]);
  }
  return true;
}

hresult image_resize(const image& src, uint32_t width, uint32_t height, uint32_t depth, uint32_t filter,
                     image& out) {
  const uint32_t kind = filter_kind(filter);
  if (src.empty() || kind == 0) {
    out.clear();
    return D3DERR_INVALIDCALL;
  }
  image result;
  hresult r = image_create(result, src.type, src.format, width, height, depth, 1);
  if (failed(r)) {
    out.clear();
    return r;
  }
  std::vector<uint32_t> source, target(static_cast<size_t>(result.width) * result.height * result.depth);
  for (uint32_t face = 0; face < src.faces; ++face) {
    const image_level& l = src.levels[0];
    if (!level_to_argb(src, face, 0, source) ||
        !resample_argb(source.data(), l.width, l.height, l.depth, target.data(), result.width, result.height,
                       result.depth, kind) ||
        !level_from_argb(result, face, 0, target.data())) {
      out.clear();
      return D3DERR_INVALIDCALL;
    }
  }
  out = std::move(result);
  return S_OK;
}

namespace {

// Whether each side of `l` is its side in `above` halved exactly or kept.
bool halves(const image_level& above, const image_level& l) {
  auto side = [](uint32_t a, uint32_t b) { return a == b || a == 2 * b; };
  return side(above.width, l.width) && side(above.height, l.height) && side(above.depth, l.depth);
}

// A box-filtered level of A8R8G8B8 texels whose sides are those above halved
// or kept, byte by byte in whole numbers. The float path sums exact halves,
// quarters or eighths and rounds half up, so the result is the same: the
// sum of the 2, 4 or 8 texels plus half the divisor, shifted down.
void halve_argb(const uint8_t* src, const image_level& above, uint8_t* dst, const image_level& l) {
  const uint32_t nx = above.width / l.width, ny = above.height / l.height, nz = above.depth / l.depth;
  const uint32_t shift = (nx == 2) + (ny == 2) + (nz == 2);
  const uint32_t round = (1u << shift) >> 1;
  const size_t row = above.row_pitch, slice = above.slice_pitch;
  for (uint32_t z = 0; z < l.depth; ++z)
    for (uint32_t y = 0; y < l.height; ++y) {
      uint8_t* out = dst + z * static_cast<size_t>(l.slice_pitch) + y * static_cast<size_t>(l.row_pitch);
      const uint8_t* in = src + z * nz * slice + y * ny * row;
      for (uint32_t x = 0; x < l.width; ++x, in += 4 * nx, out += 4)
        for (uint32_t c = 0; c < 4; ++c) {
          uint32_t sum = 0;
          for (uint32_t k = 0; k < nz; ++k)
            for (uint32_t j = 0; j < ny; ++j)
              for (uint32_t i = 0; i < nx; ++i) sum += in[k * slice + j * row + 4 * i + c];
          out[c] = static_cast<uint8_t>((sum + round) >> shift);
        }
    }
}

}  // namespace

bool g_image_mips_through_floats = false;

hresult image_generate_mips(image& img, uint32_t mip_filter, uint32_t first_level) {
  const uint32_t kind = filter_kind(mip_filter);
  if (img.empty() || kind == 0 || first_level >= img.mip_levels) return D3DERR_INVALIDCALL;
  std::vector<uint32_t> source, target;
  for (uint32_t level = first_level + 1; level < img.mip_levels; ++level) {
    const image_level& above = img.levels[level - 1];
    const image_level& l = img.levels[level];
    if (kind == D3DX_FILTER_BOX && img.format == FMT_A8R8G8B8 && halves(above, l) && !g_image_mips_through_floats) {
      for (uint32_t face = 0; face < img.faces; ++face)
        halve_argb(img.data(face, level - 1), above, img.data(face, level), l);
      continue;
    }
    target.resize(static_cast<size_t>(l.width) * l.height * l.depth);
    for (uint32_t face = 0; face < img.faces; ++face)
      if (!level_to_argb(img, face, level - 1, source) ||
          !resample_argb(source.data(), above.width, above.height, above.depth, target.data(), l.width, l.height,
                         l.depth, kind) ||
          !level_from_argb(img, face, level, target.data()))
        return D3DERR_INVALIDCALL;
  }
  return S_OK;
}

void image_apply_colour_key(image& img, uint32_t colour_key) {
  if (colour_key == 0 || img.format != FMT_A8R8G8B8) return;
  for (size_t i = 0; i + 4 <= img.bytes.size(); i += 4)
    if (read_le32(&img.bytes[i]) == colour_key) write_le32(&img.bytes[i], 0);
}
