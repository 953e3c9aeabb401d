/*
 * Opens a real window with a device for pixel tests, draws the GUI on it and copies the result to
 * memory. Opening sets the global device that the GUI code uses, and closing clears it again. A
 * draw runs in a fixed order: clear and set states, draw the tree, end the scene, then read the
 * back buffer. Reading goes through a system memory surface, since that is the copy the CPU locks.
 */
#include "support_gui_display.h"

#include <gtest/gtest.h>

#include <cstring>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_system.h"
#include "platform/math/math.h"
#include "support_gui.h"

namespace {

lresult plain_proc(hwnd w, uint32_t m, wparam wp, lparam lp) { return def_window_proc(w, m, wp, lp); }

}  // namespace

bool gui_display_device::open_for_test(const char* class_name, uint32_t width, uint32_t height) {
  switch (open(class_name, width, height)) {
    case display_open::ok:
      return true;
    case display_open::failed:
      // A fatal failure, so that the test's body does not run.
      [] { FAIL() << "no window or device system"; }();
      return false;
    default:
      // FAIL and GTEST_SKIP return without a value, which a bool function cannot do, so each runs
      // in a small lambda. The false result is what tells SetUp to stop.
      [] { GTEST_SKIP() << "no display or GL device"; }();
      return false;
  }
}

// An early return leaves the window, and perhaps a device, in the members; close then gives back
// whatever was made.
display_open gui_display_device::open(const char* class_name, uint32_t width, uint32_t height) {
  set_headless(false);
  if (!win_init()) return display_open::no_display;
  window_class cls;
  cls.proc = plain_proc;
  std::snprintf(cls.class_name, sizeof cls.class_name, "%s", class_name);
  register_class(cls);
  window = create_window(0, class_name, class_name, WS_POPUP | WS_VISIBLE, 0, 0, static_cast<int>(width),
                         static_cast<int>(height), nullptr);
  if (!window) return display_open::failed;
  gfx_system* system = gfx_create_system(32);
  if (!system) return display_open::failed;
  gfx_present_parameters p = gfx_windowed_present_parameters(width, height, window);
  const hresult r = system->create_device(0, DEVTYPE_HAL, window, CREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
  system->release();
  // A null device counts as none, because it would draw no pixels to compare. It stays in the
  // member for close to release, but does not become the program's device.
  if (r != S_OK || !device || device->is_null()) return display_open::no_device;
  g_app.device = device;
  return display_open::ok;
}

// The order matters: font textures belong to the device and go first, then the global pointer, the
// device and its window. Each pointer is nulled, so a second call has nothing left to release.
void gui_display_device::close() {
  release_overlay_font_textures();
  g_app.device = nullptr;
  if (device) device->release();
  device = nullptr;
  if (window) destroy_window(window);
  window = nullptr;
}

// Leaves the scene open, so the caller must end it. With this blending, white at alpha 128 over
// the black clear comes out at about 128 in each channel.
void begin_gui_pass(gfx_device* device) {
  device->clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  device->begin_scene();
  device->set_render_state(RS_ALPHABLENDENABLE, 1);
  device->set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
  device->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
  device->set_render_state(RS_ZENABLE, ZB_FALSE);
  device->set_render_state(RS_LIGHTING, 0);
  device->set_render_state(RS_CULLMODE, CULL_NONE);
  device->set_texture_stage_state(0, TSS_COLOROP, TOP_MODULATE);
  device->set_texture_stage_state(0, TSS_ALPHAOP, TOP_MODULATE);
  const mat4 identity = mat4_identity();
  device->set_transform(TS_PROJECTION, &identity);
  device->set_transform(TS_VIEW, &g_world.view_2d_matrix);
}

bool read_back_frame(gfx_device* device, uint32_t width, uint32_t height, std::vector<uint32_t>* pixels) {
  // Sized and zeroed up front, so after a failed read the caller holds a black frame of the right
  // size, not old pixels.
  pixels->assign(static_cast<size_t>(width) * height, 0);
  gfx_surface* back = nullptr;
  gfx_surface* copy = nullptr;
  if (device->get_back_buffer(0, 0, 0, &back) != S_OK) return false;
  bool read = false;
  if (device->create_offscreen_plain_surface(width, height, FMT_X8R8G8B8, POOL_SYSTEMMEM, &copy) == S_OK) {
    gfx_locked_rect locked;
    if (device->get_render_target_data(back, copy) == S_OK && copy->lock_rect(&locked, nullptr, 0) == S_OK) {
      // Copies row by row because the surface's pitch may be larger than width * 4 bytes, while
      // the output is packed tightly.
      for (uint32_t y = 0; y < height; ++y)
        std::memcpy(&(*pixels)[static_cast<size_t>(y) * width], static_cast<uint8_t*>(locked.bits) + y * locked.pitch,
                    width * 4);
      copy->unlock_rect();
      read = true;
    }
    copy->release();
  }
  back->release();
  return read;
}

bool draw_gui_and_read_back(gfx_device* device, uint32_t width, uint32_t height, std::vector<uint32_t>* pixels) {
  begin_gui_pass(device);
  g_gui.alpha = 255;
  g_gui.dirty = 1;
  g_gui.draw();
  device->end_scene();
  // Read before any present, while the back buffer still holds the frame just drawn.
  return read_back_frame(device, width, height, pixels);
}
