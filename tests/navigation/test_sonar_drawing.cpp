// The sonar displays as drawn, recorded on the null device: the bottom, a
// hard echo and a soft echo of the echo trace's newest column sit on screen
// at the depths the page's own scale gives for them, on the echo sounder
// page (GUI and cockpit panel) and in the sonar's echo trace mode (feet);
// the panels' texts keep apart from their neighbours in a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "gui/support_gui.h"
#include "navigation/naval_sonar.h"
#include "navigation/navigation.h"
#include "platform/gfx/gfx_device.h"
#include "platform/math/math.h"
#include "platform/random.h"
#include "scene_graph/frame.h"
#include "tests/windows/support_windows.h"

namespace {

struct label {
  std::string text;
  float x, y;
};
std::vector<label> labels;
void keep_label(const char* text, float x, float y, uint32_t) { labels.push_back({text, x, y}); }

// A frame that reports a hit a fixed distance below the ray's origin.
struct hull_below : frame {
  float below = 0;
  bool intersect_ray(vec3, vec3, frame** out, float* distance) override {
    *out = this;
    *distance = -below;
    return true;
  }
};

int drawn_entry_of(uint32_t texel) {
  for (int i = 0; i < 64; ++i)
    if (echo_palette(i) == texel) return i;
  return -1;
}

// An echo's first row in the newest column: yellow under water.
struct echo_start {
  int row;
  int next_entry;  // the palette entry of the row below: tells the kinds apart
};

class echo_trace_test : public vehicle_panel_test {
 protected:
  void SetUp() override {
    vehicle_panel_test::SetUp();
    g_overlay.create_fonts();
    g_overlay.use_font_set_a();
    labels.clear();
    set_font_text_observer(keep_label);
    saved_anchors = g_scene.anchors;
    g_scene.anchors = nullptr;
    g_world.ground_altitude(0, 0, &ground);
    boat->frame->local = mat4_translation(0, ground + depth, 0);
    boat->frame->update_world();
    hull.below = hard_depth;
    other = make_panel_vehicle();
    other->model_frame = &hull;
    g_scene.vehicles[1] = other.get();
    create_frame(g_scene.objects, &fish, "fish");
    fish->type = frame_type_animal;
    fish->radius = 2;
    fish->local = mat4_translation(0.5f, ground + depth - soft_depth, 0);
    fish->update_world();
    random_seed(11);
  }
  void TearDown() override {
    close_page();
    // The sonar page asked for the picture targets on this device.
    g_world.release_render_targets();
    g_world.requested_render_passes = g_world.render_passes_made = 0;
    g_world.picture_slots_asked = 0;
    set_font_text_observer(nullptr);
    g_scene.vehicles[1] = nullptr;
    other->model_frame = nullptr;
    g_scene.anchors = saved_anchors;
    for (naval_sonar& s : g_sonars) {
      s.mode = 0;
      s.lock = 0;
      s.zoom = 0.01f;
      s.depth_range = 250;
      s.depth_knob = 0.5f;
    }
    release_overlay_font_textures();
    vehicle_panel_test::TearDown();
  }

  // One column sampled, then the page's draw recorded.
  std::vector<gfx_recorded_draw> sample_and_draw() {
    page->handler(page, event_frame);
    labels.clear();
    device->clear_recording();
    device->set_recording(true);
    page->handler(page, event_draw);
    device->set_recording(false);
    return device->recorded_draws();
  }

  // The echo starts of the newest column of the echo picture.
  static std::vector<echo_start> starts_of(gfx_texture* picture) {
    std::vector<echo_start> out;
    gfx_locked_rect locked{};
    if (!picture || picture->lock_rect(0, &locked, nullptr, 0) != S_OK) return out;
    const auto* texels = static_cast<const uint32_t*>(locked.bits);
    const int pitch = locked.pitch / 4;
    auto at = [&](int row) { return drawn_entry_of(texels[row * pitch + echo_picture_size - 1]); };
    for (int row = 1; row + 1 < echo_picture_size; ++row)
      if (at(row) == 0 && at(row - 1) >= 60) out.push_back({row, at(row + 1)});
    picture->unlock_rect(0);
    return out;
  }

  gfx_texture* echo_texture() const { return sonar_of(page).echo_texture; }

  // Closes the page and forgets the echo pictures and their bottoms.
  void close_page() {
    if (page) page->handler(page, event_close);
    root.clear();
    cockpit.clear();
    page = nullptr;
    for (naval_sonar& s : g_sonars) {
      if (s.echo_texture) s.echo_texture->release();
      s.echo_texture = nullptr;
      s.bottom_measured = 0;
      s.next_sample_ms = 0;
    }
  }

