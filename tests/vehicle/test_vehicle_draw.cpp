// The vehicle's drawing entries by recorded draw calls on a null device:
// the subset filter and pass mode the model is drawn with, the deck quad,
// the cockpit view's projection, rope sag, the recorded track, the
// designers' overlays, and the render states each entry leaves as found.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "platform/gfx/gfx_device.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/mesh.h"
#include "support_world.h"
#include "vehicle/vehicle_draw_batch.h"

namespace {

// What a frame of the vehicle saw when it was drawn.
struct draw_seen {
  // Holds g_world.transparency_pass as it stood when the probe was rendered: 1 is expected while
  // the model is drawn opaque, 2 while its translucent parts are.
  int32_t subset_filter;
  int32_t pass_mode;
  mat4 projection;
};

// Draws nothing itself: rendering appends a snapshot of the global pass settings and the device's
// projection to the log. The log pointer is followed without a test, so it must be set before the
// frame can be rendered.
class probe_frame : public frame {
 public:
  std::vector<draw_seen>* log = nullptr;
  void render() override {
    draw_seen s{g_world.transparency_pass, g_app.shadow_mode, {}};
    // Without a device the projection stays as the braces initialised it and the entry is still
    // logged, so the number of entries is the number of render calls.
    if (g_app.device) g_app.device->get_transform(TS_PROJECTION, &s.projection);
    log->push_back(s);
  }
};

// Each test gets its own null device and known globals. The view pointers are aimed at matrices
// inside the fixture, so they must be put back before the fixture object goes.
class vehicle_draw : public world_test {
 protected:
  gfx_device* device = nullptr;
  view_pointers kept_view{};
  // The near view scales by 2, the normal one by 3, and the cockpit test sets 5 itself, so the
  // single element m[0][0] tells which projection was in force.
  mat4 near_projection = mat4_scaling(2, 2, 2);
  mat4 normal_projection = mat4_scaling(3, 3, 3);
  mat4 camera = mat4_identity();
  std::vector<draw_seen> seen, smoke_seen;

  void SetUp() override {
    world_test::SetUp();
    ASSERT_EQ(gfx_create_null_device(640, 480, &device), S_OK);
    g_app.device = device;
    device->set_recording(true);
    kept_view = g_world.view_globals;
    g_world.view_globals.projection_near = &near_projection;
    g_world.view_globals.projection = &normal_projection;
    g_world.view_globals.world = &camera;
    g_world.transparency_pass = 0;
    g_world.night = 0;
    g_world.camera_height = 2;
    g_app.shadow_mode = 3;
    g_app.hide_water = 0;
    g_app.see_labels = 0;
    g_app.replay_path_option = 0;
  }
  void TearDown() override {
    // The sag test ends with batching off; the switch outlives the vehicle and would carry over
    // into the next test.
    set_vehicle_draw_batching(true);
    g_world.view_globals = kept_view;
    g_world.box_window_open = g_world.dock_window_open = 0;
    g_world.components_window_open = g_world.elements_window_open = 0;
    g_app.device = nullptr;
    device->release();
    g_app.see_labels = 1;
    g_app.hide_water = 1;
    world_test::TearDown();
  }
  // A vehicle whose mass frame and smoke frame carry probes.
  std::unique_ptr<vehicle> drawn_vehicle() {
    auto v = make_vehicle(vehicle_boat, 0, 0, 0);
    // Owned, so that they go with the vehicle's frames.
    auto* p = new probe_frame;
    p->log = &seen;
    attach_created_frame(v->frame, p, "probe");
    auto* q = new probe_frame;
    q->log = &smoke_seen;
    attach_created_frame(v->effects_frame, q, "probe");
    v->model_size = 100;
    return v;
  }
  const std::vector<gfx_recorded_draw>& draws() const { return device->recorded_draws(); }
};

vec3 position_of(const gfx_decoded_vertex& v) { return {v.position.x, v.position.y, v.position.z}; }

// Rope segments as drawn, in order: twelve vertices (two crossed quads as
// four triangles) each, whether one draw holds one segment or many.
struct segment {
  // Points into the device's recording and is no copy, so a segment is good until the recording is
  // cleared or grows.
  const gfx_recorded_draw* draw;
  uint32_t first;
  gfx_decoded_vertex vertex(uint32_t i) const { return draw->vertex(first + i); }
};

std::vector<segment> segments_of(const std::vector<gfx_recorded_draw>& draws) {
  std::vector<segment> out;
  // Other primitive types are passed over, and so are vertices left after the last whole twelve. A
  // batched draw of 120 vertices gives firsts 0, 12 and so on up to 108, ten segments; an
  // unbatched one of 12 gives one.
  for (const gfx_recorded_draw& d : draws)
    if (d.primitive_type == PT_TRIANGLELIST)
      for (uint32_t first = 0; first + 12 <= d.vertex_count; first += 12) out.push_back({&d, first});
  return out;
}

}  // namespace

