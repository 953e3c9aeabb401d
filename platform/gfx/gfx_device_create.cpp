// Creation of textures, surfaces and buffers, and the copies between
// surfaces (render-target readback, stretch, update).
#include <cstring>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_system.h"
#include "platform/gfx/gl_backend.h"

namespace {

// Makes textures, buffers and standalone surfaces for a device and copies pixels between them. A
// create call checks its arguments, allocates the object, fills it through a helper and hands it
// over through finish(), which releases it on failure. Pixels live in a system copy, on the GL
// side, or both, so the copies first ask a surface for cpu_bits() and turn to the backend when
// there is none. A device without a backend is valid: it works on system copies and reports
// success for some copies that have nowhere to go. Writes into a texture's system copy mark the
// level dirty.
bool texture_format_ok(pixel_format f) {
  if (gfx_refuse_format(f)) return false;
  return pixel_format_bits(f) != 0;
}

// A width limit of 0 in the caps counts as unknown and becomes 8192. Callers apply this one number
// to width and height alike.
uint32_t max_texture_size(const gfx_device* d) {
  gfx_caps caps;
  d->get_device_caps(&caps);
  return caps.max_texture_width ? caps.max_texture_width : 8192;
}

// Fills a texture's common fields, its system copy (unless it is a render
// target of a GL device) and its level objects.
hresult setup_texture(gfx_device* device, gfx_base_texture* t, image_resource_type kind, uint32_t width,
                      uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage, pixel_format format) {
  // These fields must be set before the level objects and the GL texture are made, since both are
  // built from t.
  t->format_ = format;
  t->width_ = width;
  t->height_ = height;
  t->depth_ = depth;
  // Only cubes have six faces; the other kinds run through the same face loops once.
  t->faces_ = kind == image_resource_type::cube_texture ? 6 : 1;
  uint32_t full = image_full_mip_count(width, height, depth);
  if (usage & USAGE_AUTOGENMIPMAP) levels = 1;  // the GL side makes the chain
  // Zero asks for the full chain and larger requests are cut to it. If the full count is 9,
  // requests of 0 and 20 both give 9, and 3 stays 3.
  t->levels_ = (levels == 0 || levels > full) ? full : levels;
  t->render_target_ = (usage & USAGE_RENDERTARGET) != 0;
  t->depth_stencil_ = (usage & USAGE_DEPTHSTENCIL) != 0;
  // With a backend, render targets and depth textures get no system copy. Without one they do, so
  // a null device still has memory to work on.
  bool gl_only = device->backend_ && (t->render_target_ || t->depth_stencil_);
  if (!gl_only) {
    hresult r = image_create(t->cpu_, kind, format, width, height, depth, t->levels_);
    if (failed(r)) return r;
    t->has_cpu_ = true;
    // Each level of a new system copy starts out dirty, the same mark touch() sets after a later
    // write.
    for (uint32_t f = 0; f < t->faces_; ++f)
      for (uint32_t l = 0; l < t->levels_; ++l) t->mark_dirty(f, l);
  }
  if (kind == image_resource_type::volume_texture) {
    for (uint32_t l = 0; l < t->levels_; ++l) t->volumes_.push_back(new gfx_volume(t, l));
  } else {
    // Surfaces are stored face by face, so level l of face f sits at f * levels_ + l. With 3
    // levels, face 2 level 1 is entry 7.
    for (uint32_t f = 0; f < t->faces_; ++f)
      for (uint32_t l = 0; l < t->levels_; ++l) t->surfaces_.push_back(new gfx_surface(t, f, l));
  }
  // Comes last because the backend is handed the texture with its sizes, level count and system
  // copy already in place.
  if (device->backend_) return gl_create_texture(device->backend_, t);
  return S_OK;
}

// Callers build the object and pass the result of filling it. On failure the object is released
// here and *out keeps the null the caller stored earlier, so a half-built object never gets out.
template <typename T>
hresult finish(hresult r, T* object, T** out) {
  if (failed(r)) {
    object->release();
    return r;
  }
  *out = object;
  return S_OK;
}

// Pools are compared by number, with POOL_SCRATCH the highest accepted. Render targets and depth
// textures must be in the default pool.
bool pool_usage_ok(uint32_t usage, uint32_t pool) {
  if (pool > POOL_SCRATCH) return false;
  if ((usage & (USAGE_RENDERTARGET | USAGE_DEPTHSTENCIL)) && pool != POOL_DEFAULT) return false;
  return true;
}

}  // namespace