  frame* saved_anchors = nullptr;
  float ground = 0;
  static constexpr float depth = 20, hard_depth = 4, soft_depth = 10;
  hull_below hull;
  std::unique_ptr<vehicle> other;
  frame* fish = nullptr;
};

// Where the picture's texel row r is drawn: the recorded quad of the echo
// texture, v = 0 at its top.
struct drawn_picture {
  float top = 0, bottom = 0;
  bool found = false;
  float row_y(int row) const {
    return top + (bottom - top) * (static_cast<float>(row) + 0.5f) / static_cast<float>(echo_picture_size);
  }
};

drawn_picture picture_in(const std::vector<gfx_recorded_draw>& draws, const gfx_texture* texture) {
  drawn_picture p;
  for (const gfx_recorded_draw& d : draws) {
    if (d.textures[0] != texture) continue;
    for (const gfx_decoded_vertex& v : d.expanded()) {
      if (v.tex[0].y == 0) p.top = v.position.y;
      if (v.tex[0].y == 1) p.bottom = v.position.y;
    }
    p.found = true;
  }
  return p;
}

// The depth scale as drawn: the white line list's ticks (the vertical rule
// first), and the first label's value as the step.
struct drawn_scale {
  float step = 0, spacing = 0, zero_y = 0, rule_x = 0;
  // The screen y of a depth in the scale's units.
  float y_of(float value) const { return zero_y - value / step * spacing; }
};

drawn_scale scale_in(const std::vector<gfx_recorded_draw>& draws) {
  drawn_scale s;
  std::vector<float> ticks;
  for (const gfx_recorded_draw& d : draws) {
    if (d.primitive_type != PT_LINELIST || d.fvf != (FVF_XYZ | FVF_DIFFUSE)) continue;
    const auto v = d.expanded();
    // The rule, then ticks across it (the panels' lines start on theirs).
    if (v.size() < 6 || v[0].position.x != v[1].position.x) continue;
    if (!(v[2].position.x < v[0].position.x && v[3].position.x > v[0].position.x)) continue;
    s.rule_x = v[0].position.x;
    for (size_t i = 2; i + 1 < v.size(); i += 2) ticks.push_back(v[i].position.y);
  }
  std::sort(ticks.begin(), ticks.end(), std::greater<>());
  if (ticks.size() < 2) return s;
  // The first tick's label: the number written left of the rule beside it.
  for (const label& l : labels)
    if (std::fabs(l.y - ticks[0]) < 0.04f && std::fabs(l.x - (s.rule_x - 0.11f)) < 0.02f &&
        std::atoi(l.text.c_str()) > 0) {
      s.step = static_cast<float>(std::atoi(l.text.c_str()));
      break;
    }
  s.spacing = ticks[0] - ticks[1];
  s.zero_y = ticks[0] + s.spacing;
  return s;
}

TEST_F(echo_trace_test, bottom_hard_and_soft_echoes_sit_at_their_depths_on_the_scale) {
  enum class kind { echo_page, echo_panel, sonar_trace };
  struct page_case {
    kind page;
    float units_per_metre;
  } cases[] = {{kind::echo_page, 1.0f}, {kind::echo_panel, 1.0f}, {kind::sonar_trace, 3.28084f}};
  for (const page_case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.page));
    if (c.page == kind::echo_panel)
      build_parentless(echo_window_proc);
    else
      open(c.page == kind::echo_page ? echo_window_proc : sonar_window_proc);
    ASSERT_NE(page, nullptr);
    if (c.page == kind::sonar_trace) sonar_of(page).mode = 3;
    const std::vector<gfx_recorded_draw> draws = sample_and_draw();
    const drawn_picture picture = picture_in(draws, echo_texture());
    ASSERT_TRUE(picture.found) << "the echo picture is drawn";
    ASSERT_GT(picture.top, picture.bottom) << "the source's row at the top";
    const drawn_scale scale = scale_in(draws);
    ASSERT_GT(scale.step, 0);
    ASSERT_GT(scale.spacing, 0);
    const float row_height = (picture.top - picture.bottom) / static_cast<float>(echo_picture_size);
    auto y_at = [&](float metres) { return scale.y_of(metres * c.units_per_metre); };
    const float metre = y_at(0) - y_at(1);

    const std::vector<echo_start> starts = starts_of(echo_texture());
    ASSERT_EQ(starts.size(), 3u) << "the hard echo, the fish and the bottom";
    // In depth order: the hull (8 rows stepping 8 entries), the fish (4 rows
    // stepping 16), the bottom (a fade of at most 3 entries a row).
    EXPECT_EQ(starts[0].next_entry, 8);
    EXPECT_NEAR(picture.row_y(starts[0].row), y_at(hard_depth), row_height);
    EXPECT_EQ(starts[1].next_entry, 16);
    EXPECT_NEAR(picture.row_y(starts[1].row), y_at(soft_depth), metre + row_height) << "within its metre of jitter";
    EXPECT_LE(starts[2].next_entry, 3);
    EXPECT_NEAR(picture.row_y(starts[2].row), y_at(depth), row_height);

    close_page();
  }
}

// ---------------------------------------------------------------- panels

