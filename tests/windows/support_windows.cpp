/*
 * Builds hand-made vehicles and a headless stage for page tests, then drives a page and reads back
 * what it did. SetUp publishes a null device through g_app and puts one boat in the scene; open or
 * build_parentless then sets `page`, which click, hover, drawn and texts_drawn need. A page under
 * the root is clicked through the GUI driver, while one on the cockpit window gets its events by
 * hand. TearDown resets shared globals, since g_app, g_world and g_scene outlive the fixture they
 * point into.
 */
#include "support_windows.h"

#include <algorithm>

#include <cstdio>
#include <filesystem>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx_device.h"
#include "scene_graph/frame.h"

void build_panel_vehicle(vehicle& v, int32_t type, const char* name, float mass) {
  std::snprintf(v.vehicle_name, sizeof v.vehicle_name, "%s", name);
  v.type = type;
  create_frame(nullptr, &v.frame, "mass_frame");
  create_frame(v.frame, &v.model_frame, "body_frame");
  v.model_frame->box_min = {-1, 0, -3};
  v.model_frame->box_max = {1, 2, 3};
  v.frame->update_world();
  v.model_size = 6;
  v.mass = mass;
  // Weight is in newtons, so 1000 kg gives 9810; a test that changes the mass by hand has to keep
  // the two in step.
  v.total_weight = 9.81f * mass;
  auto* body = new rigid_body;
  body->kind = element_body;
  body->set_name(v.vehicle_name);
  body->mass = v.mass;
  body->local = v.frame->local;
  body->update_world(nullptr);
  v.main_element = body;
  // Points 1 to 8 along the sides, 9 to 16 at the ends and the middle.
  for (int32_t i = 0; i < vehicle_dock_capacity; ++i) {
    // Even indices lie on the x = -1 side and odd ones on x = 1, in pairs 0.7 m apart: 0 and 1 at
    // z = 2.5, 14 and 15 at z = -2.4.
    const float side = i % 2 ? 1.0f : -1.0f;
    const float along = 2.5f - 0.7f * static_cast<float>(i / 2);
    v.dock_points[static_cast<size_t>(i)] = {side, 0.5f, along};
  }
}

std::unique_ptr<vehicle> make_panel_vehicle(int32_t type) {
  auto v = std::make_unique<vehicle>();
  build_panel_vehicle(*v, type, "Panel Boat", 1000);
  return v;
}

std::string file_text(const char* path) {
  std::string text;
  if (FILE* f = std::fopen(path, "rb")) {
    // The character is held in an int so that a byte of 0xFF is not taken for EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) text += static_cast<char>(c);
    std::fclose(f);
  }
  return text;
}

void vehicle_panel_test::SetUp() {
  set_headless(true);
  ASSERT_EQ(gfx_create_null_device(1280, 720, &device), S_OK);
  g_app.device = device;
  root.kind = wk_menu_bar;
  g_world.now_ms = 100000;
  g_world.pick_until_ms = 0;
  g_world.water_level = 0;
  g_world.origin_offset = {};
  if (!g_scene.objects) create_frame(nullptr, &g_scene.objects, "objects");
  // The scene gets pointers into this fixture, so TearDown must null them before the fixture goes.
  for (size_t i = 0; i < fake_sounds.size(); ++i) g_scene.sounds[i] = &fake_sounds[i];
  g_sound.sound_on = 1;
  boat = make_panel_vehicle();
  own(boat.get());
}

void vehicle_panel_test::TearDown() {
  // Font textures belong to this test's device and are released while it still exists.
  if (fonts_made) {
    set_font_text_observer(nullptr);
    release_overlay_font_textures();
  }
  root.clear();
  cockpit.clear();
  // The scene lets go of the boat before it is destroyed.
  own(nullptr);
  boat.reset();
  delete_frame(g_scene.objects);
  g_world.pick_until_ms = 0;
  g_app.flood_lights = 0;
  g_app.panel_shown = 0;
  g_scene.sounds.fill(nullptr);
  g_app.device = nullptr;
  if (device) device->release();
}

void vehicle_panel_test::forget_sounds() {
  for (sound_buffer& b : fake_sounds) b.playing = false;
}