hresult gfx_device::create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                   pixel_format format, uint32_t pool, gfx_texture** out) {
  // Without an out pointer there is nowhere to put the result. Once it is known to be there it is
  // nulled before the other checks, so each later refusal leaves null behind.
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  uint32_t max = max_texture_size(this);
  if (width == 0 || height == 0 || width > max || height > max) return D3DERR_INVALIDCALL;
  if (!texture_format_ok(format) || !pool_usage_ok(usage, pool)) return D3DERR_INVALIDCALL;
  // Allocation waits until the arguments have passed; from here on a failure has to go through
  // finish() to free the object.
  auto* t = new gfx_texture(this, pool, usage);
  return finish<gfx_texture>(
      setup_texture(this, t, image_resource_type::texture, width, height, 1, levels, usage, format), t, out);
}

hresult gfx_device::create_cube_texture(uint32_t edge, uint32_t levels, uint32_t usage, pixel_format format,
                                        uint32_t pool, gfx_cube_texture** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // One edge serves as width and height, so a single comparison covers both.
  if (edge == 0 || edge > max_texture_size(this)) return D3DERR_INVALIDCALL;
  if (!texture_format_ok(format) || !pool_usage_ok(usage, pool)) return D3DERR_INVALIDCALL;
  auto* t = new gfx_cube_texture(this, pool, usage);
  return finish<gfx_cube_texture>(
      setup_texture(this, t, image_resource_type::cube_texture, edge, edge, 1, levels, usage, format), t, out);
}

hresult gfx_device::create_volume_texture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                          uint32_t usage, pixel_format format, uint32_t pool,
                                          gfx_volume_texture** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  gfx_caps caps;
  get_device_caps(&caps);
  // Volumes have their own limit, applied to all three sides, with 2048 standing in when the caps
  // give 0.
  uint32_t max = caps.max_volume_extent ? caps.max_volume_extent : 2048;
  if (width == 0 || height == 0 || depth == 0 || width > max || height > max || depth > max)
    return D3DERR_INVALIDCALL;
  // Refused whatever the pool, so pool_usage_ok() below can only fail a volume for its pool
  // number.
  if (usage & (USAGE_RENDERTARGET | USAGE_DEPTHSTENCIL)) return D3DERR_INVALIDCALL;
  if (!texture_format_ok(format) || !pool_usage_ok(usage, pool)) return D3DERR_INVALIDCALL;
  auto* t = new gfx_volume_texture(this, pool, usage);
  return finish<gfx_volume_texture>(
      setup_texture(this, t, image_resource_type::volume_texture, width, height, depth, levels, usage, format), t,
      out);
}

hresult gfx_device::create_vertex_buffer(uint32_t size, uint32_t usage, uint32_t fvf, uint32_t pool,
                                         gfx_vertex_buffer** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (size == 0 || pool > POOL_SCRATCH) return D3DERR_INVALIDCALL;
  // An fvf of 0 means no fixed vertex format and skips this test. Otherwise the code must decode
  // and the buffer must hold at least one vertex: with a stride of 24, a size of 20 is refused.
  if (fvf != 0 && (!fvf_decode(fvf).valid || size < fvf_stride(fvf))) return D3DERR_INVALIDCALL;
  auto* b = new gfx_vertex_buffer(this, size, usage, fvf, pool);
  // Without a backend there is no GL buffer to make, and the new object alone counts as success.
  hresult r = backend_ ? gl_create_buffer(backend_, b) : S_OK;
  return finish<gfx_vertex_buffer>(r, b, out);
}

hresult gfx_device::create_index_buffer(uint32_t size, uint32_t usage, pixel_format format, uint32_t pool,
                                        gfx_index_buffer** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (size == 0 || pool > POOL_SCRATCH || (format != FMT_INDEX16 && format != FMT_INDEX32))
    return D3DERR_INVALIDCALL;
  auto* b = new gfx_index_buffer(this, size, usage, format, pool);
  hresult r = backend_ ? gl_create_buffer(backend_, b) : S_OK;
  return finish<gfx_index_buffer>(r, b, out);
}