class sonar_panel_test : public ::testing::Test {
 protected:
  void SetUp() override {
    set_headless(true);
    ASSERT_EQ(gfx_create_null_device(1280, 720, &device), S_OK);
    g_app.device = device;
    saved = {g_overlay.base_text_scale_x, g_overlay.base_text_scale_y, g_overlay.effective_text_scale_x,
             g_overlay.effective_text_scale_y};
    // The GUI fitted to 1280 x 720, drawn without a window's scaling.
    g_overlay.base_text_scale_x = g_overlay.effective_text_scale_x = 2;
    g_overlay.base_text_scale_y = g_overlay.effective_text_scale_y = 1.5f;
    g_overlay.create_fonts();
    g_overlay.use_font_set_a();
    const mat4 identity = mat4_identity();
    device->set_transform(TS_WORLD, &identity);
  }
  void TearDown() override {
    release_overlay_font_textures();
    g_overlay.base_text_scale_x = saved[0];
    g_overlay.base_text_scale_y = saved[1];
    g_overlay.effective_text_scale_x = saved[2];
    g_overlay.effective_text_scale_y = saved[3];
    g_app.device = nullptr;
    device->release();
  }
  gfx_device* device = nullptr;
  std::array<float, 4> saved{};
};

struct text_box {
  std::string text;
  float x1 = 1e9f, y1 = 1e9f, x2 = -1e9f, y2 = -1e9f;
};

// The texts' rectangles from the glyph quads of the font's draws: six
// vertices a character, the texts in the order they were batched.
std::vector<text_box> boxes_of(const std::vector<gfx_recorded_draw>& draws, const gfx_texture* font,
                               const panel_texts& texts) {
  std::vector<gfx_decoded_vertex> glyphs;
  for (const gfx_recorded_draw& d : draws)
    if (d.textures[0] == font && d.primitive_type == PT_TRIANGLELIST) {
      const auto v = d.expanded();
      glyphs.insert(glyphs.end(), v.begin(), v.end());
    }
  std::vector<text_box> out;
  size_t k = 0;
  for (int i = 0; i < texts.count; ++i) {
    text_box b;
    b.text = texts.items[static_cast<size_t>(i)].text;
    for (size_t c = 0; c < 6 * b.text.size() && k < glyphs.size(); ++c, ++k) {
      const vec4& p = glyphs[k].position;
      b.x1 = std::min(b.x1, p.x);
      b.x2 = std::max(b.x2, p.x);
      b.y1 = std::min(b.y1, p.y);
      b.y2 = std::max(b.y2, p.y);
    }
    out.push_back(b);
  }
  EXPECT_EQ(k, glyphs.size()) << "every glyph belongs to a text";
  return out;
}

TEST_F(sonar_panel_test, texts_in_a_row_do_not_overlap) {
  // The forward panel, and the status panel of the synthetic pictures and of
  // the echo trace; on a panel (s 1), on the GUI root at 720 rows (s 1.125),
  // and a page large enough for the bigger font.
  constexpr int forward = -1;
  for (int mode : {forward, 1, 3})
    for (float s : {1.0f, 1.125f, 1.2f}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " s " << s);
      // Laid out as the sonar page lays them out at s.
      naval_sonar sonar;
      sonar.text_x = 0.4f * s;
      sonar.menu_top = 0.71f * s;
      sonar.fan_right = 0.588f * s;
      sonar.panel_line_x = 0.38f * s;
      device->clear_recording();
      device->set_recording(true);
      // The free camera as the source: "CAMERA", the longer name; a depth
      // range of 500 m, the longest value, "1640.4 FT".
      if (mode == forward)
        sonar.draw_forward_panel(s, 500, 500);
      else
        sonar.draw_status_panel(s, mode, 500, 500);
      device->set_recording(false);
      const texture_font* font = g_overlay.font_of_kind(panel_font(s));
      ASSERT_NE(font, nullptr);
      const sonar_readings at = take_sonar_readings();
      const panel_texts drawn = mode == forward ? forward_panel_texts(sonar, at, s, 500, 500)
                                                : status_panel_texts(sonar, at, s, mode, 500, 500);
      ASSERT_NE(drawn.find("CAMERA"), nullptr);
      const std::vector<text_box> boxes = boxes_of(device->recorded_draws(), font->texture, drawn);
      ASSERT_EQ(boxes.size(), static_cast<size_t>(drawn.count));
      for (size_t i = 0; i < boxes.size(); ++i) {
        const text_box& a = boxes[i];
        ASSERT_LT(a.x1, a.x2) << a.text << " is drawn";
        EXPECT_NEAR(a.x1, drawn.items[i].x, 0.01f) << a.text << " starts where the panel puts it";
        if (mode != forward) {
          EXPECT_LT(a.x2, sonar.fan_right) << a.text << " stays within the panel";
        }
        for (size_t j = 0; j < boxes.size(); ++j) {
          const text_box& b = boxes[j];
          if (i == j || a.x1 > b.x1) continue;
          // Rows are 0.05 s apart and the glyph cells taller: a row is its base line.
          const bool same_row = std::fabs(a.y1 - b.y1) < 0.01f;
          if (same_row) {
            EXPECT_LT(a.x2, b.x1) << "\"" << a.text << "\" runs into \"" << b.text << "\"";
          }
        }
      }
    }
}

}  // namespace