void vehicle_panel_test::own(vehicle* v) {
  // Every slot is emptied first, so a vehicle placed by an earlier call does not linger behind a
  // count of 1.
  for (vehicle*& slot : g_scene.vehicles) slot = nullptr;
  g_scene.vehicles[0] = v;
  g_scene.vehicle_count = v ? 1 : 0;
  g_scene.own_vehicle = v;
  if (v) v->is_user_vehicle = 1;
}

gui_window* vehicle_panel_test::open(page_handler handler) {
  root.open_page(handler);
  page = root.find_page(handler);
  return page;
}

void vehicle_panel_test::build_parentless(page_handler handler) {
  cockpit.handler = handler;
  handler(&cockpit, event_build);
  page = &cockpit;
}

void vehicle_panel_test::click(gui_rect* r) {
  ASSERT_NE(r, nullptr);
  if (page == &cockpit) {
    // No root to route through: what the release does for a click.
    if (r->toggle) r->checked = r->checked ? 0 : 1;
    // The toggle has flipped by now, so the handler sees the new checked state, as well as which
    // rect was pressed.
    cockpit.set_pressed_rect(r);
    cockpit.handler(&cockpit, event_click);
    cockpit.pressed = 0;
    return;
  }
  driver.click(root, *page, *r);
}

std::pair<std::string, std::string> vehicle_panel_test::save_reports(gui_rect* save, const char* file) {
  click(save);
  const std::string written = g_world.status_text;
  const std::string path = std::string("vehicles/") + boat->vehicle_name + "/" + file;
  // The first click left a real file; it must go before a folder can take its name and make the
  // second write fail.
  fs_delete_file(path);
  std::filesystem::create_directories(path);
  click(save);
  return {written, g_world.status_text};
}

void vehicle_panel_test::hover(gui_rect* r) {
  ASSERT_NE(r, nullptr);
  driver.refresh(root);
  float x1, y1, x2, y2, rx, ry;
  r->shown_corners(x1, y1, x2, y2);
  gui_driver::to_root(*page, 0.5f * (x1 + x2), 0.5f * (y1 + y2), rx, ry);
  root.hover(rx, ry);
}

std::vector<drawn_box> vehicle_panel_test::drawn(int32_t event) {
  device->clear_recording();
  device->set_recording(true);
  page->handler(page, event);
  device->set_recording(false);
  std::vector<drawn_box> out;
  for (const gfx_recorded_draw& d : device->recorded_draws()) {
    const auto v = d.expanded();
    // A draw without vertices has no front() to start the box from.
    if (v.empty()) continue;
    // The box starts as a point at the first vertex and is widened by the others; the colour is
    // the first vertex's alone.
    drawn_box b{v.front().diffuse, v.front().position.x, v.front().position.y, v.front().position.x,
                v.front().position.y};
    for (const gfx_decoded_vertex& p : v) {
      b.x1 = std::min(b.x1, p.position.x);
      b.y1 = std::min(b.y1, p.position.y);
      b.x2 = std::max(b.x2, p.position.x);
      b.y2 = std::max(b.y2, p.position.y);
    }
    out.push_back(b);
  }
  return out;
}

namespace {

// The observer is a plain function without a context argument, so it finds its target through this
// pointer, set only during texts_drawn.
std::vector<std::string>* texts_seen = nullptr;
void keep_text(const char* text, float, float, uint32_t) {
  if (texts_seen) texts_seen->emplace_back(text ? text : "");
}

}  // namespace

std::vector<std::string> vehicle_panel_test::texts_drawn(int32_t event) {
  if (!fonts_made) {
    g_overlay.create_fonts();
    g_overlay.use_font_set_a();
    fonts_made = true;
  }
  last_texts.clear();
  texts_seen = &last_texts;
  set_font_text_observer(keep_text);
  page->handler(page, event);
  set_font_text_observer(nullptr);
  texts_seen = nullptr;
  return last_texts;
}

bool vehicle_panel_test::text_shown(const std::string& text) const {
  return std::find(last_texts.begin(), last_texts.end(), text) != last_texts.end();
}