namespace {

// Gives a standalone surface its storage: a GL surface if gl_side is set and a backend exists,
// otherwise a one-level system image. Since has_cpu_ is set only after image_create() succeeds, it
// can be relied on to mean that the image exists.
hresult make_surface(gfx_device* device, gfx_surface* s, bool gl_side) {
  if (gl_side && device->backend_) return gl_create_surface(device->backend_, s);
  if (s->depth_) return S_OK;  // depth without GL holds nothing
  hresult r = image_create(s->cpu_, image_resource_type::texture, s->format_, s->width_, s->height_, 1, 1);
  if (failed(r)) return r;
  s->has_cpu_ = true;
  return S_OK;
}

}  // namespace

hresult gfx_device::create_render_target(uint32_t width, uint32_t height, pixel_format format, uint32_t multisample,
                                         uint32_t, bool lockable, gfx_surface** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  uint32_t max = max_texture_size(this);
  // Block-compressed formats are refused here although textures accept them, since they cannot be
  // rendered into.
  if (width == 0 || height == 0 || width > max || height > max || !texture_format_ok(format) ||
      pixel_format_is_dxt(format))
    return D3DERR_INVALIDCALL;
  auto* s = new gfx_surface(this, POOL_DEFAULT, USAGE_RENDERTARGET, format, width, height, multisample);
  s->lockable_ = lockable;
  return finish<gfx_surface>(make_surface(this, s, true), s, out);
}

hresult gfx_device::create_depth_stencil_surface(uint32_t width, uint32_t height, pixel_format format,
                                                 uint32_t multisample, uint32_t, bool, gfx_surface** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (width == 0 || height == 0 || gfx_refuse_format(format)) return D3DERR_INVALIDCALL;
  // Only these four depth formats are accepted; a format that passes gfx_refuse_format() still has
  // to be one of them.
  if (format != FMT_D16 && format != FMT_D24X8 && format != FMT_D24S8 && format != FMT_D24X4S4)
    return D3DERR_INVALIDCALL;
  auto* s = new gfx_surface(this, POOL_DEFAULT, USAGE_DEPTHSTENCIL, format, width, height, multisample);
  return finish<gfx_surface>(make_surface(this, s, true), s, out);
}

hresult gfx_device::create_offscreen_plain_surface(uint32_t width, uint32_t height, pixel_format format,
                                                   uint32_t pool, gfx_surface** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // The managed pool is refused, while default, system memory and scratch pass.
  if (width == 0 || height == 0 || pool == POOL_MANAGED || pool > POOL_SCRATCH || !texture_format_ok(format))
    return D3DERR_INVALIDCALL;
  auto* s = new gfx_surface(this, pool, 0, format, width, height);
  s->lockable_ = true;
  // Passing false keeps the pixels in a system copy even when there is a backend, so the copies
  // below can read such a surface directly.
  return finish<gfx_surface>(make_surface(this, s, false), s, out);
}

// ---------------------------------------------------------------- copies

namespace {

// Each side steps by its own pitch, so padding at row ends is skipped and not copied. row_bytes
// must fit in both pitches, and the two blocks must not overlap, as memcpy requires. The offsets
// are widened to size_t before multiplying so that they do not wrap at 32 bits where size_t is
// wider.
void copy_rows(const uint8_t* src, uint32_t src_pitch, uint8_t* dst, uint32_t dst_pitch, uint32_t row_bytes,
               uint32_t rows) {
  for (uint32_t y = 0; y < rows; ++y)
    std::memcpy(dst + static_cast<size_t>(y) * dst_pitch, src + static_cast<size_t>(y) * src_pitch, row_bytes);
}

// Right and bottom are exclusive and empty rectangles fail. On a 64 by 64 surface {0,0,64,64}
// passes, while {0,0,65,64} and {8,8,8,16} do not. The sign tests come first, so the casts to
// unsigned only see positive values.
bool rect_inside(const win_rect& r, gfx_surface* s) {
  return r.left >= 0 && r.top >= 0 && r.right > r.left && r.bottom > r.top &&
         static_cast<uint32_t>(r.right) <= s->width() && static_cast<uint32_t>(r.bottom) <= s->height();
}

win_rect whole(gfx_surface* s) {
  return win_rect{0, 0, static_cast<int32_t>(s->width()), static_cast<int32_t>(s->height())};
}

// Only a surface that belongs to a texture has a container to mark; a standalone one needs
// nothing.
void touch(gfx_surface* s) {
  if (s->container_) s->container_->mark_dirty(s->face_, s->level_);
}

}  // namespace

