/*
 * Runs the designer on a null device with a vehicle read from text. read_vehicle writes the text
 * to the working folder, loads it through the vehicle's own reader and adds the frames;
 * built_vehicle then builds the elements. own places the result in the global scene, and TearDown
 * takes it out again before the device is released.
 */
#include "support_designer.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_system.h"
#include "platform/win/win.h"
#include "scene_graph/frame.h"

void designer_test::SetUp() {
  set_headless(true);
  // A failure here ends SetUp, but TearDown still runs, which is why it checks the device for
  // null.
  ASSERT_EQ(gfx_create_null_device(1280, 720, &device), S_OK);
  g_app.device = device;
  g_app.log_text[0] = 0;
  root.kind = wk_menu_bar;
  g_world.now_ms = 100000;
  g_world.selected_element = nullptr;
  g_world.controls_hold_off_ms = 0;
  if (!g_scene.objects) create_frame(nullptr, &g_scene.objects, "objects");
}

void designer_test::TearDown() {
  root.clear();
  own(nullptr);
  g_world.selected_element = nullptr;
  g_world.elements_window_open = 0;
  g_app.vehicle_elements_editing = 0;
  delete_frame(g_scene.objects);
  // Cached textures go while the device still exists, and the global pointer is cleared before the
  // device is released.
  g_app.release_cached_textures();
  g_app.device = nullptr;
  if (device) device->release();
  device = nullptr;
}

void designer_test::write_cfg(const std::string& name, const std::string& text) const {
  folder.write("vehicles/" + name + "/vehicle.cfg", text);
}

std::unique_ptr<vehicle> designer_test::read_vehicle(const std::string& name, const std::string& text,
                                                     int32_t index) {
  write_cfg(name, text);
  auto v = std::make_unique<vehicle>();
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "%s", name.c_str());
  v->vehicle_index = index;
  EXPECT_TRUE(v->load_vehicle_cfg()) << name;
  // The tree is mass_frame, then body_frame, with the pilot, view and smoke frames under the body.
  EXPECT_TRUE(create_frame(nullptr, &v->frame, "mass_frame"));
  EXPECT_TRUE(create_frame(v->frame, &v->model_frame, "body_frame"));
  EXPECT_TRUE(create_frame(v->model_frame, &v->pilot_frame, "pilot_frame"));
  EXPECT_TRUE(create_frame(v->model_frame, &v->view_frame, "view_frame"));
  EXPECT_TRUE(create_frame(v->model_frame, &v->effects_frame, "smoke_frame"));
  return v;
}

std::unique_ptr<vehicle> designer_test::built_vehicle(const std::string& name, const std::string& text,
                                                      int32_t index) {
  auto v = read_vehicle(name, text, index);
  v->build_by_type();
  return v;
}

// The scene gets a plain pointer and the caller keeps ownership. The previous vehicle is never
// touched, so passing null works even after it has been destroyed.
void designer_test::own(vehicle* v) {
  for (vehicle*& slot : g_scene.vehicles) slot = nullptr;
  g_scene.vehicles[0] = v;
  g_scene.vehicle_count = v ? 1 : 0;
  g_scene.own_vehicle = v;
  if (v) v->is_user_vehicle = 1;
}

std::string designer_test::file(const std::string& relative) const {
  std::ifstream in(folder.path() + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "a\r\nb\n" gives "a" and "b": a final line end adds no empty line, while blank lines in between
// are kept.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    at = end + 1;
  }
  return out;
}
