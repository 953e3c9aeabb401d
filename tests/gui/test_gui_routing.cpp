// Pointer, key and wheel routing of the GUI root: pixels of the main window
// and of an external window to the page under the pointer, dialogs to the
// front, Escape, the wheel, cursors and the pick-ray variants.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "platform/math/math.h"
#include "support_gui.h"

namespace {

// The back buffer size given to the GUI in SetUp, and the size pixel_of converts with.
constexpr int view_w = 1280, view_h = 720;

// One log for each handler, so a test can tell which page an event reached. They outlive a test,
// so SetUp clears them.
event_log log_a, log_b, log_list_page;

// The button is inset by 0.1 on both sides. For page_a, from -1.6 to -0.2, it runs from -1.5 to
// -0.3 with its centre at -0.9.
void build_dialog(gui_window* w, float x1, float x2) {
  w->set_frame(x1, -0.4f, x2, 0.4f, wk_dialog);
  w->open = 1;
  w->add_rect();
  w->last_rect()->set_kind(x1 + 0.1f, -0.2f, x2 - 0.1f, 0.0f, rk_button);
  w->last_rect()->set_text("Go");
}

void page_a(gui_window* w, int event) {
  log_a.events.push_back(event);
  if (event == event_build) build_dialog(w, -1.6f, -0.2f);
}

// Overlaps page_a between -0.8 and -0.2, which gives the tests two dialogs with a front and a
// back.
void page_b(gui_window* w, int event) {
  log_b.events.push_back(event);
  if (event == event_build) build_dialog(w, -0.8f, 0.8f);
}

void routing_list_page(gui_window* w, int event) {
  log_list_page.events.push_back(event);
  if (event != event_build) return;
  w->set_frame(-1.0f, -1.0f, 1.0f, 1.0f, wk_dialog);
  w->add_child();
  gui_window* list = w->last_child();
  list->set_frame(-0.8f, -0.8f, 0.2f, 0.6f, wk_list_box);
  // Twenty rows leave the wheel test room to move the selection both ways from row 2.
  for (int i = 0; i < 20; ++i) list->add_list_item(("row " + std::to_string(i)).c_str());
}

// These tests run on the global g_gui, since messages and external windows are routed through it.
// Whatever a test leaves there would reach the next one, so both SetUp and TearDown clear it.
struct routing : ::testing::Test {
  gui_driver driver;

  void SetUp() override {
    log_a.clear();
    log_b.clear();
    log_list_page.clear();
    g_app.device = nullptr;
    g_app.present_parameters.back_buffer_width = view_w;
    g_app.present_parameters.back_buffer_height = view_h;
    g_app.external_focus.fill(0);
    g_gui.clear();
    // With no handler and no children the root starts empty, and each test opens its own pages.
    g_gui.handler = nullptr;
    g_gui.kind = wk_dialog;
    g_gui.open = 1;
    g_gui.reset_transform();
  }
  void TearDown() override {
    g_gui.clear();
    for (gui_window& e : g_gui.external) e.clear();
    g_app.external_focus.fill(0);
    g_app.external_windows.fill(nullptr);
  }

