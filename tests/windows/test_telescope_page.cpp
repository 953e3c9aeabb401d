// The telescope on the GUI root: the knob and the camera's view both ways
// (with the wheel past the knob's end), one laser however often the page is
// reshown, closing restoring the view and night vision, and the sight's
// tapes read back from its collected line segments.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/globals.h"
#include "effects/weapon.h"
#include "scene_graph/frame.h"
#include "support_windows.h"
#include "windows/sim_pages.h"
#include "windows/telescope.h"

namespace {

constexpr float default_view = 1.0f;

class telescope_page_test : public vehicle_panel_test {
 protected:
  void SetUp() override {
    vehicle_panel_test::SetUp();
    own(nullptr);
    g_scene.default_fov = default_view;
    g_scene.fov = default_view;
    g_scene.heading = 0;
    g_scene.pitch = 0;
    g_app.night_vision = 0;
    // The clock starts afresh each test; the last shot's time goes with it.
    telescope_fire_time = 0;
    folder.write("weapons/Laser/weapon.cfg", "1\t[laser_weapon]\n0.05\t[laser_width]\n0.15\t[burn_time]\n");
    if (!g_scene.effects) create_frame(nullptr, &g_scene.effects, "effects");
  }
  void TearDown() override {
    root.clear();
    delete telescope_laser;
    telescope_laser = nullptr;
    delete_frame(g_scene.effects);
    g_scene.fov = g_scene.default_fov = 1;
    g_app.night_vision = 0;
    vehicle_panel_test::TearDown();
  }
  gui_rect* knob() const { return page->rect_slot(6, 1); }
  gui_rect* button(const char* text) const { return gui_driver::find(*page, rk_picture_button_white, text); }
  // Big ticks of the heading tape (0.7 to 0.75) and of the pitch tape
  // (0.55 to 0.58): their x or y.
  static std::vector<float> ticks(bool heading) {
    std::vector<float> out;
    for (int32_t i = 0; i + 1 < sight_vertex_count; i += 2) {
      const line_vertex& a = sight_vertices[static_cast<size_t>(i)];
      const line_vertex& b = sight_vertices[static_cast<size_t>(i + 1)];
      if (heading && a.x == b.x && std::fabs(a.y - 0.7f) < 1e-6f && std::fabs(b.y - 0.75f) < 1e-6f)
        out.push_back(a.x);
      if (!heading && a.y == b.y && std::fabs(a.x - 0.55f) < 1e-6f && std::fabs(b.x - 0.58f) < 1e-6f)
        out.push_back(a.y);
    }
    return out;
  }
  work_folder folder;
};

TEST_F(telescope_page_test, the_knob_sets_the_view_and_the_wheel_moves_the_knob_within_its_range) {
  open(telescope_page);
  ASSERT_NE(knob(), nullptr);
  EXPECT_STREQ(knob()->get_text(), "X 1.0");
  knob()->offset_x = 1;
  page->set_pressed_rect(knob());
  telescope_page(page, event_drag);
  EXPECT_NEAR(g_scene.fov, 0.1f * default_view, 1e-6f);
  EXPECT_STREQ(knob()->get_text(), "X 10.0");
  struct row {
    float fov;
    float knob;
    const char* text;
  };
  const row rows[] = {{0.5f, 0.5f / 0.9f, "X 2.0"}, {0.01f, 1.0f, "X 100.0"}, {1.0f, 0.0f, "X 1.0"}};
  for (const row& r : rows) {
    g_scene.fov = r.fov;  // the mouse wheel
    telescope_page(page, event_draw);
    EXPECT_NEAR(knob()->offset_x, r.knob, 1e-5f) << r.fov;
    EXPECT_STREQ(knob()->get_text(), r.text);
    EXPECT_FLOAT_EQ(telescope_last_fov, r.fov);
  }
}

TEST_F(telescope_page_test, reshowing_keeps_one_laser_and_closing_restores_the_view) {
  open(telescope_page);
  weapon* first = telescope_laser;
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->laser_weapon);
  EXPECT_FALSE(first->fixed_rotation);
  telescope_page(page, event_reshown);
  telescope_page(page, event_build);
  telescope_page(page, event_reshown);
  EXPECT_EQ(telescope_laser, first);
  int32_t bases = 0;
  for (int32_t i = 0; i < g_scene.effects->child_count; ++i) bases += g_scene.effects->children[i] != nullptr;
  EXPECT_EQ(bases, 1) << "one laser's frames under the effects root";
  click(button("Night Vis"));
  EXPECT_EQ(g_app.night_vision, 1);
  g_scene.fov = 0.2f;
  click(button("OFF"));
  EXPECT_EQ(telescope_laser, nullptr);
  EXPECT_EQ(g_app.night_vision, 0);
  EXPECT_FLOAT_EQ(g_scene.fov, default_view);
  EXPECT_FALSE(root.page_open(telescope_page));
}

