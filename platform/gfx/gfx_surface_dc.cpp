// Drawing contexts on surfaces: the surface's pixels copied into a canvas,
// painted there with the canvas's GDI-like operations, and converted back
// into the surface's format when the context is released.
#include <cstring>

#include "platform/canvas/canvas.h"
#include "platform/gfx/gfx_resources.h"

namespace {

// Only these three formats have the packing and unpacking code that get_dc and release_dc need; a
// surface of another format gets no drawing context.
bool convertible(pixel_format f) { return f == FMT_R5G6B5 || f == FMT_X8R8G8B8 || f == FMT_A8R8G8B8; }

// 5 and 6 bits widened to 8 and back, rounded.
uint32_t widen(uint32_t v, uint32_t top) { return (v * 255 + top / 2) / top; }
// Undoes widen for 5 and 6 bit values: 16 of 31 widens to 132, and (132 * 31 + 127) / 255 gives 16
// again, so unpainted R5G6B5 pixels survive the trip.
uint32_t narrow(uint32_t v, uint32_t top) { return (v * top + 127) / 255; }

// Expands to opaque A8R8G8B8: 0x8410 holds 16, 32, 16 and becomes 0xFF848284.
uint32_t from_r5g6b5(uint16_t p) {
  return 0xFF000000u | widen((p >> 11) & 31u, 31) << 16 | widen((p >> 5) & 63u, 63) << 8 | widen(p & 31u, 31);
}

// Drops the alpha byte and packs red into the top five bits: 0xFF848284 becomes 0x8410.
uint16_t to_r5g6b5(uint32_t p) {
  return static_cast<uint16_t>(narrow((p >> 16) & 255u, 31) << 11 | narrow((p >> 8) & 255u, 63) << 5 |
                               narrow(p & 255u, 31));
}

}  // namespace

// Opens at most one context at a time. The surface keeps ownership of the canvas, so the caller
// hands the pointer back through release_dc and must not delete it.
hresult gfx_surface::get_dc(canvas** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const pixel_format f = format();
  if (dc_ || !convertible(f)) return D3DERR_INVALIDCALL;
  // Held locally until the pixels are copied, so a failed create or lock leaves no context open on
  // the surface.
  auto dc = std::make_unique<canvas>();
  if (!dc->create(static_cast<int32_t>(width()), static_cast<int32_t>(height()))) return E_OUTOFMEMORY;
  gfx_locked_rect locked;
  if (failed(lock_rect(&locked, nullptr, LOCK_READONLY))) return D3DERR_INVALIDCALL;
  for (int32_t y = 0; y < dc->height(); ++y) {
    // Both sides step by their own pitch, since a row may be longer than its pixels.
    const uint8_t* row = static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch;
    uint32_t* to = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dc->pixels()) +
                                               static_cast<size_t>(y) * static_cast<size_t>(dc->pitch()));
    for (int32_t x = 0; x < dc->width(); ++x) {
      if (f == FMT_R5G6B5) {
        uint16_t p;
        std::memcpy(&p, row + 2 * x, 2);
        to[x] = from_r5g6b5(p);
      } else {
        uint32_t p;
        std::memcpy(&p, row + 4 * x, 4);
        to[x] = 0xFF000000u | p;
      }
    }
  }
  unlock_rect();
  dc_ = std::move(dc);
  *out = dc_.get();
  return S_OK;
}

hresult gfx_surface::release_dc(canvas* dc) {
  if (!dc || dc != dc_.get()) return D3DERR_INVALIDCALL;
  // Moved out before the lock: the canvas dies on return even when the lock fails, and the
  // caller's pointer is then no longer valid.
  const std::unique_ptr<canvas> held = std::move(dc_);
  gfx_locked_rect locked;
  if (failed(lock_rect(&locked, nullptr, 0))) return D3DERR_INVALIDCALL;
  const pixel_format f = format();
  for (int32_t y = 0; y < held->height(); ++y) {
    uint8_t* row = static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch;
    const uint32_t* from = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(held->pixels()) +
                                                             static_cast<size_t>(y) * static_cast<size_t>(held->pitch()));
    for (int32_t x = 0; x < held->width(); ++x) {
      if (f == FMT_R5G6B5) {
        const uint16_t p = to_r5g6b5(from[x]);
        std::memcpy(row + 2 * x, &p, 2);
      } else {
        // GDI leaves no alpha of its own: what it painted is opaque.
        const uint32_t p = 0xFF000000u | (from[x] & 0xFFFFFFu);
        std::memcpy(row + 4 * x, &p, 4);
      }
    }
  }
  unlock_rect();
  return S_OK;
}
