/*
 * Opens a real window with a GL device for drawing tests, takes both down again and copies the
 * back buffer into plain texels. open_display publishes the device in g_app once the globals are
 * reset, and close_display undoes this in reverse, also when opening stopped halfway.
 */
#include "support_display.h"

#include <cstring>

#include "app/globals.h"
#include "platform/image/image.h"
#include "support_models.h"
#include "support_scene_graph.h"

namespace {

lresult plain_window_proc(hwnd w, uint32_t m, wparam wp, lparam lp) { return def_window_proc(w, m, wp, lp); }

}  // namespace

void display_test::open_display(const char* class_name, const char* title, uint32_t size, uint32_t behaviour) {
  set_headless(false);
  if (!win_init()) GTEST_SKIP() << "no display";
  window_class cls;
  cls.proc = plain_window_proc;
  std::strcpy(cls.class_name, class_name);
  register_class(cls);
  window = create_window(0, class_name, title, WS_POPUP | WS_VISIBLE, 0, 0, static_cast<int>(size),
                         static_cast<int>(size), nullptr);
  ASSERT_NE(window, nullptr);
  gfx_system* system = gfx_create_system(32);
  ASSERT_NE(system, nullptr);
  gfx_present_parameters p = gfx_windowed_present_parameters(size, size, window);
  const hresult r = system->create_device(0, DEVTYPE_HAL, window, behaviour, &p, &device);
  system->release();
  // The skip returns from this function alone, so a window made before it stays for close_display
  // to destroy.
  if (r != S_OK || !device || device->is_null()) GTEST_SKIP() << "no GL device";
  g_app.reset();
  reset_scene_graph_world();
  // Set after the resets, because reset_scene_graph_world clears g_app.device.
  g_app.device = device;
}

void display_test::close_display() {
  // Cached textures go while their device still exists.
  g_app.release_cached_textures();
  g_app.device = nullptr;
  if (device) device->release();
  if (window) destroy_window(window);
  g_app.reset();
  leave_scratch_folder(old_dir, dir);
}

std::vector<uint32_t> read_back_buffer(gfx_device* device, uint32_t size) {
  std::vector<uint32_t> pixels;
  gfx_surface* rt = nullptr;
  if (failed(device->get_back_buffer(0, 0, 0, &rt))) return pixels;
  image raw, img;
  if (gfx_surface_to_image(rt, raw) == S_OK && image_convert(raw, FMT_A8R8G8B8, img) == S_OK) {
    pixels.resize(static_cast<size_t>(size) * size);
    // Copied row by row, since row_pitch may be wider than size * 4 bytes.
    for (uint32_t y = 0; y < size; ++y)
      std::memcpy(&pixels[static_cast<size_t>(y) * size], img.data(0, 0) + y * img.levels[0].row_pitch, size * 4);
  }
  rt->release();
  return pixels;
}