TEST_F(telescope_page_test, closing_after_the_effects_root_went_frees_the_laser_record) {
  open(telescope_page);
  ASSERT_NE(telescope_laser, nullptr);
  delete_frame(g_scene.effects);  // the scene unloads, the laser's frames with it
  telescope_page(page, event_close);
  EXPECT_EQ(telescope_laser, nullptr);
}

TEST_F(telescope_page_test, a_scenery_change_while_the_laser_fires_gives_the_next_root_a_laser) {
  open(telescope_page);
  gui_rect* laser_button = button("Laser");
  ASSERT_NE(laser_button, nullptr);
  laser_button->checked = 1;
  g_world.now_ms += 1000;
  telescope_page(page, event_frame);
  ASSERT_NE(telescope_laser, nullptr);
  EXPECT_TRUE(telescope_laser->laser_on);
  // The camera crosses into another scenery: the roots go, new ones come.
  delete_frame(g_scene.effects);
  ASSERT_TRUE(create_frame(nullptr, &g_scene.effects, "effects"));
  for (int i = 0; i < 3; ++i) {
    g_world.now_ms += 200;
    telescope_page(page, event_frame);
  }
  ASSERT_NE(telescope_laser, nullptr);
  ASSERT_NE(telescope_laser->base_frame, nullptr);
  EXPECT_EQ(telescope_laser->base_frame->parent, g_scene.effects);
  EXPECT_TRUE(telescope_laser->laser_on) << "it fires on in the new scenery";
  click(button("OFF"));
  EXPECT_EQ(telescope_laser, nullptr);
  EXPECT_EQ(g_scene.effects->child_count, 0) << "the laser's frames left with it";
}

// What the laser meets: a ball of its radius round its place.
class buoy : public frame {
 public:
  bool intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) override {
    return intersect_ray_ball(direction, origin, out, distance);
  }
};

// The camera at the origin looks north along +z; a buoy stands 60 m ahead
// at the laser's height (the laser rides 1 m above the camera).
TEST_F(telescope_page_test, the_laser_reports_its_range_and_what_it_hits_while_its_button_is_on) {
  g_scene.objects->radius = 1000000;
  auto* target = new buoy;
  attach_created_frame(g_scene.objects, target, "objects\\harbour\\buoy.x");
  target->set_position(0, 1, 60);
  target->radius = 3;
  target->update_world();
  const float frame_time = g_world.frame_time;
  g_world.frame_time = 0.05f;
  open(telescope_page);
  ASSERT_NE(telescope_laser, nullptr);
  // The range appears only while the beam is on.
  texts_drawn();
  for (const std::string& t : last_texts) EXPECT_NE(t.rfind("RANGE", 0), 0u) << t;

  click(button("Laser"));
  ASSERT_EQ(button("Laser")->checked, 1);
  g_world.now_ms += 1000;
  telescope_page(page, event_frame);
  ASSERT_TRUE(telescope_laser->laser_on);
  EXPECT_EQ(g_world.last_hit_frame, target);
  EXPECT_EQ(target->damage, 1) << "a fifth of the laser's 5";
  texts_drawn();
  EXPECT_TRUE(text_shown("RANGE = 60.0 - Hit = buoy.x - 1"));

  // The buoy is gone: the beam runs its 1000 m over the open sea.
  target->active = false;
  g_world.now_ms += 200;
  telescope_page(page, event_frame);
  EXPECT_EQ(g_world.last_hit_frame, nullptr);
  texts_drawn();
  EXPECT_TRUE(text_shown("RANGE = 1000.0"));

  // Switched off, the laser stops once its burn is over.
  click(button("Laser"));
  for (int i = 0; i < 10; ++i) {
    g_world.now_ms += 200;
    telescope_page(page, event_frame);
  }
  EXPECT_FALSE(telescope_laser->laser_on);
  texts_drawn();
  EXPECT_FALSE(text_shown("RANGE = 1000.0"));
  g_world.frame_time = frame_time;
}