  // The pixel of the main window at a point of a window's own units.
  static void pixel_of(const gui_window& w, float x, float y, int& px, int& py) {
    float rx, ry;
    gui_driver::to_root(w, x, y, rx, ry);
    // Root coordinates run from -1 to 1 with y up, pixels from the top left with y down. An rx of
    // -0.45 gives 0.55 * 0.5 * 1280 = 352, and an ry of 0.5 gives 180.
    px = static_cast<int>((rx + 1.0f) * 0.5f * view_w);
    py = static_cast<int>((1.0f - ry) * 0.5f * view_h);
  }
  static void centre(const gui_rect& r, float& x, float& y) {
    float x1, y1, x2, y2;
    // Uses the corners as shown, so a scrolled or dragged rect is hit where it now stands.
    r.shown_corners(x1, y1, x2, y2);
    x = (x1 + x2) * 0.5f;
    y = (y1 + y2) * 0.5f;
  }
  // The pixel of the main window at the centre of a rect of window w, the
  // GUI laid out first.
  void centre_pixel(const gui_window& w, const gui_rect& r, int& px, int& py) {
    driver.refresh(g_gui);
    float x, y;
    centre(r, x, y);
    pixel_of(w, x, y, px, py);
  }
  bool press(gui_window& w, const gui_rect& r) {
    int px, py;
    centre_pixel(w, r, px, py);
    // True means the GUI took the press; false leaves it to the scene.
    return g_gui.mouse_down(px, py, 1);
  }
  // Sends the message the way a window procedure would. For the wheel, code is the whole wparam,
  // with the notch in its high word.
  void key(uint32_t message, int code) { g_gui.on_key_message(nullptr, message, static_cast<wparam>(code), 0); }
};

TEST_F(routing, hover_press_drag_and_release_reach_the_page_under_the_pointer) {
  g_gui.open_page(page_a);
  gui_window* a = g_gui.find_page(page_a);
  gui_rect* go = gui_driver::find(*a, rk_button, "Go");
  ASSERT_NE(go, nullptr);
  int px, py;
  centre_pixel(*a, *go, px, py);
  // Opening the page logged its build event, so the log is emptied before events are counted.
  log_a.clear();

  g_gui.mouse_move(px, py, 0);
  EXPECT_EQ(a->hovered_rect(), go);
  EXPECT_TRUE(g_gui.mouse_down(px, py, 1));
  EXPECT_EQ(a->pressed_rect(), go);
  EXPECT_EQ(log_a.count(event_press), 1);
  // The same move with the button held is a drag; with 0 above it only hovers.
  g_gui.mouse_move(px + 10, py, 1);
  EXPECT_EQ(log_a.count(event_drag), 1);
  g_gui.mouse_up();
  EXPECT_EQ(log_a.count(event_click), 1);
  EXPECT_EQ(a->pressed, 0);
}

TEST_F(routing, a_press_outside_the_gui_is_left_to_the_scene) {
  g_gui.open_page(page_a);
  driver.refresh(g_gui);
  log_a.clear();
  // The right edge of the screen: no dialog there.
  EXPECT_FALSE(g_gui.mouse_down(view_w - 5, view_h / 2, 1));
  EXPECT_EQ(log_a.count(event_press), 0);
}

TEST_F(routing, a_dialog_pressed_behind_another_comes_to_the_front) {
  g_gui.open_page(page_a);
  g_gui.open_page(page_b);
  gui_window* a = g_gui.find_page(page_a);
  ASSERT_EQ(g_gui.last_child(), g_gui.find_page(page_b));
  // A point of a's background that b does not cover.
  driver.refresh(g_gui);
  gui_rect* go = gui_driver::find(*a, rk_button, "Go");
  // The centre of the button is at x = -0.9, left of page_b's edge at -0.8, so the press lands on
  // the dialog behind.
  EXPECT_TRUE(press(*a, *go));
  EXPECT_EQ(g_gui.last_child(), a);
  // The order of the children is the order from back to front, so page_b has moved down to index
  // 0.
  EXPECT_EQ(g_gui.child_at(0), g_gui.find_page(page_b));
  g_gui.mouse_up();
}

TEST_F(routing, the_caption_moves_the_dialog_and_a_handle_resizes_it_no_smaller_than_half) {
  g_gui.open_page(page_b);
  gui_window* b = g_gui.find_page(page_b);
  gui_rect* caption = b->find_rect_by_kind(rk_caption);
  ASSERT_TRUE(press(*b, *caption));
  float x, y;
  centre(*caption, x, y);
  int px, py;
  pixel_of(*b, x, y, px, py);
  g_gui.mouse_move(px + 64, py, 1);
  // skip
  g_gui.mouse_up();
  // 64 pixels are 0.2 units at 320 pixels a unit.
  EXPECT_NEAR(b->local.m[3][0], 0.2f, 1e-4f);

  gui_rect* right = b->find_rect_by_kind(rk_handle_right);
  ASSERT_TRUE(press(*b, *right));
  // The centre is taken again because the dialog has moved since the caption was pressed.
  centre(*right, x, y);
  pixel_of(*b, x, y, px, py);
  // 2000 pixels are 6.25 units, far more than the dialog is wide, so the scale runs into its lower
  // limit of 0.5.
  g_gui.mouse_move(px - 2000, py, 1);
  g_gui.mouse_up();
  EXPECT_FLOAT_EQ(b->local.m[0][0], 0.5f);
}

TEST_F(routing, escape_closes_the_upper_dialog_then_the_next_then_asks_to_quit) {
  g_gui.open_page(page_a);
  g_gui.open_page(page_b);
  // page_b was opened last and is in front, so it goes first; page_a must stay open until the
  // second press.
  key(WM_KEYDOWN, VK_ESCAPE);
  EXPECT_EQ(g_gui.find_page(page_b), nullptr);
  EXPECT_TRUE(g_gui.page_open(page_a));
  key(WM_KEYDOWN, VK_ESCAPE);
  EXPECT_EQ(g_gui.find_page(page_a), nullptr);
  // With no dialog left to close, Escape opens a page of its own.
  key(WM_KEYDOWN, VK_ESCAPE);
  EXPECT_NE(g_gui.last_child(), nullptr) << "the quit page opens";
}

TEST_F(routing, the_wheel_scrolls_the_focused_list_else_tells_the_open_pages) {
  g_gui.open_page(routing_list_page);
  gui_window* page = g_gui.find_page(routing_list_page);
  gui_window* list = page->last_child();
  log_list_page.clear();
  // The pointer rests clear of every page.
  g_overlay.pointer_x = g_overlay.pointer_y = -10.0f;
  // The wheel delta is a signed 16-bit value in the high word: -120 is masked to 0xFF88 and then
  // shifted up. A negative delta is a notch towards the user.
  key(WM_MOUSEWHEEL, static_cast<int>(static_cast<uint32_t>(-120 & 0xFFFF) << 16));
  EXPECT_EQ(log_list_page.count(event_wheel_back), 1);
  key(WM_MOUSEWHEEL, 120 << 16);
  EXPECT_EQ(log_list_page.count(event_wheel_forward), 1);

  gui_rect* row = gui_driver::find(*list, rk_row, "row 2");
  ASSERT_TRUE(press(*list, *row));
  g_gui.mouse_up();
  // The press on a row gave the list the key focus, and from here on the wheel goes to it instead
  // of the pages.
  ASSERT_TRUE(g_gui_context.key_focus);
  const int32_t selected = list->selected_list_index();
  log_list_page.clear();
  key(WM_MOUSEWHEEL, static_cast<int>(static_cast<uint32_t>(-120 & 0xFFFF) << 16));
  // One notch towards the user moves the selection one row down, and the notch away takes it back.
  EXPECT_EQ(list->selected_list_index(), selected + 1);
  key(WM_MOUSEWHEEL, 120 << 16);
  EXPECT_EQ(list->selected_list_index(), selected);
  // The wheel is used once: what the list takes is not passed to the page as well.
  EXPECT_EQ(log_list_page.count(event_wheel_back) + log_list_page.count(event_wheel_forward), 0);
}

TEST_F(routing, a_page_waiting_for_a_key_gets_it_with_its_modifiers) {
  g_gui.open_page(page_a);
  gui_window* a = g_gui.find_page(page_a);
  // Stands for a page that asked for the next key, as when a key is being assigned.
  g_gui_context.capture_window = make_window_ref(a);
  EXPECT_TRUE(g_gui_context.holds_keyboard());
  log_a.clear();
  gui_driver::control = true;
  key(WM_KEYDOWN, VK_CONTROL);
  EXPECT_EQ(log_a.count(event_enter), 0) << "a modifier alone is no key";
  key(WM_KEYDOWN, 'W');
  // The flag is static and so shared by all tests; left on, it would add Control to later keys.
  gui_driver::control = false;
  EXPECT_EQ(log_a.count(event_enter), 1);
  // The code and its modifiers share one number: 'W' is 0x57, and Control adds 0x200, which makes
  // 0x257.
  EXPECT_EQ(g_gui_context.captured_key, 'W' + 0x200);
}

TEST_F(routing, an_external_camera_press_is_converted_with_its_client_size) {
  set_headless(true);
  window_class cls;
  cls.proc = def_window_proc;
  std::strcpy(cls.class_name, "external_camera_test");
  register_class(cls);
  hwnd w = create_window(0, "external_camera_test", "External Camera", WS_POPUP, 0, 0, 400, 300, nullptr);
  ASSERT_NE(w, nullptr);
  win_rect client{};
  ASSERT_TRUE(get_client_rect(w, &client));
  // A popup window has no border, so the client area is as wide as the window. The pixels below
  // rely on that.
  ASSERT_EQ(client.right - client.left, 400);
  g_app.external_windows[0] = w;
  gui_window& camera = g_gui.external[0];
  camera.parent = &g_gui;
  camera.handler = page_b;
  camera.set_page(page_b);
  driver.refresh(g_gui);
  camera.dirty = 1;
  driver.refresh(camera);
  gui_rect* go = gui_driver::find(camera, rk_button, "Go");
  float x, y;
  centre(*go, x, y);
  float rx, ry;
  gui_driver::to_root(camera, x, y, rx, ry);
  // The same conversion as pixel_of, but with the 400 by 300 client area. The main window's size
  // would put the press in the wrong place.
  const int px = static_cast<int>((rx + 1.0f) * 0.5f * 400), py = static_cast<int>((1.0f - ry) * 0.5f * 300);
  // Building the page was logged, and only the press and the click are to be counted.
  log_b.clear();
  // Marks the first external window as the one in focus, which sends the press there instead of to
  // the main window. It stays set until after the release.
  g_app.external_focus[0] = 1;
  EXPECT_TRUE(g_gui.mouse_down(px, py, 1));
  g_gui.mouse_up();
  g_app.external_focus[0] = 0;
  EXPECT_EQ(log_b.count(event_press), 1);
  EXPECT_EQ(log_b.count(event_click), 1);
  // Taken out of g_app first, so that no handle to a destroyed window is left behind.
  g_app.external_windows[0] = nullptr;
  destroy_window(w);
}

TEST_F(routing, a_ray_hits_a_page_window_from_its_front_only) {
  // Stands alone, outside g_gui, so its transforms are updated by hand before each ray.
  gui_window panel_page;
  panel_page.kind = wk_panel;
  panel_page.add_rect();
  panel_page.last_rect()->set_kind(-0.5f, -0.5f, 0.5f, 0.5f, rk_button);
  struct ray_case {
    const char* what;
    float turn;  // about y, rad
    float from_z;
    bool hit;
  };
  const ray_case cases[] = {
      {"upright, from the front", 0.0f, -5.0f, true},
      {"upright, from behind", 0.0f, 5.0f, false},
      {"turned round, from its new front", 3.14159265f, 5.0f, true},
      {"turned round, from behind", 3.14159265f, -5.0f, false},
  };
  for (const ray_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A half turn about y makes the front face the other way. The hit point moves from x = 0.1 to
    // -0.1 in the window's units, still well within the button.
    panel_page.local = mat4_rotation_y(c.turn);
    panel_page.dirty = 1;
    panel_page.update_transforms(mat4_identity());
    const vec3 origin{0.1f, 0.1f, c.from_z};
    const vec3 direction{0, 0, c.from_z < 0 ? 1.0f : -1.0f};
    EXPECT_EQ(panel_page.mouse_down_ray(origin, direction), c.hit);
    if (c.hit) {
      // The window lies at z = 0 and the ray starts 5 units away.
      EXPECT_NEAR(panel_page.hit_distance, 5.0f, 1e-4f);
    }
    // Ends any press, so that one case does not carry over to the next.
    panel_page.mouse_up();
  }
}

TEST_F(routing, a_window_scaled_to_nothing_is_neither_hovered_nor_pressed) {
  g_gui.open_page(page_b);
  gui_window* b = g_gui.find_page(page_b);
  b->set_scale(0, 0);
  driver.refresh(g_gui);
  // A scale of 0 cannot be inverted, so no pointer position can be turned into the window's units.
  EXPECT_TRUE(b->degenerate);
  // The middle of the screen lies within the dialog's frame at its normal size, so only the scale
  // can make this press miss.
  EXPECT_FALSE(g_gui.mouse_down(view_w / 2, view_h / 2, 1));
  g_gui.mouse_up();
  g_gui.mouse_move(view_w / 2, view_h / 2, 0);
  EXPECT_EQ(b->hovered, 0);
}

TEST_F(routing, handles_set_their_cursor_and_leaving_the_gui_brings_the_arrow_back) {
  g_gui.open_page(page_b);
  gui_window* b = g_gui.find_page(page_b);
  driver.refresh(g_gui);
  struct cursor_case {
    int32_t kind;
    int shape;
  };
  const cursor_case cases[] = {{rk_handle_left, cursor_size_we},
                               {rk_handle_top, cursor_size_ns},
                               {rk_handle_bottom_right, cursor_size_all}};
  for (const cursor_case& c : cases) {
    gui_rect* r = b->find_rect_by_kind(c.kind);
    float x, y;
    centre(*r, x, y);
    int px, py;
    pixel_of(*b, x, y, px, py);
    g_gui.mouse_move(px, py, 0);
    EXPECT_EQ(cursor_shape(), c.shape) << c.kind;
    // Pixel (1278, 2) is in the top right corner, clear of the dialog. Leaving after each handle
    // shows that the arrow returns every time.
    g_gui.mouse_move(view_w - 2, 2, 0);
    EXPECT_EQ(cursor_shape(), cursor_arrow);
  }
}

}  // namespace