// Mode 1 is expected just where the lights are off and both the shadows argument and the user flag
// are set; the night flag changes nothing in these cases. In the rest the mode stays at the 3 from
// SetUp.
TEST_F(vehicle_draw, the_model_is_drawn_opaque_with_the_pass_mode_its_case_calls_for) {
  struct model_case {
    bool night, lights, shadows, user;
    int32_t mode;
  } cases[] = {
      {false, false, false, false, 3}, {true, true, true, true, 3},  {false, false, true, true, 1},
      {false, false, true, false, 3},  {true, false, true, true, 1}, {false, true, false, true, 3},
  };
  for (const model_case& c : cases) {
    auto v = drawn_vehicle();
    g_world.night = c.night ? 1 : 0;
    v->lights_on = c.lights ? 1 : 0;
    v->is_user_vehicle = c.user ? 1 : 0;
    seen.clear();
    v->render_model(c.shadows);
    ASSERT_GE(seen.size(), 1u);
    EXPECT_EQ(seen[0].subset_filter, 1);
    EXPECT_EQ(seen[0].pass_mode, c.mode) << c.night << c.lights << c.shadows << c.user;
    EXPECT_EQ(g_world.transparency_pass, 0);
    EXPECT_EQ(g_app.shadow_mode, 3);
  }
  auto hidden = drawn_vehicle();
  hidden->is_visible = 0;
  seen.clear();
  hidden->render_model(false);
  EXPECT_TRUE(seen.empty());
}

TEST_F(vehicle_draw, translucent_parts_and_an_unseen_vehicles_smoke_draw_with_filter_2) {
  auto v = drawn_vehicle();
  seen.clear();
  smoke_seen.clear();
  v->render_edit_overlays();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].subset_filter, 2);
  EXPECT_EQ(smoke_seen.size(), 1u);
  v->is_visible = 0;
  seen.clear();
  smoke_seen.clear();
  v->render_edit_overlays();
  EXPECT_TRUE(seen.empty());
  ASSERT_EQ(smoke_seen.size(), 1u);
  EXPECT_EQ(smoke_seen[0].subset_filter, 2);
  EXPECT_EQ(g_world.transparency_pass, 0);
}

TEST_F(vehicle_draw, the_water_mask_is_one_all_but_clear_quad_at_the_deck_height) {
  auto v = drawn_vehicle();
  hierarchy* model = nullptr;
  ASSERT_EQ(create_hierarchy(v->model_frame, &model), S_OK);
  v->model = model;
  model->local_box_min = {-2, -1, -6};
  model->local_box_max = {2, 3, 6};
  v->boat_alt = 0.5f;
  v->deck_alt = 1.0f;
  v->render_water_mask();
  EXPECT_TRUE(draws().empty()) << "only with the vehicle's water hiding";
  v->hide_water = 1;
  v->render_water_mask();
  ASSERT_EQ(draws().size(), 1u);
  const gfx_recorded_draw& d = draws()[0];
  EXPECT_EQ(d.primitive_type, PT_TRIANGLESTRIP);
  EXPECT_EQ(d.primitive_count, 2u);
  const vec3 want[4] = {{2, 1.5f, -6}, {-2, 1.5f, -6}, {2, 1.5f, 6}, {-2, 1.5f, 6}};
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(vec3_length(position_of(d.vertex(i)) - want[i]), 0, 1e-6f) << i;
    EXPECT_EQ(d.vertex(i).diffuse, 0x01000000u);
  }
}