// With an own vehicle the button opens the weapons panel and the laser
// rests; without one it is the laser again, off until the user switches it.
TEST_F(telescope_page_test, the_third_button_is_the_laser_again_once_there_is_no_own_vehicle) {
  open(telescope_page);
  click(button("Laser"));
  own(boat.get());
  g_world.now_ms += 1000;
  telescope_page(page, event_frame);
  ASSERT_NE(button("Weapons"), nullptr);
  EXPECT_EQ(button("Weapons")->checked, 0);
  EXPECT_FALSE(telescope_laser->laser_on) << "the laser does not fire for a vehicle's crew";
  own(nullptr);
  telescope_page(page, event_frame);
  gui_rect* laser = button("Laser");
  ASSERT_NE(laser, nullptr);
  EXPECT_EQ(button("Weapons"), nullptr);
  EXPECT_EQ(laser->checked, 0);
  EXPECT_FALSE(telescope_laser->laser_on);
  click(laser);
  g_world.now_ms += 1000;
  telescope_page(page, event_frame);
  EXPECT_TRUE(telescope_laser->laser_on);
}

TEST_F(telescope_page_test, with_an_own_vehicle_the_third_button_opens_the_weapons_panel) {
  open(telescope_page);
  own(boat.get());
  telescope_page(page, event_frame);
  gui_rect* weapons = button("Weapons");
  ASSERT_NE(weapons, nullptr);
  EXPECT_EQ(weapons->toggle, 0);
  click(weapons);
  EXPECT_TRUE(g_gui.page_open(weapons_page));
  g_gui.close_page(weapons_page);
  own(nullptr);
  telescope_page(page, event_frame);
  ASSERT_NE(button("Laser"), nullptr);
  EXPECT_EQ(button("Laser")->toggle, 1);
}

TEST_F(telescope_page_test, tapes_place_their_labels_by_heading_and_pitch) {
  struct row {
    float heading, pitch;  // degrees
    float heading_tick;    // x of the 000 label's tick
    float pitch_first;     // y of the lowest pitch tick
  };
  // The pitch tape starts 25 degrees below; its first label is truncated
  // toward zero (-25 gives -20, 0.08 up; -18 gives -10, 0.128 up).
  const row rows[] = {{0, 0, 0.0f, -0.32f}, {5, 0, -0.08f, -0.32f}, {0, -30, 0.0f, -0.32f}, {0, 7, 0.0f, -0.272f}};
  open(telescope_page);
  for (const row& r : rows) {
    g_scene.heading = r.heading / 57.29578f;
    g_scene.pitch = r.pitch / 57.29578f;
    telescope_page(page, event_draw);
    const std::vector<float> h = ticks(true);
    ASSERT_GE(h.size(), 5u) << r.heading;
    bool centre_label = false;
    for (float x : h) centre_label = centre_label || std::fabs(x - r.heading_tick) < 1e-4f;
    EXPECT_TRUE(centre_label) << r.heading;
    const std::vector<float> p = ticks(false);
    ASSERT_FALSE(p.empty());
    EXPECT_NEAR(p.front(), r.pitch_first, 1e-4f) << r.pitch;
    EXPECT_LE(sight_vertex_count, sight_vertex_capacity);
  }
}

}  // namespace