hresult gfx_device::get_render_target_data(gfx_surface* rt, gfx_surface* dest) {
  if (!rt || !dest || !rt->render_target_) return D3DERR_INVALIDCALL;
  // Readback neither scales nor converts, so size and format must match exactly.
  if (rt->width() != dest->width() || rt->height() != dest->height() || rt->format() != dest->format())
    return D3DERR_INVALIDCALL;
  uint8_t* out = dest->cpu_bits();
  if (!out || dest->pool_ != POOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
  // A target with a system copy is copied row by row; one without is read back through GL straight
  // into the destination's memory.
  const uint8_t* src = rt->cpu_bits();
  if (src) {
    uint32_t row = rt->width() * (pixel_format_bits(rt->format()) / 8);
    copy_rows(src, rt->cpu_pitch(), out, dest->cpu_pitch(), row, rt->height());
    touch(dest);
    return S_OK;
  }
  if (!backend_) return D3DERR_INVALIDCALL;
  hresult r = gl_read_surface(backend_, rt, nullptr, out, dest->cpu_pitch());
  touch(dest);
  return r;
}

hresult gfx_device::stretch_rect(gfx_surface* source, const win_rect* source_rect, gfx_surface* dest,
                                 const win_rect* dest_rect, uint32_t filter) {
  if (!source || !dest || source == dest || filter > TEXF_LINEAR) return D3DERR_INVALIDCALL;
  // The destination may be a render target in its own right or a level of a render-target texture.
  if (!dest->render_target_ && !(dest->container_ && dest->container_->render_target_)) return D3DERR_INVALIDCALL;
  win_rect sr = source_rect ? *source_rect : whole(source);
  win_rect dr = dest_rect ? *dest_rect : whole(dest);
  if (!rect_inside(sr, source) || !rect_inside(dr, dest)) return D3DERR_INVALIDCALL;
  // Only this path passes the filter on. It needs both surfaces to be without system copies; mixed
  // pairs go through the loop below.
  if (backend_ && !source->cpu_bits() && !dest->cpu_bits())
    return gl_stretch_rect(backend_, source, sr, dest, dr, filter);
  // System copies (null device, or a plain surface as source): point sampling.
  const uint8_t* src = source->cpu_bits();
  // With a backend, a source without system memory reaches this point only if the destination has
  // some, and that pairing is refused. Without a backend there is nothing to read and the call
  // succeeds.
  if (!src) return backend_ ? D3DERR_INVALIDCALL : S_OK;
  uint32_t bpp = pixel_format_bits(source->format()) / 8;
  if (bpp == 0 || source->format() != dest->format()) return D3DERR_INVALIDCALL;
  uint8_t* dst = dest->cpu_bits();
  std::vector<uint8_t> staging;
  uint32_t dpitch = dest->cpu_pitch();
  // The destination lives on the GL side only, so the scaled pixels are gathered in a tightly
  // packed block the size of the target rectangle. A rectangle 10 pixels wide at 4 bytes each
  // gives a pitch of 40.
  if (!dst) {
    if (!backend_) return S_OK;
    dpitch = static_cast<uint32_t>(dr.right - dr.left) * bpp;
    staging.resize(static_cast<size_t>(dpitch) * static_cast<uint32_t>(dr.bottom - dr.top));
  }
  int32_t dw = dr.right - dr.left, dh = dr.bottom - dr.top;
  int32_t sw = sr.right - sr.left, sh = sr.bottom - sr.top;
  for (int32_t y = 0; y < dh; ++y) {
    // Adding half the source size samples near the middle of each step. Shrinking 4 rows to 2
    // picks rows 1 and 3; growing 2 rows to 4 picks 0, 0, 1, 1. The result stays below sh, and the
    // 64-bit product keeps large sizes from overflowing.
    int32_t sy = sr.top + static_cast<int32_t>((static_cast<int64_t>(y) * sh + sh / 2) / dh);
    for (int32_t x = 0; x < dw; ++x) {
      int32_t sx = sr.left + static_cast<int32_t>((static_cast<int64_t>(x) * sw + sw / 2) / dw);
      const uint8_t* from = src + static_cast<size_t>(sy) * source->cpu_pitch() + static_cast<size_t>(sx) * bpp;
      // System memory is addressed from the surface's corner, so dr.left and dr.top are added;
      // staging holds the rectangle alone and starts at zero.
      uint8_t* to = dst ? dst + static_cast<size_t>(dr.top + y) * dpitch + static_cast<size_t>(dr.left + x) * bpp
                        : staging.data() + static_cast<size_t>(y) * dpitch + static_cast<size_t>(x) * bpp;
      std::memcpy(to, from, bpp);
    }
  }
  if (dst) {
    touch(dest);
    return S_OK;
  }
  return gl_write_surface(backend_, dest, dr, staging.data(), dpitch);
}

hresult gfx_device::update_surface(gfx_surface* source, const win_rect* source_rect, gfx_surface* dest,
                                   const win_point* dest_point) {
  if (!source || !dest || source->format() != dest->format()) return D3DERR_INVALIDCALL;
  const uint8_t* src = source->cpu_bits();
  if (!src) return D3DERR_INVALIDCALL;
  win_rect sr = source_rect ? *source_rect : whole(source);
  if (!rect_inside(sr, source)) return D3DERR_INVALIDCALL;
  win_point p = dest_point ? *dest_point : win_point{0, 0};
  // The target rectangle takes the source rectangle's size, so this copy never scales.
  win_rect dr{p.x, p.y, p.x + (sr.right - sr.left), p.y + (sr.bottom - sr.top)};
  if (!rect_inside(dr, dest)) return D3DERR_INVALIDCALL;
  uint32_t bpp = pixel_format_bits(source->format()) / 8;
  if (bpp == 0 || pixel_format_is_dxt(source->format())) {
    // Compressed levels copy whole.
    if (source_rect || dest_point || source->width() != dest->width() || source->height() != dest->height())
      return D3DERR_INVALIDCALL;
    uint8_t* dst = dest->cpu_bits();
    if (!dst) return D3DERR_INVALIDCALL;
    // Rows are counted in blocks four pixels high, rounded up: a height of 10 gives 3. The whole
    // source pitch is copied for each, so the destination's pitch must be no smaller.
    uint32_t rows = (source->height() + 3) / 4;
    copy_rows(src, source->cpu_pitch(), dst, dest->cpu_pitch(), source->cpu_pitch(), rows);
    touch(dest);
    return S_OK;
  }
  // Points at the rectangle's first pixel. Both ways out below step from it by the full source
  // pitch to reach the next row.
  const uint8_t* from = src + static_cast<size_t>(sr.top) * source->cpu_pitch() + static_cast<size_t>(sr.left) * bpp;
  uint32_t row = static_cast<uint32_t>(sr.right - sr.left) * bpp;
  uint32_t rows = static_cast<uint32_t>(sr.bottom - sr.top);
  if (uint8_t* dst = dest->cpu_bits()) {
    copy_rows(from, source->cpu_pitch(), dst + static_cast<size_t>(dr.top) * dest->cpu_pitch() + dr.left * bpp,
              dest->cpu_pitch(), row, rows);
    touch(dest);
    return S_OK;
  }
  // A null device has no GL copy to write, so the checked call just succeeds.
  if (!backend_) return S_OK;
  return gl_write_surface(backend_, dest, dr, from, source->cpu_pitch());
}

hresult gfx_device::update_texture(gfx_base_texture* source, gfx_base_texture* dest) {
  if (!source || !dest || source->type_ != dest->type_ || source->format_ != dest->format_ || !source->has_cpu_)
    return D3DERR_INVALIDCALL;
  // The source may have more levels than the destination, and the surplus is ignored: with 9
  // against 3, levels 0 to 2 are copied.
  if (source->width_ != dest->width_ || source->height_ != dest->height_ || source->depth_ != dest->depth_ ||
      source->levels_ < dest->levels_ || !dest->has_cpu_)
    return D3DERR_INVALIDCALL;
  // Both system copies must be available before the first level is written, so a failure here
  // leaves the destination's pixels untouched.
  if (!source->restore_cpu() || !dest->restore_cpu()) return D3DERR_INVALIDCALL;
  for (uint32_t f = 0; f < dest->faces_; ++f)
    for (uint32_t l = 0; l < dest->levels_; ++l) {
      // The source's byte count serves both sides, because equal format and dimensions give level
      // l the same size in each.
      const image_level& sl = source->cpu_.levels[l];
      std::memcpy(dest->cpu_.data(f, l), source->cpu_.data(f, l), sl.size);
      dest->mark_dirty(f, l);
    }
  return S_OK;
}