// The wheel over a page is the page's: over the keys list it scrolls the
// list, and the camera leaves it alone; off the pages it is the camera's.
TEST_F(routing, the_wheel_over_a_page_scrolls_its_text_and_not_the_camera) {
  g_gui.open_page(keys_page);
  gui_window* page = g_gui.find_page(keys_page);
  ASSERT_NE(page, nullptr);
  gui_window* box = nullptr;
  // The text box is found by its kind, as its place among the children is not fixed here.
  for (int32_t i = 0; i < page->child_count; ++i)
    if (page->child_at(i)->kind == wk_text_box) box = page->child_at(i);
  ASSERT_NE(box, nullptr);
  gui_rect* text = box->find_rect_by_kind(rk_text);
  ASSERT_NE(text, nullptr);
  int px, py;
  centre_pixel(*box, *text, px, py);

  // Starts at 0 so that the 1 below can only come from the move over the page.
  g_app.gui_has_wheel = 0;
  g_gui.mouse_move(px, py, 0);
  EXPECT_EQ(g_app.gui_has_wheel, 1) << "over the page the camera does not take the wheel";
  const float top = text->offset_y;
  key(WM_MOUSEWHEEL, static_cast<int>(static_cast<uint32_t>(-120 & 0xFFFF) << 16));
  const float down = text->offset_y;
  EXPECT_GT(down, top) << "a notch towards the user scrolls the list down";
  key(WM_MOUSEWHEEL, 120 << 16);
  EXPECT_LT(text->offset_y, down) << "and a notch away scrolls it back up";

  // The right edge of the screen holds no page.
  g_gui.mouse_move(view_w - 5, view_h / 2, 0);
  // Moving off the page hands the wheel back without any wheel message.
  EXPECT_EQ(g_app.gui_has_wheel, 0);
}
