/*
 * Checks the building blocks of the GUI one at a time: windows that own rects and children, the
 * parts set_frame builds for a kind, styles, text buffers, drop-down boxes and the ray and
 * triangle test. Many cases run a table, building a new window or rect per row and comparing its
 * fields directly, with no drawing. State outside the objects matters in two places: set_style
 * follows the colour scheme in g_app, and a page handler records through a global pointer that
 * must not outlive its log. Inputs lean towards the edges, such as positions out of range, zero
 * travel and oversized texts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "gui/gui.h"
#include "support_gui.h"

namespace {

// Null means that nothing is recorded. It points at a log local to one test, which has to set it
// back to null before returning.
event_log* element_recording = nullptr;
void element_recording_page(gui_window*, int event) {
  if (element_recording) element_recording->events.push_back(event);
}

// Lists the kinds in the order the rects were added, so one comparison covers both their number
// and their order.
std::vector<int32_t> kinds_of(const gui_window& w) {
  std::vector<int32_t> kinds;
  for (int32_t i = 0; i < w.rect_count; ++i) kinds.push_back(w.rect_at(i)->kind);
  return kinds;
}

TEST(gui_elements, rects_and_children_keep_their_place_past_the_first_capacity) {
  gui_driver driver;
  gui_window w;
  std::vector<gui_rect*> rects;
  std::vector<gui_window*> children;
  // The 65th entry is the one that makes both arrays grow to 128; the pointers collected on the
  // way are compared afterwards with what the window returns.
  for (int i = 0; i < 65; ++i) {
    EXPECT_EQ(w.add_rect(), i + 1);
    rects.push_back(w.last_rect());
    // The slot index wraps, so the 65th rect lands in slot 0 again and replaces the first one.
    w.set_rect_slot(0, i % slot_count, w.last_rect());
    EXPECT_EQ(w.add_child(), i + 1);
    children.push_back(w.last_child());
  }
  EXPECT_EQ(w.rect_capacity, 128);
  EXPECT_EQ(w.child_capacity, 128);
  // The same objects, in order: references kept by pages stay good.
  for (int i = 0; i < 65; ++i) {
    EXPECT_EQ(w.rect_at(i), rects[static_cast<size_t>(i)]);
    EXPECT_EQ(w.child_at(i), children[static_cast<size_t>(i)]);
    EXPECT_EQ(w.child_at(i)->parent, &w);
  }
  EXPECT_EQ(w.rect_slot(0, 0), rects[64]);
}

TEST(gui_elements, slot_arrays_ignore_positions_out_of_range) {
  gui_window w;
  w.add_rect();
  // Array numbers -1 and 7 and indices -1 and 64 lie outside the range on either side. A set there
  // is dropped and a get returns null, so callers need no check of their own.
  for (auto [array, index] : {std::pair{-1, 0}, {7, 0}, {0, -1}, {0, 64}}) {
    w.set_rect_slot(array, index, w.last_rect());
    EXPECT_EQ(w.rect_slot(array, index), nullptr);
    w.set_child_slot(array, index, &w);
    EXPECT_EQ(w.child_slot(array, index), nullptr);
  }
  // Slot 4 is accepted and slot 5 is not: a write past the end is lost and reads back as 0.
  w.set_page_slot(5, 9);
  EXPECT_EQ(w.page_slot(5), 0u);
  w.set_page_slot(4, 9);
  EXPECT_EQ(w.page_slot(4), 9u);
}

TEST(gui_elements, dialog_frames_create_their_standard_rects_in_order) {
  gui_driver driver;
  gui_window w;
  w.set_frame(-0.5f, -0.4f, 0.5f, 0.4f, wk_dialog);
  EXPECT_EQ(kinds_of(w), (std::vector<int32_t>{0, 1, 2, 3, 32, 33, 34, 35, 30, 31, 28, 29}));
  // The lower edge of the second rect lies 0.08 under the top of the frame: 0.4 - 0.08 = 0.32.
  EXPECT_FLOAT_EQ(w.rect_at(1)->y1, 0.32f);
  EXPECT_EQ(w.fade_limited, 1);

  struct count_case {
    uint8_t rebuild, maximised;
    int32_t rects;
    uint8_t checked;
  };
  for (const count_case& c : {count_case{0, 0, 3, 0}, {1, 0, 4, 0}, {1, 1, 4, 1}}) {
    gui_window d;
    // Both flags are set before set_frame, because that call builds the rects from them:
    // rebuild_on_resize raises the count from 3 to 4, and maximised makes the size box start
    // checked.
    d.rebuild_on_resize = c.rebuild;
    d.maximised = c.maximised;
    d.set_frame(0, 0, 1, 1, wk_dialog_fixed);
    EXPECT_EQ(d.rect_count, c.rects);
    if (gui_rect* box = d.find_rect_by_kind(rk_size_box)) {
      EXPECT_EQ(box->checked, c.checked);
    }
  }
}

TEST(gui_elements, thumbs_too_short_to_travel_are_hidden_and_scale_nothing) {
  gui_driver driver;
  struct thumb_case {
    int32_t kind;
    float x2, y2;
    int32_t thumb;
  };
  // A list under 0.272 high, a text box under 0.264 wide, a slider no wider
  // than its thumb.
  for (const thumb_case& c : {thumb_case{wk_list_box, 0.5f, 0.2f, rk_v_thumb}, {wk_list_box, 0.5f, 0.27f, rk_v_thumb},
                              {wk_text_box, 0.26f, 0.8f, rk_h_thumb}, {wk_slider, 0.06f, 0.1f, rk_h_thumb},
                              {wk_slider, 0.03f, 0.1f, rk_h_thumb}}) {
    gui_window w;
    w.set_frame(0, 0, c.x2, c.y2, c.kind);
    gui_rect* thumb = w.find_rect_by_kind(c.thumb);
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->visible, 0) << c.kind << " " << c.x2;
    // Rows are added after the frame is built, so layout() has to work out the thumb again for a
    // window that leaves it no room.
    for (int i = 0; i < 5; ++i) w.add_list_item("row");
    w.layout();
    EXPECT_TRUE(std::isfinite(thumb->value_scale));
    // With no travel the scale must be exactly 0, not the result of dividing by that travel; an
    // infinity or NaN here would spread to the slider value and the row offsets below.
    if (thumb->travel <= 0) {
      EXPECT_EQ(thumb->value_scale, 0.0f);
    }
    w.set_slider_value(100);
    EXPECT_TRUE(std::isfinite(w.slider_value()));
    if (gui_rect* row = w.find_rect_by_kind(rk_row)) {
      EXPECT_TRUE(std::isfinite(row->offset_y));
    }
  }
}

TEST(gui_elements, red_green_slider_kinds_build_their_plain_kinds) {
  gui_driver driver;
  struct slider_case {
    int32_t built, kind;
  };
  for (const slider_case& c : {slider_case{wk_slider_red_green, wk_slider}, {wk_slider_vertical_red_green, wk_slider_vertical}}) {
    gui_window w;
    w.set_frame(0, 0, 0.5f, 0.5f, c.built);
    // The red and green kinds exist for building alone: set_frame stores the plain kind, so later
    // code that switches on the kind treats both alike.
    EXPECT_EQ(w.kind, c.kind);
    const gui_rect* first = w.find_rect_by_kind(rk_track);
    const gui_rect* last = w.find_last_rect_by_kind(rk_track);
    // Alpha is written as 0 on both sides, which leaves it out of the comparison: the first track
    // is red and the last one green, whatever their opacity.
    EXPECT_EQ((gui_rgba{first->fill_colour[0], first->fill_colour[1], first->fill_colour[2], 0}),
              (gui_rgba{255, 0, 0, 0}));
    EXPECT_EQ((gui_rgba{last->fill_colour[0], last->fill_colour[1], last->fill_colour[2], 0}), (gui_rgba{0, 255, 0, 0}));
  }
}

TEST(gui_elements, styles_follow_the_scheme_and_derive_their_state_colours) {
  gui_driver driver;
  struct style_case {
    int32_t scheme, style;
    gui_rgba fill;
    gui_rgb hover_fill, pressed_fill;
    int32_t text, hover_text;
  };
  // For style 1 hovering adds 128 to a channel and pressing adds 64, capped at 255: 47 gives 175
  // and 111, while 138 gives 255 and 202. Styles 3 and 8 do not follow this on hover, where their
  // fills turn darker.
  const style_case cases[] = {
      {0, 1, {47, 75, 138, 225}, {175, 203, 255}, {111, 139, 202}, 255, 0},
      {0, 3, {255, 255, 255, 225}, {127, 127, 127}, {255, 255, 255}, 0, 255},
      // A scheme past the last behaves as the first.
      {8, 1, {47, 75, 138, 225}, {175, 203, 255}, {111, 139, 202}, 255, 0},
      {-3, 1, {47, 75, 138, 225}, {175, 203, 255}, {111, 139, 202}, 255, 0},
      {2, 4, {39, 48, 29, 205}, {167, 176, 157}, {103, 112, 93}, 255, 0},
      {7, 8, {127, 127, 127, 225}, {0, 0, 0}, {191, 191, 191}, 255, 0},
  };
  for (const style_case& c : cases) {
    // The scheme has to be in place before set_style, which turns it into colours stored in the
    // rect.
    g_app.color_scheme = c.scheme;
    gui_rect r;
    r.set_style(c.style);
    EXPECT_EQ(r.fill_colour, c.fill) << c.scheme << "/" << c.style;
    EXPECT_EQ(r.hover_fill_colour, c.hover_fill) << c.scheme << "/" << c.style;
    EXPECT_EQ(r.pressed_fill_colour, c.pressed_fill) << c.scheme << "/" << c.style;
    EXPECT_EQ(r.text_colour[0], c.text);
    EXPECT_EQ(r.hover_text_colour[0], c.hover_text);
  }
  // Styles 5 to 7 stand apart from the scheme.
  gui_rect r;
  // The scheme is still 7 from the last case, and the fixed colours below must not show it.
  r.set_style(6);
  EXPECT_EQ(r.fill_colour, (gui_rgba{255, 255, 255, 255}));
  EXPECT_EQ(r.hover_fill_colour, (gui_rgb{255, 255, 0}));
  r.set_style(7);
  EXPECT_EQ(r.pressed_text_colour, (gui_rgb{255, 255, 0}));
  EXPECT_EQ(r.frame_colour, (gui_rgba{255, 255, 255, 255}));
}

TEST(gui_elements, kinds_set_their_flags_and_buffers) {
  gui_driver driver;
  struct kind_case {
    int32_t kind;
    int32_t text_size;
    uint8_t pressable, centred, hover_active;
  };
  // A text size of 0 goes with a null text pointer. The unknown kind 99 ends up with the same
  // flags as rk_plain instead of failing.
  for (const kind_case& c : {kind_case{rk_label, 256, 0, 1, 0}, {rk_text, 16384, 1, 0, 0}, {rk_edit, 2048, 1, 1, 0},
                             {rk_picture, 256, 0, 0, 0}, {rk_button, 256, 1, 1, 1}, {rk_background, 0, 1, 1, 0},
                             {rk_plain, 0, 0, 1, 0}, {99, 0, 0, 1, 0}}) {
    gui_rect r;
    r.set_kind(0, 0, 1, 1, c.kind);
    EXPECT_EQ(r.text_size, c.text_size) << c.kind;
    EXPECT_EQ(r.text != nullptr, c.text_size > 0) << c.kind;
    EXPECT_EQ(r.pressable, c.pressable) << c.kind;
    EXPECT_EQ(r.centred, c.centred) << c.kind;
    EXPECT_EQ(r.hover_active, c.hover_active) << c.kind;
  }
  gui_rect marker;
  marker.set_kind(0, 0, 0.4f, 0.2f, rk_marker);
  // A marker is shifted by half its size, 0.4 / 2 and 0.2 / 2.
  EXPECT_FLOAT_EQ(marker.offset_x, 0.2f);
  EXPECT_FLOAT_EQ(marker.offset_y, 0.1f);
  EXPECT_EQ(marker.on_top, 1);
}

TEST(gui_elements, texts_are_cut_to_their_buffers) {
  gui_driver driver;
  const std::string long_text(20000, 'x');
  struct cut_case {
    int32_t kind;
    size_t kept;
  };
  // One byte of each buffer goes to the terminator, so 256, 2048 and 16384 bytes keep 255, 2047
  // and 16383 characters of the 20000 given.
  for (const cut_case& c : {cut_case{rk_row, 255}, {rk_edit, 2047}, {rk_text, 16383}}) {
    gui_rect r;
    r.set_kind(0, 0, 1, 1, c.kind);
    r.set_text(long_text.c_str());
    EXPECT_EQ(std::strlen(r.get_text()), c.kept) << c.kind;
  }
  gui_rect none;
  // A background has no text buffer: set_text must drop the text, and get_text must return an
  // empty string, not null.
  none.set_kind(0, 0, 1, 1, rk_background);
  none.set_text("ignored");
  EXPECT_STREQ(none.get_text(), "");
}

TEST(gui_elements, caption_goes_to_the_caption_or_heading_only) {
  gui_driver driver;
  gui_window plain;
  plain.set_frame(0, 0, 1, 1, wk_panel);
  plain.set_caption("nothing");
  for (int32_t i = 0; i < plain.rect_count; ++i) EXPECT_STREQ(plain.rect_at(i)->get_text(), "");
  gui_window headed;
  headed.reset(0, 0, 1, 1, wk_panel);
  headed.add_rect();
  headed.last_rect()->set_kind(0, 0, 1, 0.1f, rk_heading);
  headed.set_caption("Heading");
  EXPECT_STREQ(headed.last_rect()->get_text(), "Heading");
}

TEST(gui_elements, removing_a_child_tells_its_page_once) {
  gui_driver driver;
  event_log log;
  element_recording = &log;
  gui_window root;
  root.add_child();
  root.add_child();
  root.last_child()->handler = element_recording_page;
  // Child indices start at 0, so this removes the second child, the one with the handler. Index 5
  // names no child and must neither remove nor report anything.
  root.remove_child(1);
  root.remove_child(5);
  EXPECT_EQ(log.count(event_close), 1);
  EXPECT_EQ(root.child_count, 1);
  element_recording = nullptr;
}

TEST(gui_elements, drop_down_box_holds_a_closed_opaque_list) {
  gui_driver driver;
  gui_window w;
  w.set_frame(0, 0, 0.6f, 0.08f, wk_drop_down);
  ASSERT_EQ(w.child_count, 1);
  gui_window* list = w.last_child();
  EXPECT_EQ(list->kind, wk_list_box);
  EXPECT_EQ(list->open, 0);
  // The list hangs over other parts of the page, so its body is built fully opaque.
  EXPECT_EQ(list->find_rect_by_kind(rk_list_body)->fill_colour[3], 255);
  w.add_combo_item("one");
  w.add_combo_item("two");
  w.select_combo_item(1);
  EXPECT_EQ(w.combo_selected_index(), 1);
  EXPECT_STREQ(w.first_rect()->get_text(), "two");
  // Past the end: the selection and the field stay.
  w.select_combo_item(7);
  EXPECT_EQ(w.combo_selected_index(), 1);
  EXPECT_STREQ(w.first_rect()->get_text(), "two");
}

// Chosen by text as the pages show a current value; the list then fitted
// to its rows, where it hangs at the box's left.
TEST(gui_elements, a_drop_down_box_chooses_an_entry_by_text_and_fits_its_list) {
  gui_driver driver;
  gui_window w;
  w.set_frame(0, 0, 0.6f, 0.08f, wk_drop_down);
  gui_window* list = w.last_child();
  for (int i = 0; i < 12; ++i) w.add_combo_item(("row " + std::to_string(i)).c_str());
  w.add_combo_item("Ref+Ref");
  const gui_rect* body = list->find_rect_by_kind(rk_list_body);
  // Taken before the list is fitted: the upper left corner has to stay put, so a change of height
  // moves the lower edge.
  const float left = body->x1, top = body->y2;
  struct entry_case {
    const char* text;
    int32_t index;
    const char* shown;
  };
  const entry_case cases[] = {
      {"ROW 9", 9, "row 9"},
      {"nowhere", 9, "row 9"},  // no such row: the choice stays
      {"ref+ref", 12, "Ref+Ref"},
      {"row 0", 0, "row 0"},
  };
  for (const entry_case& c : cases) {
    // The search ignores case, but the box shows the entry's own spelling: "ref+ref" finds entry
    // 12 and shows "Ref+Ref".
    w.select_list_entry(c.text);
    EXPECT_EQ(w.combo_selected_index(), c.index) << c.text;
    EXPECT_STREQ(w.first_rect()->get_text(), c.shown);
    const gui_rect* row = list->pressed_rect();
    ASSERT_NE(row, nullptr);
    // Scrolling leaves y1 and y2 alone and changes offset_y, so a row's place on screen is the
    // sum. The small tolerance absorbs float rounding at the edges of the body.
    EXPECT_GE(row->y1 + row->offset_y, body->y1 - 1e-5f) << c.text << ": scrolled into view";
    EXPECT_LE(row->y2 + row->offset_y, body->y2 + 1e-5f) << c.text;
  }

  w.fit_drop_down_list();
  // Twelve numbered rows and "Ref+Ref" make 13, each 0.096 high, which gives 1.248.
  EXPECT_NEAR(list->height, 13 * 0.096f, 1e-5f);
  EXPECT_FLOAT_EQ(body->x1, left);
  EXPECT_FLOAT_EQ(body->y2, top);
  // A short list still shows four rows.
  gui_window two;
  two.set_frame(0, 0, 0.6f, 0.08f, wk_drop_down);
  two.add_combo_item("one");
  two.add_combo_item("two");
  two.fit_drop_down_list();
  EXPECT_NEAR(two.last_child()->height, 4 * 0.096f, 1e-5f);
}

TEST(gui_elements, ray_meets_a_triangle_from_its_front_only) {
  // The triangle covers the points of the unit square with y >= x. (0.2, 0.6) lies inside and
  // (0.9, 0.1) outside; the second ray goes through the inside point too, but from behind.
  const vec3 a{0, 0, 0}, b{0, 1, 0}, c{1, 1, 0};
  float d = 0;
  EXPECT_TRUE(ray_hits_triangle({0.2f, 0.6f, -1}, {0, 0, 1}, a, b, c, &d));
  EXPECT_FLOAT_EQ(d, 1.0f) << "one direction length in front of the origin";
  EXPECT_FALSE(ray_hits_triangle({0.2f, 0.6f, 1}, {0, 0, -1}, a, b, c, &d));
  EXPECT_FALSE(ray_hits_triangle({0.9f, 0.1f, -1}, {0, 0, 1}, a, b, c, &d));
}

}  // namespace