// The near projection is expected at a camera height of 30, or at 20 when the vehicle hides water;
// at 20 without that, the model is drawn with the projection set before the call.
TEST_F(vehicle_draw, the_cockpit_view_clears_to_the_near_projection_30_m_above_the_ground) {
  struct height_case {
    float camera_height;
    uint8_t hide_water;
    bool near;
  } cases[] = {{30, 0, true}, {20, 0, false}, {20, 1, true}};
  for (const height_case& c : cases) {
    auto v = drawn_vehicle();
    v->inside_view = 1;
    v->hide_water = c.hide_water;
    g_world.camera_height = c.camera_height;
    const mat4 before = mat4_scaling(5, 5, 5);
    device->set_transform(TS_PROJECTION, &before);
    seen.clear();
    v->render_last_pass();
    ASSERT_GE(seen.size(), 1u);
    const mat4& want = c.near ? near_projection : before;
    EXPECT_FLOAT_EQ(seen[0].projection.m[0][0], want.m[0][0]) << c.camera_height;
    EXPECT_EQ(seen[0].subset_filter, 1);
    EXPECT_TRUE(v->pilot_frame == nullptr || v->pilot_frame->active);
    mat4 after;
    device->get_transform(TS_PROJECTION, &after);
    EXPECT_FLOAT_EQ(after.m[0][0], normal_projection.m[0][0]);
  }
}

// The sag is the root of rest length squared less current length squared: for 10 and 8, the root
// of 100 - 64 = 6. At 12 the difference is -44 and at 10 it is 0, and both must give a straight
// rope, not the root of a negative number.
TEST_F(vehicle_draw, a_slack_rope_sags_by_the_root_of_the_lengths_squared_and_a_tight_one_not_at_all) {
  struct sag_case {
    float current;
    float sag;
  } cases[] = {{8, 6}, {12, 0}, {10, 0}};
  // One draw per rope, or the old way, one per segment.
  for (const bool batched : {true, false})
    for (const sag_case& c : cases) {
      set_vehicle_draw_batching(batched);
      auto v = drawn_vehicle();
      rigid_body* rope = v->main_element->add_element(element_cable, "tow_cable");
      rigid_body anchor;
      anchor.position = {10, 0, 0};
      rope->position = {0, 0, 0};
      rope->attached_body = &anchor;
      rope->rest_length = 10;
      rope->line_length = c.current;
      v->tow_cable = rope;
      device->clear_recording();
      v->render_cables();
      // Ten segments of four triangles either way: 40 triangles in one draw, or 4 in each of ten.
      ASSERT_EQ(draws().size(), batched ? 1u : 10u);
      for (const gfx_recorded_draw& d : draws()) {
        EXPECT_EQ(d.primitive_type, PT_TRIANGLELIST);
        EXPECT_EQ(d.primitive_count, batched ? 40u : 4u);
      }
      const std::vector<segment> segments = segments_of(draws());
      ASSERT_EQ(segments.size(), 10u);
      for (size_t k = 0; k < 10; ++k) {
        const segment& d = segments[k];
        const float t = 0.1f * static_cast<float>(k + 1);
        // Vertices 2 and 5 are the two corners of the first quad at the segment's far end, so
        // their midpoint lies on the rope's centre line and the width drops out.
        const vec3 end = (position_of(d.vertex(2)) + position_of(d.vertex(5))) * 0.5f;
        EXPECT_NEAR(end.x, 10 * t, 1e-4f);
        // The curve is half a sine wave: for k = 4, t is 0.5 and the point hangs the full sag
        // below; for k = 9, t is 1 and the rope is back at the anchor's height.
        EXPECT_NEAR(end.y, -c.sag * std::sin(3.14159265f * t), 1e-4f) << "point " << k;
      }
      // The anchor was declared after the vehicle and is destroyed before it, so the vehicle must
      // let go of the cable first.
      v->tow_cable = nullptr;
    }
}

