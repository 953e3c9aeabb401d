/*
 * Opens a window with a graphics device in a temporary working folder for tests that draw, and
 * takes it all down again in order. A test draws through camera_at_origin, gets its pixels from
 * read_back, and can compare the holdings before and after to see whether resources were given
 * back. Without a display or a device the test is skipped.
 */
#include "support_display.h"

#include <stdlib.h>

#include <cstring>
#include <filesystem>

#include "platform/fs/fs.h"
#include "platform/gfx/gfx_live_counts.h"
#include "platform/gfx/gfx_system.h"
#include "platform/image/image.h"
#include "scene/scene.h"
#include "scene_graph/shared_models.h"

namespace {

lresult plain_window_proc(hwnd w, uint32_t m, wparam wp, lparam lp) { return def_window_proc(w, m, wp, lp); }

}  // namespace

void vehicle_display_test::SetUp() {
  previous = fs_working_folder();
  std::string pattern = (std::filesystem::temp_directory_path() / ("korrin_" + tag_ + "_XXXXXX")).string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root = pattern;
  ASSERT_TRUE(fs_set_working_folder(root));
  // The files are written once the new working folder is in force, so relative paths land inside
  // it.
  ASSERT_TRUE(write_files());
  set_headless(false);
  // A skip leaves SetUp here, but TearDown still runs, which is why it checks the device and the
  // window for null.
  if (!win_init()) GTEST_SKIP() << "no display";
  const std::string name = "vehicle_" + tag_;
  window_class cls;
  cls.proc = plain_window_proc;
  std::snprintf(cls.class_name, sizeof cls.class_name, "%s", name.c_str());
  register_class(cls);
  window = create_window(0, name.c_str(), tag_.c_str(), WS_POPUP | WS_VISIBLE, 0, 0, static_cast<int>(size_),
                         static_cast<int>(size_), nullptr);
  ASSERT_NE(window, nullptr);
  gfx_system* system = gfx_create_system(32);
  ASSERT_NE(system, nullptr);
  gfx_present_parameters p = gfx_windowed_present_parameters(size_, size_, window);
  const hresult r = system->create_device(0, DEVTYPE_HAL, window, CREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
  // The system is released before the result is looked at, so the skip below cannot leave it held.
  system->release();
  if (r != S_OK || !device || device->is_null()) GTEST_SKIP() << "no GL device";
  g_app.device = device;
  present_parameters = p;
}

void vehicle_display_test::TearDown() {
  // The view globals may still point into a camera local to the test, so the saved ones come back
  // first.
  g_world.view_globals = saved_view;
  // The cached textures go before the device, and the device before the window it was created on.
  g_app.release_cached_textures();
  g_app.device = nullptr;
  if (device) device->release();
  if (window) destroy_window(window);
  fs_set_working_folder(previous);
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
}

std::vector<uint32_t> vehicle_display_test::read_back() const {
  std::vector<uint32_t> pixels;
  gfx_surface* rt = nullptr;
  // A failure here or in the conversion gives an empty vector, so callers should check the size
  // before indexing.
  if (failed(device->get_back_buffer(0, 0, 0, &rt))) return pixels;
  image raw, img;
  if (gfx_surface_to_image(rt, raw) == S_OK && image_convert(raw, FMT_A8R8G8B8, img) == S_OK) {
    pixels.resize(static_cast<size_t>(size_) * size_);
    // Rows are copied one at a time because the image's row pitch can be larger than size_ * 4.
    // With size_ 64, row 2 starts at pixel 128 and takes 256 bytes.
    for (uint32_t y = 0; y < size_; ++y)
      std::memcpy(&pixels[static_cast<size_t>(y) * size_], img.data(0, 0) + y * img.levels[0].row_pitch, size_ * 4);
  }
  rt->release();
  return pixels;
}

// The eye must not lie on the y axis: looking at the origin from there is parallel to the up
// vector and gives no usable view.
camera_at_origin::camera_at_origin(vec3 eye, float fov_rad)
    : view(mat4_look_at_lh(eye, {0, 0, 0}, {0, 1, 0})),
      projection(mat4_perspective_fov_lh(fov_rad, 1.0f, 0.5f, 500.0f)),
      fov(fov_rad) {
  // The inverse of the view is the camera's own placement. Clearing its translation row leaves the
  // rotation alone.
  mat4_inverse(world, view, nullptr);
  rotation = world;
  rotation.m[3][0] = rotation.m[3][1] = rotation.m[3][2] = 0;
}

void camera_at_origin::use(gfx_device* d) {
  // The globals keep pointers to this object's members, so the camera must outlive the drawing
  // that uses them.
  g_world.view_globals.world = &world;
  g_world.view_globals.rotation = &rotation;
  g_world.view_globals.heading = &heading;
  g_world.view_globals.fov = &fov;
  d->set_transform(TS_VIEW, &view);
  d->set_transform(TS_PROJECTION, &projection);
}

std::ostream& operator<<(std::ostream& o, const device_holdings& h) {
  return o << "{vb " << h.vertex_buffers << ", ib " << h.index_buffers << ", bytes " << h.buffer_bytes << ", tex "
           << h.textures << ", programs " << h.programs << ", cached " << h.cached_textures << "/" << h.cache_holders
           << ", meshes " << h.cached_meshes << ", shared " << h.shared_models << ", lights on " << h.lights_on << "}";
}

device_holdings holdings_of(const gfx_device* d) {
  device_holdings h;
  h.vertex_buffers = gfx_live().vertex_buffers;
  h.index_buffers = gfx_live().index_buffers;
  h.buffer_bytes = gfx_live().buffer_bytes;
  h.textures = gfx_live().textures;
  h.programs = gfx_live().programs;
  for (size_t i = 0; i < g_app.cache.textures.size(); ++i) {
    if (!g_app.cache.textures[i]) continue;
    ++h.cached_textures;
    // Holders are summed over the filled slots only: two textures with counts 3 and 1 print as
    // "cached 2/4".
    h.cache_holders += g_app.cache.counts[i];
  }
  h.cached_meshes = g_scene.mesh_cache_count;
  h.shared_models = shared_model_count();
  for (bool on : d->light_enabled_) h.lights_on += on;
  return h;
}
