// The HUD and attitude indicator pages on a recording null device: one
// painting per 30 ms for all pages of a kind (the picture blackened between
// calls shows whether a call painted), the clock at and past the next-paint
// time, and the HUD's boresight plus read from the recorded draws.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "app/globals.h"
#include "platform/gfx/gfx_device.h"
#include "support_windows.h"
#include "windows/cockpit_pages.h"

namespace {

// Drives the two cockpit pages with a clock set by hand and checks their output in two ways.
// Pacing is read from the shared picture's memory: blacken it, send a frame event, then look for a
// byte that is not zero. The boresight sign is read from the boxes recorded during a draw, with
// the view direction supplied through pointers to the fixture's own fields.
constexpr uint32_t green = 0xFF00FF00u;

class cockpit_pages_test : public vehicle_panel_test {
 protected:
  void SetUp() override {
    vehicle_panel_test::SetUp();
    hud_next_paint = attitude_next_paint = 0;
    g_world.view_globals = neutral_view_pointers();
    // The page reads the look angles through these pointers, so a test turns the view just by
    // assigning the two fields.
    g_world.view_globals.look_heading = &look_heading;
    g_world.view_globals.look_pitch = &look_pitch;
    g_world.lazy_pictures_tried = 0;
  }
  void TearDown() override {
    // The loop goes over the addresses of the globals, so each released texture is also nulled
    // there and can't be used or released again.
    for (gfx_texture** t : {&g_world.hud_texture, &g_world.attitude_texture})
      if (*t) {
        (*t)->release();
        *t = nullptr;
      }
    g_world.lazy_pictures_tried = 0;
    // The look pointers aim at members of this fixture and would dangle once it is destroyed.
    g_world.view_globals = neutral_view_pointers();
    vehicle_panel_test::TearDown();
  }
  static void blacken(gfx_texture* t) {
    ASSERT_NE(t, nullptr);
    gfx_locked_rect r;
    ASSERT_EQ(t->lock_rect(0, &r, nullptr, 0), S_OK);
    // Rows are cleared one at a time because the pitch may be larger than the 1280 bytes that 640
    // two-byte pixels take.
    for (int y = 0; y < 480; ++y) std::memset(static_cast<uint8_t*>(r.bits) + y * r.pitch, 0, 640 * 2);
    t->unlock_rect(0);
  }
  // Whether anything but black was painted since blacken.
  static bool painted(gfx_texture* t) {
    // A picture that can't be locked counts as not painted. The scan stops at the first byte that
    // is not zero, and the texture is unlocked before the result is returned.
    gfx_locked_rect r;
    if (t->lock_rect(0, &r, nullptr, LOCK_READONLY) != S_OK) return false;
    bool any = false;
    for (int y = 0; y < 480 && !any; ++y)
      for (int x = 0; x < 640 * 2 && !any; ++x) any = static_cast<const uint8_t*>(r.bits)[y * r.pitch + x] != 0;
    t->unlock_rect(0);
    return any;
  }
  // The green plus signs of a draw of the page: their centres.
  std::vector<std::pair<float, float>> plus_signs() {
    std::vector<std::pair<float, float>> out;
    // The colour must match exactly, alpha included. The centre is the mean of opposite corners: x
    // from 1.1 to 1.3 gives 1.2.
    for (const drawn_box& b : drawn())
      if (b.colour == green) out.emplace_back(0.5f * (b.x1 + b.x2), 0.5f * (b.y1 + b.y2));
    return out;
  }
  float look_heading = 0, look_pitch = 0;
};

// What differs between the two kinds of page, so one test body serves both; the next-paint time is
// a global shared by all pages of a kind.
struct paced_page {
  const char* name;
  page_handler page;
  int32_t* next_paint;
  gfx_texture* (scene_proxie::*picture)();
};

const paced_page paced_pages[] = {
    {"hud", hud_page, &hud_next_paint, &scene_proxie::hud_picture},
    {"attitude", attitude_page, &attitude_next_paint, &scene_proxie::attitude_picture},
};

TEST_F(cockpit_pages_test, two_pages_of_a_kind_paint_once_every_30_ms) {
  for (const paced_page& p : paced_pages) {
    gui_window a, b;
    p.page(&a, event_build);
    p.page(&b, event_build);
    EXPECT_TRUE(a.draw_events && a.frame_events) << p.name;
    gfx_texture* picture = (g_world.*p.picture)();
    ASSERT_NE(picture, nullptr) << p.name;
    g_world.now_ms = 200000;
    *p.next_paint = 0;
    blacken(picture);
    p.page(&a, event_frame);
    EXPECT_TRUE(painted(picture)) << p.name << ": the first page paints";
    EXPECT_EQ(*p.next_paint, 200030);
    blacken(picture);
    p.page(&b, event_frame);
    EXPECT_FALSE(painted(picture)) << p.name << ": the second page in the same frame does not";
    // The comparison is strict: after a painting at 200000 the next-paint time is 200030, and a
    // frame at exactly that time is still too early. The picture is still black here, so it needs
    // no blackening before the next two checks.
    g_world.now_ms = 200030;
    p.page(&b, event_frame);
    EXPECT_FALSE(painted(picture)) << p.name << ": not at the next-paint time itself";
    g_world.now_ms = 200031;
    p.page(&b, event_frame);
    EXPECT_TRUE(painted(picture)) << p.name << ": one millisecond later";
  }
}

TEST_F(cockpit_pages_test, the_attitude_page_is_a_captioned_dialog_over_its_picture) {
  gui_window w;
  attitude_page(&w, event_build);
  EXPECT_EQ(w.kind, wk_dialog);
  const gui_rect* caption = w.find_rect_by_kind(rk_caption);
  ASSERT_NE(caption, nullptr);
  EXPECT_STREQ(caption->get_text(), "Attitude Indicator");
}

TEST_F(cockpit_pages_test, the_boresight_plus_stands_only_outside_the_picture_and_only_on_the_screen) {
  boat->inside_view = 1;
  open(hud_page);
  ASSERT_NE(page, nullptr);
  // Half the screen is 2 units across (1280 pixels), the neutral projection
  // has 1 on its diagonal: tan 0.6 puts the view's aim at 1.2.
  struct aim_case {
    float heading_tan, pitch_tan;
    bool shown;
    float x, y;
  };
  // The picture's edge lies between the two headings tried: a tangent of 0.4 lands at 0.8, inside,
  // and shows no sign, while 0.6 lands at 1.2, outside. A positive pitch gives a negative y.
  const aim_case cases[] = {
      {0.6f, 0, true, 1.2f, 0},   {0.4f, 0, false, 0, 0},     {0, 0.6f, true, 0, -1.2f},
      {0, -0.6f, true, 0, 1.2f},  {-0.6f, 0, true, -1.2f, 0},
  };
  for (const aim_case& c : cases) {
    look_heading = std::atan(c.heading_tan);
    look_pitch = std::atan(c.pitch_tan);
    const auto signs = plus_signs();
    ASSERT_EQ(signs.size(), c.shown ? 1u : 0u) << c.heading_tan << " " << c.pitch_tan;
    if (c.shown) {
      EXPECT_NEAR(signs[0].first, c.x, 1e-4f);
      EXPECT_NEAR(signs[0].second, c.y, 1e-4f);
    }
  }
  // Sets an aim that does show the sign from inside the vehicle, so its absence below is due to
  // the outside camera or the parentless page and not to the angle.
  look_heading = std::atan(0.6f);
  boat->inside_view = 0;
  EXPECT_TRUE(plus_signs().empty()) << "the camera outside the vehicle";
  boat->inside_view = 1;
  build_parentless(hud_page);
  EXPECT_TRUE(plus_signs().empty()) << "the page on a panel";
}

}  // namespace