// The rope's width follows the model size, and size 0 would leave it none; the least expected is
// 0.01 to each side, so 0.02 between vertices 0 and 1.
TEST_F(vehicle_draw, a_vehicle_of_size_0_still_draws_its_rope_one_centimetre_wide) {
  auto v = drawn_vehicle();
  v->model_size = 0;
  rigid_body* rope = v->main_element->add_element(element_cable, "tow_cable");
  rigid_body anchor;
  anchor.position = {1, 0, 0};
  rope->attached_body = &anchor;
  v->tow_cable = rope;
  v->render_cables();
  ASSERT_EQ(segments_of(draws()).size(), 10u);
  const segment d = segments_of(draws())[0];
  EXPECT_NEAR(std::fabs(d.vertex(1).position.x - d.vertex(0).position.x), 0.02f, 1e-6f);
  for (const gfx_recorded_draw& each : draws())
    for (uint32_t i = 0; i < each.vertex_count; ++i) ASSERT_TRUE(std::isfinite(each.vertex(i).tex[0].x));
  v->tow_cable = nullptr;
}

TEST_F(vehicle_draw, the_track_draws_a_line_strip_of_count_minus_one_segments_from_two_points_on) {
  auto v = drawn_vehicle();
  // The points are handed over without this offset, and the world matrix carries its negative:
  // -100 in x and 50 in z.
  g_world.origin_offset = {100, 0, -50};
  for (int32_t count : {0, 1, 2, 7}) {
    v->track_count = count;
    for (int32_t k = 0; k < count; ++k) v->track_points[static_cast<size_t>(k)] = {static_cast<float>(k), 1, 2};
    device->clear_recording();
    v->render_track_line();
    EXPECT_TRUE(draws().empty()) << "only with the path shown";
    g_app.replay_path_option = 1;
    v->render_track_line();
    v->render_radar_track();
    g_app.replay_path_option = 0;
    if (count < 2) {
      EXPECT_TRUE(draws().empty()) << count;
      continue;
    }
    ASSERT_EQ(draws().size(), 2u);
    for (const gfx_recorded_draw& d : draws()) {
      EXPECT_EQ(d.primitive_type, PT_LINESTRIP);
      EXPECT_EQ(d.primitive_count, static_cast<uint32_t>(count - 1));
      EXPECT_EQ(d.stride, 12u);
      EXPECT_FLOAT_EQ(d.world.m[3][0], -100);
      EXPECT_FLOAT_EQ(d.world.m[3][2], 50);
      EXPECT_FLOAT_EQ(d.vertex(1).position.x, 1);
    }
  }
  g_world.origin_offset = {};
}

TEST_F(vehicle_draw, designers_overlays_show_on_the_users_vehicle_only_and_not_from_inside) {
  g_app.see_labels = 1;
  struct overlay_case {
    uint8_t user, inside;
    bool drawn;
  } cases[] = {{1, 0, true}, {0, 0, false}, {1, 1, false}};
  for (const overlay_case& c : cases) {
    auto v = drawn_vehicle();
    v->is_user_vehicle = c.user;
    v->inside_view = c.inside;
    device->clear_recording();
    v->render_edit_overlays();
    EXPECT_EQ(!draws().empty(), c.drawn) << int(c.user) << int(c.inside);
  }
}

