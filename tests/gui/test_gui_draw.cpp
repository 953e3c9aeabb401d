// GUI drawing by recorded draw calls on a null device of 1280 x 720: the
// order of a window's passes, one text draw per font per pass, the small
// font set of a reduced child, the idle fade, and what is not drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "gui/gui.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "support_gui.h"

namespace {

// Colours no scheme uses, to find each layer among the draws.
constexpr uint32_t page_content = 0xFF123456u;
constexpr uint32_t control_fill = 0xFF0A0B0Cu;
constexpr uint32_t on_top_fill = 0xFF0D0E0Fu;
constexpr uint32_t child_page_fill = 0xFF102030u;

void content_page(gui_window*, int event) {
  if (event == event_draw) g_overlay.fill_rect(-0.1f, -0.1f, 0.1f, 0.1f, page_content);
}

void child_page(gui_window*, int) {}

void fill_plain(gui_rect* r, uint32_t colour) {
  r->set_fill_colour((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, 255);
  r->filled = 1;
  r->framed = r->bevelled = 0;
}

struct gui_draw : ::testing::Test {
  gui_driver driver;
  gfx_device* device = nullptr;

  void SetUp() override {
    set_headless(true);
    ASSERT_EQ(gfx_create_null_device(1280, 720, &device), S_OK);
    g_app.device = device;
    g_world.real_frame_time = 0.0f;
    g_overlay.transparency = 255;
    g_overlay.create_fonts();
    g_overlay.use_font_set_a();
    g_world.view_2d_matrix = mat4_scaling(0.5f, 1.0f / 1.5f, 1.0f);
  }
  void TearDown() override {
    for (auto* set : {&g_overlay.font_set_a, &g_overlay.font_set_b})
      for (texture_font* f : *set)
        if (f && f->texture) {
          f->texture->release();
          f->texture = nullptr;
        }
    g_app.device = nullptr;
    device->release();
  }
  void draw(gui_window& w) {
    device->set_transform(TS_VIEW, &g_world.view_2d_matrix);
    device->clear_recording();
    device->set_recording(true);
    w.dirty = 1;
    w.draw();
  }
  const std::vector<gfx_recorded_draw>& draws() const { return device->recorded_draws(); }
  // Index of the first draw with a vertex of this colour, -1 for none.
  int first_draw_with(uint32_t colour) const {
    for (size_t i = 0; i < draws().size(); ++i)
      for (const gfx_decoded_vertex& v : draws()[i].expanded())
        if (v.diffuse == colour) return static_cast<int>(i);
    return -1;
  }
  int draws_with_texture(const gfx_texture* t) const {
    return static_cast<int>(std::count_if(draws().begin(), draws().end(), [t](const gfx_recorded_draw& d) {
      return d.textures[0] == static_cast<const gfx_base_texture*>(t);
    }));
  }
};

TEST_F(gui_draw, controls_come_before_the_page_content_on_top_rects_and_child_pages_after) {
  gui_window page;
  page.kind = wk_panel;
  page.handler = content_page;
  page.draw_events = 1;
  page.add_rect();
  fill_plain(page.last_rect(), on_top_fill);
  page.last_rect()->set_corners(0.2f, 0.2f, 0.4f, 0.4f);
  page.last_rect()->on_top = 1;
  page.add_child();
  gui_window* control = page.last_child();
  control->kind = wk_panel;
  control->add_rect();
  fill_plain(control->last_rect(), control_fill);
  control->last_rect()->set_corners(-0.4f, -0.4f, -0.2f, -0.2f);
  page.add_child();
  gui_window* child = page.last_child();
  child->kind = wk_panel;
  child->handler = child_page;
  child->add_rect();
  fill_plain(child->last_rect(), child_page_fill);
  child->last_rect()->set_corners(0.5f, 0.5f, 0.6f, 0.6f);
  draw(page);
  const int control_at = first_draw_with(control_fill);
  const int content_at = first_draw_with(page_content);
  const int on_top_at = first_draw_with(on_top_fill);
  const int child_at = first_draw_with(child_page_fill);
  ASSERT_GE(control_at, 0);
  EXPECT_LT(control_at, content_at);
  EXPECT_LT(content_at, on_top_at);
  EXPECT_LT(on_top_at, child_at);
}

// The bar's menus, open, over the pages opened after them: each menu is
// drawn after every page, whatever their order among the root's children.
TEST_F(gui_draw, an_open_menu_of_the_bar_is_drawn_over_every_page_opened_after_it) {
  constexpr uint32_t entry_fill = 0xFF2A2B2Cu;
  gui root;
  root.kind = wk_menu_bar;
  root.handler = child_page;
  root.add_menu("Tools", child_page);
  gui_window* menu = root.last_child();
  menu->add_menu_entry("Parts");
  gui_rect* entry = menu->find_rect_by_kind(rk_menu_entry);
  ASSERT_NE(entry, nullptr);
  fill_plain(entry, entry_fill);
  entry->visible = 1;
  for (uint32_t fill : {child_page_fill, page_content}) {
    root.add_child();
    gui_window* page = root.last_child();
    page->kind = wk_dialog;
    page->handler = child_page;
    page->add_rect();
    fill_plain(page->last_rect(), fill);
    page->last_rect()->set_corners(-1.0f, -1.0f, 1.0f, 1.5f);
  }
  draw(root);
  const int entry_at = first_draw_with(entry_fill);
  ASSERT_GE(entry_at, 0);
  EXPECT_GT(entry_at, first_draw_with(child_page_fill));
  EXPECT_GT(entry_at, first_draw_with(page_content));
}

TEST_F(gui_draw, text_is_drawn_once_per_font_and_pass) {
  gui_window page;
  page.set_frame(-1, -1, 1, 1, wk_dialog);
  page.set_caption("Caption");  // bold, kind 1
  for (int i = 0; i < 6; ++i) {
    page.add_rect();
    page.last_rect()->set_kind(-0.8f, -0.8f + 0.2f * static_cast<float>(i), 0.0f, -0.65f + 0.2f * static_cast<float>(i),
                               rk_button);
    page.last_rect()->set_text("Button");  // normal, kind 0
  }
  page.add_rect();
  page.last_rect()->set_kind(0.2f, 0.2f, 0.8f, 0.4f, rk_button);
  page.last_rect()->set_text("On top");
  page.last_rect()->on_top = 1;
  draw(page);
  EXPECT_EQ(draws_with_texture(g_overlay.font_of_kind(0)->texture), 2) << "one draw in each pass";
  EXPECT_EQ(draws_with_texture(g_overlay.font_of_kind(1)->texture), 1);
  // The rects of a pass go to the device in one draw: two passes, three
  // text draws.
  EXPECT_EQ(draws().size(), 5u);
}

TEST_F(gui_draw, a_child_at_three_quarters_draws_with_the_small_set_and_leaves_the_normal_one_active) {
  gui_window root;
  root.kind = wk_dialog;
  root.add_child();
  gui_window* child = root.last_child();
  child->set_frame(-0.5f, -0.5f, 0.5f, 0.5f, wk_dialog);
  child->handler = child_page;
  child->set_caption("Small");
  child->set_scale(0.75f, 0.75f);
  draw(root);
  EXPECT_TRUE(child->small);
  EXPECT_EQ(draws_with_texture(g_overlay.font_set_b[1]->texture), 1);
  EXPECT_EQ(draws_with_texture(g_overlay.font_set_a[1]->texture), 0);
  EXPECT_EQ(g_overlay.font_of_kind(1), g_overlay.font_set_a[1]);

  child->set_scale(0.8f, 0.8f);
  draw(root);
  EXPECT_FALSE(child->small);
  EXPECT_EQ(draws_with_texture(g_overlay.font_set_a[1]->texture), 1);
}

TEST_F(gui_draw, an_idle_window_stays_one_second_fades_the_next_and_is_gone_after_two) {
  gui_window page;
  page.kind = wk_panel;
  page.idle_fade = 1;
  page.add_rect();
  fill_plain(page.last_rect(), control_fill);
  page.last_rect()->set_corners(-0.2f, -0.2f, 0.2f, 0.2f);
  g_world.real_frame_time = 0.25f;
  struct step {
    float seconds;  // idle time after this frame
    int alpha;
  };
  const step steps[] = {{0.25f, 255}, {0.5f, 255}, {0.75f, 255}, {1.0f, 255}, {1.25f, 191},
                        {1.5f, 127},  {1.75f, 63}, {2.0f, 0},     {2.25f, -1}};
  for (const step& s : steps) {
    SCOPED_TRACE(s.seconds);
    draw(page);
    EXPECT_NEAR(page.idle_time, s.seconds, 1e-4f);
    const int at = first_draw_with((control_fill & 0x00FFFFFFu) | (static_cast<uint32_t>(std::max(s.alpha, 0)) << 24));
    if (s.alpha < 0)
      EXPECT_TRUE(draws().empty());
    else
      EXPECT_GE(at, 0);
  }
  // The pointer on one of its rects brings it back at once.
  page.last_rect()->hover_fill_colour = {0x0A, 0x0B, 0x0C};
  page.hovered = 1;
  draw(page);
  EXPECT_EQ(first_draw_with(control_fill), 0);
}

TEST_F(gui_draw, a_window_scaled_to_nothing_draws_nothing) {
  gui_window page;
  page.set_frame(-1, -1, 1, 1, wk_dialog);
  page.set_scale(0, 0);
  draw(page);
  EXPECT_TRUE(page.degenerate);
  EXPECT_TRUE(draws().empty());
}

TEST_F(gui_draw, the_edit_field_being_typed_into_shows_its_caret_half_of_each_second) {
  gui_window page;
  page.kind = wk_panel;
  page.add_rect();
  gui_rect* field = page.last_rect();
  field->set_kind(-0.5f, -0.1f, 0.5f, 0.1f, rk_edit);
  field->set_text("abc");
  page.focus = 1;
  g_gui_context.edit_mode = 1;
  g_gui_context.edit_window = make_window_ref(&page);
  g_gui_context.caret = 3;
  g_world.real_frame_time = 0.25f;
  auto glyph_vertices = [this] {
    size_t n = 0;
    for (const gfx_recorded_draw& d : draws())
      if (d.textures[0] == static_cast<const gfx_base_texture*>(g_overlay.font_of_kind(0)->texture))
        n += d.vertex_count;
    return n;
  };
  // Blink starts at 1 s and counts down by the frame step, back to 1 once
  // below 0; the caret shows while it is below 0.5.
  const bool shown[] = {false, false, true, true, false, false, false, true};
  for (bool expect : shown) {
    draw(page);
    // Glyphs of "abc" and, with the caret, one more.
    EXPECT_EQ(glyph_vertices(), expect ? 24u : 18u);
  }
  EXPECT_STREQ(field->get_text(), "abc");

  // Emptied, the field still shows where typing goes.
  field->set_text("");
  g_gui_context.caret = 0;
  size_t most = 0;
  for (int f = 0; f < 4; ++f) {
    draw(page);
    most = std::max(most, glyph_vertices());
  }
  EXPECT_EQ(most, 6u) << "the caret alone";

  // Focused but no longer typed into (the edit ended elsewhere), the field
  // shows its text and no caret: the keys go on to the simulator.
  field->set_text("abc");
  g_gui_context.caret = 3;
  g_gui_context.drop_keyboard_holds();
  for (int f = 0; f < 4; ++f) {
    draw(page);
    EXPECT_EQ(glyph_vertices(), 18u);
  }
  g_gui_context.reset();
}

}  // namespace
