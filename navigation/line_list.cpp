#include "navigation/line_list.h"

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"

void draw_line_list(const void* vertices, int32_t count) {
  gfx_device* d = g_app.device;
  if (!d || count < 2) return;
  // A text flush leaves its font's texture bound.
  d->set_texture(0, nullptr);
  d->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  d->draw_primitive_up(PT_LINELIST, static_cast<uint32_t>(count / 2), vertices, 16);
}