TEST_F(vehicle_draw, every_entry_leaves_the_render_states_and_texture_as_it_found_them) {
  auto v = drawn_vehicle();
  hierarchy* model = nullptr;
  ASSERT_EQ(create_hierarchy(v->model_frame, &model), S_OK);
  v->model = model;
  model->local_box_max = {1, 1, 1};
  v->is_user_vehicle = 1;
  v->hide_water = 1;
  g_app.see_labels = 1;
  g_app.replay_path_option = 1;
  v->track_count = 3;
  v->trail_point_count = 3;
  rigid_body* rope = v->main_element->add_element(element_cable, "tow_cable");
  rigid_body anchor;
  anchor.position = {5, 0, 0};
  rope->attached_body = &anchor;
  v->tow_cable = rope;
  g_app.use_double_sided = 1;
  // A texture on stage 0 that only this test and the binding hold: an entry
  // that puts it back must not keep a reference to it, or it is never freed.
  gfx_texture* bound = nullptr;
  ASSERT_EQ(device->create_texture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, &bound), S_OK);
  device->set_texture(0, bound);
  const std::vector<std::pair<const char*, std::function<void()>>> entries = {
      {"render_model", [&] { v->render_model(false); }},
      {"render_edit_overlays", [&] { v->render_edit_overlays(); }},
      {"render_water_mask", [&] { v->render_water_mask(); }},
      {"render_last_pass", [&] { v->render_last_pass(); }},
      {"render_helpers", [&] { v->render_helpers(); }},
      {"render_basic", [&] { v->render_basic(); }},
      {"render_cables", [&] { v->render_cables(); }},
      {"render_map_trail", [&] { v->render_map_trail(); }},
      {"render_radar_track", [&] { v->render_radar_track(); }},
  };
  // Round 0 has no window open and rounds 1 to 4 open one each, so that overlays belonging to one
  // window are checked apart.
  for (uint8_t window = 0; window < 5; ++window) {
    g_world.box_window_open = window == 1;
    g_world.dock_window_open = window == 2;
    g_world.components_window_open = window == 3;
    g_world.elements_window_open = window == 4;
    for (const auto& [name, call] : entries) {
      // Taken by value: a reference would follow the device's state and compare it with itself.
      const auto before = device->state().render;
      call();
      gfx_base_texture* after = nullptr;
      device->get_texture(0, &after);
      if (after) after->release();
      // Each frame drawn sets the fog density of its own height.
      for (size_t k = 0; k < before.size(); ++k) {
        if (k != RS_FOGDENSITY) {
          EXPECT_EQ(device->state().render[k], before[k]) << name << " window " << int(window) << " state " << k;
        }
      }
      EXPECT_EQ(after, bound) << name;
      // The one reference counted is the test's own, as the binding does not show in this number;
      // 2 would mean that an entry fetched the texture to restore it and did not release it.
      EXPECT_EQ(bound->ref_count(), 1u) << name << " window " << int(window);
      EXPECT_EQ(g_world.transparency_pass, 0) << name;
      EXPECT_EQ(g_app.shadow_mode, 3) << name;
    }
  }
  g_app.use_double_sided = 0;
  v->tow_cable = nullptr;
  device->set_texture(0, nullptr);
  bound->release();
}

TEST_F(vehicle_draw, the_components_page_boxes_the_selected_component_round_its_model) {
  auto v = drawn_vehicle();
  v->is_user_vehicle = 1;
  hierarchy* model = nullptr;
  ASSERT_EQ(create_hierarchy(v->model_frame, &model), S_OK);
  v->model = model;
  // A component as loading leaves it: a hierarchy frame whose one part is
  // a box 2 by 1 by 4 m standing 1 m up in the component's axes; the box
  // drawn holds the part and the component's origin.
  hierarchy* part = nullptr;
  ASSERT_EQ(create_hierarchy(model, &part), S_OK);
  mesh* block = nullptr;
  ASSERT_EQ(create_mesh(part, &block), S_OK);
  block->local_box_min = {-1, -0.5f, -2};
  block->local_box_max = {1, 0.5f, 2};
  block->set_position(0, 1, 0);
  // The component stands 3 m to the side in the model, yet the box is expected at x from -1 to 1:
  // the recorded vertices are in the component's own axes.
  part->set_position(3, 0, 0);
  part->update_world();
  part->compute_box();
  v->components[0] = part;
  v->component_count = 1;
  v->selected_component = 1;
  g_world.components_window_open = 1;
  device->clear_recording();
  v->render_edit_overlays();
  bool boxed = false;
  for (const gfx_recorded_draw& d : draws()) {
    // A box has eight corners, so a shorter strip cannot be one; other overlays may draw too, and
    // one matching strip is enough.
    if (d.primitive_type != PT_LINESTRIP || d.vertex_count < 8) continue;
    vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (uint32_t i = 0; i < d.vertex_count; ++i) {
      const vec3 p = position_of(d.vertex(i));
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    // The block reaches from 0.5 to 1.5 in y, its position 1 less and plus 0.5. Taking in the
    // component's origin lowers the bottom to 0, while x from -1 to 1 and z from -2 to 2 hold it
    // already.
    boxed = boxed || (std::fabs(lo.x + 1) < 1e-4f && std::fabs(hi.x - 1) < 1e-4f && std::fabs(lo.y) < 1e-4f &&
                      std::fabs(hi.y - 1.5f) < 1e-4f && std::fabs(lo.z + 2) < 1e-4f && std::fabs(hi.z - 2) < 1e-4f);
  }
  EXPECT_TRUE(boxed) << "no line box round the selected component's part";
  // The part also hangs in the model's tree, so the slot is emptied before the vehicle is
  // destroyed.
  v->components[0] = nullptr;
  v->component_count = 0;
}
