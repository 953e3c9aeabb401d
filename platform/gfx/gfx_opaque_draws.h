#pragma once
// Draws whose every pixel comes out opaque (alpha 1: the land, the sea, the
// sky's dome). The alpha test and blending change nothing they leave, but
// they cost: a program that may discard a pixel keeps a software rasteriser
// from dropping a hidden pixel by its depth before shading it, and blending
// reads back every pixel drawn over. While one of these lives both are off;
// it puts back what it found.
#include <cstdint>

#include "platform/gfx/gfx_device.h"

class gfx_opaque_draws {
 public:
  explicit gfx_opaque_draws(gfx_device* d) : device_(d) {
    if (!device_) return;
    device_->get_render_state(RS_ALPHATESTENABLE, &alpha_test_);
    device_->get_render_state(RS_ALPHABLENDENABLE, &blending_);
    device_->set_render_state(RS_ALPHATESTENABLE, 0);
    device_->set_render_state(RS_ALPHABLENDENABLE, 0);
  }
  ~gfx_opaque_draws() {
    if (!device_) return;
    device_->set_render_state(RS_ALPHATESTENABLE, alpha_test_);
    device_->set_render_state(RS_ALPHABLENDENABLE, blending_);
  }
  gfx_opaque_draws(const gfx_opaque_draws&) = delete;
  gfx_opaque_draws& operator=(const gfx_opaque_draws&) = delete;

 private:
  gfx_device* device_;
  uint32_t alpha_test_ = 0, blending_ = 0;
};
