// Drawing contexts over surfaces: the pictures painted with GDI calls (the
// cockpit displays, plug-in instruments) are drawn into a canvas that holds
// the surface's pixels and written back into the surface when released.
#include <cstring>

#include "platform/canvas/canvas.h"
#include "platform/gfx/gfx_resources.h"

namespace {

bool converts(pixel_format f) { return f == FMT_R5G6B5 || f == FMT_X8R8G8B8 || f == FMT_A8R8G8B8; }

// 5 and 6 bit channels widened so that full scale stays full scale.
uint32_t from_r5g6b5(uint16_t t) {
  const uint32_t r = (t >> 11) & 31, g = (t >> 5) & 63, b = t & 31;
  return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

uint16_t to_r5g6b5(uint32_t p) {
  return static_cast<uint16_t>(((p >> 19) & 31) << 11 | ((p >> 10) & 63) << 5 | ((p >> 3) & 31));
}

void read_rows(pixel_format f, const uint8_t* bits, int32_t pitch, canvas& dc) {
  const int32_t w = dc.width(), h = dc.height();
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* row = bits + static_cast<ptrdiff_t>(y) * pitch;
    uint32_t* out = dc.pixels() + static_cast<ptrdiff_t>(y) * (dc.pitch() / 4);
    if (f == FMT_R5G6B5) {
      for (int32_t x = 0; x < w; ++x) {
        uint16_t t;
        std::memcpy(&t, row + 2 * x, 2);
        out[x] = from_r5g6b5(t);
      }
    } else {
      std::memcpy(out, row, static_cast<size_t>(w) * 4);
      // The canvas keeps opaque words, and they go back opaque.
      for (int32_t x = 0; x < w; ++x) out[x] |= 0xFF000000u;
    }
  }
}

void write_rows(pixel_format f, const canvas& dc, uint8_t* bits, int32_t pitch) {
  const int32_t w = dc.width(), h = dc.height();
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = bits + static_cast<ptrdiff_t>(y) * pitch;
    const uint32_t* in = dc.pixels() + static_cast<ptrdiff_t>(y) * (dc.pitch() / 4);
    if (f == FMT_R5G6B5) {
      for (int32_t x = 0; x < w; ++x) {
        const uint16_t t = to_r5g6b5(in[x]);
        std::memcpy(row + 2 * x, &t, 2);
      }
    } else {
      std::memcpy(row, in, static_cast<size_t>(w) * 4);
    }
  }
}

}  // namespace

hresult gfx_surface::get_dc(canvas** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  const pixel_format f = format();
  if (dc_out_ || !converts(f) || depth_) return D3DERR_INVALIDCALL;
  const auto w = static_cast<int32_t>(width()), h = static_cast<int32_t>(height());
  if (!dc_) dc_ = std::make_unique<canvas>();
  if (!dc_->valid() || dc_->width() != w || dc_->height() != h) {
    if (!dc_->create(w, h)) return E_OUTOFMEMORY;
  }
  if (failed(lock_rect(&dc_lock_, nullptr, 0))) return D3DERR_INVALIDCALL;
  read_rows(f, static_cast<const uint8_t*>(dc_lock_.bits), dc_lock_.pitch, *dc_);
  // A context starts with a device context's defaults, whatever the last
  // painter left selected.
  dc_->select_pen(canvas_pen{});
  dc_->select_brush(canvas_brush{});
  dc_->select_font(canvas_font{});
  dc_->set_text_color(rgb(0, 0, 0));
  dc_->set_bk_color(rgb(255, 255, 255));
  dc_->set_bk_mode(bk_mode::opaque);
  dc_->set_text_align(TA_LEFT | TA_TOP);
  if (dc_->get_graphics_mode() == graphics_mode::advanced) {
    dc_->set_world_transform(xform{});
    dc_->set_graphics_mode(graphics_mode::compatible);
  }
  dc_->move_to(0, 0);
  dc_out_ = true;
  *out = dc_.get();
  return S_OK;
}

hresult gfx_surface::release_dc(canvas* dc) {
  if (!dc_out_ || !dc || dc != dc_.get()) return D3DERR_INVALIDCALL;
  write_rows(format(), *dc_, static_cast<uint8_t*>(dc_lock_.bits), dc_lock_.pitch);
  dc_out_ = false;
  dc_lock_ = {};
  return unlock_rect();
}
