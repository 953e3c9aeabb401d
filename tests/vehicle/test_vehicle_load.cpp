/*
 * Builds small vehicle folders on disk, loads them with vehicle::load and checks the resulting
 * object, the log and the global state. The first fixture writes a config and a box model for each
 * case, so that sizes are known exactly; the second has the generator write the sample fleet and
 * runs whole vehicles through loading, light switching and repeated release. A load borrows
 * globals such as the current folder and the colour option, so many checks concern what is left
 * behind after success, failure or removal from the scene.
 */
#include <gtest/gtest.h>
#include <malloc.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "panels/panel.h"
#include "platform/fs/fs.h"
#include "platform/image/image.h"
#include "platform/xfile/x_writer.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "scene_graph/pov_camera.h"
#include "scene_graph/sframe.h"
#include "support_vehicle.h"
#include "tools/datagen/sample_fleet.h"
#include "vehicle/vehicle_load.h"

namespace {

// A model of one box part named `part`, lo..hi in metres.
x_scene box_model(vec3 lo, vec3 hi, const char* part = "hull") {
  x_scene s;
  const uint32_t f = x_add_frame(s, part, x_none, mat4_identity());
  x_mesh m;
  // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is thus
  // (hi.x, lo.y, hi.z).
  for (int i = 0; i < 8; ++i) m.positions.push_back({i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z});
  // Corners are listed around each side, in the same sense for all six when seen from outside, so
  // the box faces one way throughout.
  const uint32_t sides[6][4] = {{0, 1, 3, 2}, {5, 4, 6, 7}, {4, 0, 2, 6}, {1, 5, 7, 3}, {4, 5, 1, 0}, {2, 3, 7, 6}};
  // Holds one entry more than there are faces: 0, 4, 8 up to 24. Face i owns the corners from
  // entry i up to entry i + 1.
  m.face_start.push_back(0);
  for (const auto& side : sides) {
    for (uint32_t c : side) m.corner_vertices.push_back(c);
    m.face_start.push_back(static_cast<uint32_t>(m.corner_vertices.size()));
  }
  x_material mat;
  mat.diffuse = {0.5f, 0.5f, 0.5f, 1};
  m.materials.push_back(mat);
  m.face_materials.assign(6, 0);
  x_add_mesh(s, m, f);
  return s;
}

// Sets the global options that loading reads to known values before each test, since they outlive
// the vehicle and a test may change them. model() and cfg() then write the two files that most
// cases need.
struct vehicle_load_test : vehicle_test {
  void SetUp() override {
    vehicle_test::SetUp();
    g_app.controls_delay = 0;
    g_app.full_color = 0;
    g_app.use_simple_mesh = 0;
    // No deck image unless a test asks for one.
    g_app.hide_water = 0;
    g_world.current_vehicle_folder[0] = 0;
  }
  void model(const std::string& folder, const char* file, vec3 lo, vec3 hi) {
    std::filesystem::create_directories(root + "/vehicles/" + folder);
    // A failed ASSERT in a helper returns from the helper alone; the calling test goes on and
    // meets the missing model in its own checks.
    ASSERT_TRUE(x_write_scene_file((root + "/vehicles/" + folder + "/" + file).c_str(), box_model(lo, hi),
                                   x_write_format::text));
  }
  void cfg(const std::string& folder, const std::string& text) { write("vehicles/" + folder + "/vehicle.cfg", text); }
};

}  // namespace

TEST_F(vehicle_load_test, a_folder_without_its_definition_fails_quietly_and_builds_nothing) {
  std::filesystem::create_directories(root + "/vehicles/empty");
  auto v = std::make_unique<vehicle>();
  EXPECT_FALSE(v->load("empty", 0));
  EXPECT_EQ(v->frame, nullptr);
  EXPECT_EQ(v->rope_texture, nullptr);
  // A folder with no definition is passed over without a message, unlike a malformed name or an
  // oversized model, which are logged.
  EXPECT_FALSE(log_has("Failed to load empty"));
  EXPECT_EQ(g_world.current_vehicle_folder[0], 0);
  // Releasing a vehicle that built nothing has to do no harm, and so has doing it again.
  v->release();
  v->release();
}

TEST_F(vehicle_load_test, names_that_are_not_one_plain_folder_fail) {
  const std::string long_name(60, 'a');
  for (const char* name : {"../x", "a/b", "a\\b", "..", "", long_name.c_str(), "c:d"}) {
    // Emptied for each name, or the message from the previous one would satisfy the check.
    g_app.log_text[0] = 0;
    auto v = std::make_unique<vehicle>();
    EXPECT_FALSE(v->load(name, 0)) << name;
    EXPECT_TRUE(log_has("Failed to load")) << name;
    EXPECT_EQ(v->frame, nullptr) << name;
  }
  // Marks the exact limit: 39 characters pass and 40 do not.
  EXPECT_TRUE(is_plain_vehicle_folder(std::string(39, 'b').c_str()));
  EXPECT_FALSE(is_plain_vehicle_folder(std::string(40, 'b').c_str()));
}

TEST_F(vehicle_load_test, model_sizes_over_1000_m_or_not_a_number_are_refused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct row {
    vec3 lo, hi;
    float span;
    float size;
    bool ok;
  };
  // The size is the largest of width, length and span: a box 30 m long with a 40 m span gives 40,
  // and one 20 m wide but 2 m long gives 20. The limit itself is accepted, so 1000 passes and
  // 1000.5 fails.
  const row rows[] = {
      {{-1, 0, -500}, {1, 0, 500}, 0, 1000, true},
      {{-1, 0, -500.25f}, {1, 0, 500.25f}, 0, 1000.5f, false},
      {{-1, 0, -15}, {1, 0, 15}, 40, 40, true},
      {{-10, 0, -1}, {10, 0, 1}, 0, 20, true},
  };
  for (const row& r : rows) {
    const float size = vehicle_size_of(r.lo, r.hi, r.span);
    EXPECT_FLOAT_EQ(size, r.size);
    EXPECT_EQ(vehicle_size_acceptable(size), r.ok) << size;
  }
  EXPECT_FALSE(vehicle_size_acceptable(nan));
  EXPECT_FALSE(vehicle_size_acceptable(std::numeric_limits<float>::infinity()));
  // NaN compares false with everything, so a maximum built from comparisons could lose it and
  // return the span. Both functions are run together to show that such a box is still refused.
  EXPECT_FALSE(vehicle_size_acceptable(vehicle_size_of({nan, 0, nan}, {nan, 0, nan}, 0)));
}

TEST_F(vehicle_load_test, a_model_1000_5_m_long_fails_and_one_1000_m_long_loads) {
  for (const char* f : {"long", "limit"}) cfg(f, "airplane [type]\n");
  // 500.25 has an exact float form, so the length is exactly 1000.5 and rounding cannot carry it
  // over the limit.
  model("long", "plane.x", {-1, 0, -500.25f}, {1, 1, 500.25f});
  model("limit", "plane.x", {-1, 0, -500}, {1, 1, 500});
  auto v = std::make_unique<vehicle>();
  EXPECT_FALSE(v->load("long", 0));
  EXPECT_TRUE(log_has("Failed to load long"));
  EXPECT_STREQ(g_world.status_text, "Failed to load long");
  EXPECT_EQ(v->frame, nullptr);
  EXPECT_EQ(g_world.current_vehicle_folder[0], 0);
  auto w = std::make_unique<vehicle>();
  EXPECT_TRUE(w->load("limit", 1));
  EXPECT_FLOAT_EQ(w->model_size, 1000);
  ASSERT_NE(w->chase_camera, nullptr);
  EXPECT_EQ(w->chase_camera->target, w->view_camera);
  // The chase camera stands off by the model's size, here the largest that loads.
  EXPECT_FLOAT_EQ(w->chase_camera->distance, 1000);
}

TEST_F(vehicle_load_test, the_folder_is_cleared_and_full_colour_restored_on_every_return) {
  cfg("colour", "boat [type]\n1 [is_full_color]\n");
  model("colour", "boat.x", {-1, -1, -3}, {1, 1, 3});
  cfg("huge", "1 [is_full_color]\n");
  model("huge", "boat.x", {-1, -1, -800}, {1, 1, 800});
  // The three folders take different ways out of load: success, refusal of a 1600 m model, and no
  // definition at all.
  for (const char* f : {"colour", "huge", "missing"}) {
    // Planted so that clearing can be seen; an empty string would pass even if load left it alone.
    std::snprintf(g_world.current_vehicle_folder, sizeof g_world.current_vehicle_folder, "stale");
    g_app.full_color = 0;
    auto v = std::make_unique<vehicle>();
    // The result is ignored because it differs between the folders, while the cleanup must not.
    v->load(f, 0);
    EXPECT_EQ(g_world.current_vehicle_folder[0], 0) << f;
    EXPECT_EQ(g_app.full_color, 0) << f;
  }
}

TEST_F(vehicle_load_test, plane_x_wins_over_boat_x_as_a_hierarchy_and_boat_x_alone_may_be_one_mesh) {
  // Both folders ask for a simple mesh and are of type boat. The lengths, 4 m for plane.x and 12 m
  // for boat.x, tell which file was read.
  cfg("both", "boat [type]\n1 [is_simple_mesh]\n0 [wing_span]\n");
  model("both", "plane.x", {-1, 0, -2}, {1, 1, 2});
  model("both", "boat.x", {-3, 0, -6}, {3, 1, 6});
  cfg("boat", "boat [type]\n1 [is_simple_mesh]\n");
  model("boat", "boat.x", {-3, 0, -6}, {3, 1, 6});
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("both", 0));
  ASSERT_NE(v->model, nullptr);
  EXPECT_FLOAT_EQ(v->model_size, 4);
  // With plane.x the simple mesh request has no effect: the model still has children. For boat.x
  // alone it is honoured, giving a loaded model without any.
  EXPECT_GT(v->model->child_count, 0);
  auto w = std::make_unique<vehicle>();
  ASSERT_TRUE(w->load("boat", 0));
  ASSERT_NE(w->model, nullptr);
  EXPECT_FLOAT_EQ(w->model_size, 12);
  EXPECT_TRUE(w->model->loaded());
  EXPECT_EQ(w->model->child_count, 0);
}

TEST_F(vehicle_load_test, a_folder_without_a_main_model_loads_empty_with_its_span) {
  cfg("bare", "airplane [type]\n40 [wing_span]\n");
  std::filesystem::create_directories(root + "/vehicles/bare");
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("bare", 0));
  // With no box to measure, the span from the config is what remains for the size.
  EXPECT_FLOAT_EQ(v->model_size, 40);
  EXPECT_FALSE(log_has("body.x"));
}

TEST_F(vehicle_load_test, an_unreadable_gear_model_clears_the_gear_flag) {
  cfg("gear", "airplane [type]\n1 [has_gear]\n");
  model("gear", "plane.x", {-1, 0, -2}, {1, 1, 2});
  // The file exists but cannot be parsed. The vehicle must still load, with the flag from its
  // config withdrawn so that nothing later counts on a gear model.
  write("vehicles/gear/gear.x", "not a model at all");
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("gear", 0));
  EXPECT_EQ(v->has_gear, 0);
}

TEST_F(vehicle_load_test, the_controls_delay_follows_the_option_and_the_size) {
  cfg("delay", "airplane [type]\n");
  model("delay", "plane.x", {-1, 0, -8}, {1, 1, 8});
  cfg("kept", "airplane [type]\n2.5 [controls_delay]\n");
  model("kept", "plane.x", {-1, 0, -8}, {1, 1, 8});
  struct row {
    uint8_t option;
    const char* folder;
    float expected;
  };
  // With the option off the delay is 0, even where the config gives 2.5. With it on, the config's
  // value wins, and a vehicle without one gets a delay from its size: 4 for this 16 m model.
  for (const row& r : {row{0, "delay", 0}, row{0, "kept", 0}, row{1, "delay", 4}, row{1, "kept", 2.5f}}) {
    g_app.controls_delay = r.option;
    auto v = std::make_unique<vehicle>();
    ASSERT_TRUE(v->load(r.folder, 0));
    EXPECT_FLOAT_EQ(v->controls_delay, r.expected) << r.folder << " " << int(r.option);
  }
}

TEST_F(vehicle_load_test, a_wide_sailing_hull_becomes_a_catamaran_and_a_motor_boat_does_not) {
  cfg("cat", "boat [type]\n1 [has_sails]\n");
  // Both hulls are 5 m wide and 10 m long, so the sails line in the config is the difference that
  // decides.
  model("cat", "boat.x", {-2.5f, -1, -5}, {2.5f, 1, 5});
  cfg("mono", "boat [type]\n");
  model("mono", "boat.x", {-2.5f, -1, -5}, {2.5f, 1, 5});
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("cat", 0));
  EXPECT_EQ(v->has_catamaran, 1);
  auto w = std::make_unique<vehicle>();
  ASSERT_TRUE(w->load("mono", 0));
  EXPECT_EQ(w->has_catamaran, 0);
}

TEST_F(vehicle_load_test, a_panel_is_attached_once_and_its_name_consumed) {
  cfg("panel", "boat [type]\nwheelhouse [panel_name]\n2 [panel_x]\n");
  model("panel", "boat.x", {-1, -1, -3}, {1, 1, 3});
  cfg("nopanel", "boat [type]\n");
  model("nopanel", "boat.x", {-1, -1, -3}, {1, 1, 3});
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("panel", 0));
  ASSERT_NE(v->panel, nullptr);
  EXPECT_STREQ(v->panel->name, "wheelhouse");
  EXPECT_FLOAT_EQ(v->panel->x, 2);
  // The name is emptied once the panel exists, so a later pass finds no name left to build a
  // second one from.
  EXPECT_EQ(v->panel_name[0], 0);
  auto w = std::make_unique<vehicle>();
  ASSERT_TRUE(w->load("nopanel", 0));
  EXPECT_EQ(w->panel, nullptr);
}

TEST_F(vehicle_load_test, release_twice_and_after_a_failed_load_returns_at_once) {
  cfg("twice", "boat [type]\n");
  model("twice", "boat.x", {-1, -1, -3}, {1, 1, 3});
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("twice", 0));
  v->release();
  // The pointers have to be null after the first release; the second call then finds nothing left
  // to free.
  EXPECT_EQ(v->frame, nullptr);
  EXPECT_EQ(v->main_element, nullptr);
  EXPECT_EQ(v->chase_camera, nullptr);
  v->release();
}

TEST_F(vehicle_load_test, the_profile_scan_takes_the_foremost_texel_of_each_row) {
  std::array<uint32_t, 256 * 256> texels{};
  // Row r drawn up to column c: the hull reaches c at height 255 - r.
  const int rows[][2] = {{0, 255}, {10, 128}, {200, 0}, {255, 17}};
  // Image rows run downward and the outline upward, so row 0 fills entry 255 and row 255 fills
  // entry 0. Columns 0 to 255 map to -4 to 6 m: column 17 gives -4 + 170 / 255 = -3.33.
  for (const auto& r : rows)
    for (int c = 0; c <= r[1]; ++c) texels[static_cast<size_t>(r[0] * 256 + c)] = 0xFF808080u;
  std::array<float, 256> outline;
  // A value no scan could produce here, so that an entry whose row is empty can be seen to stay
  // untouched, as entry 100 does.
  outline.fill(-99);
  ASSERT_TRUE(scan_profile(texels.data(), 256, -4, 6, outline.data()));
  for (const auto& r : rows)
    EXPECT_FLOAT_EQ(outline[static_cast<size_t>(255 - r[0])], -4 + r[1] * 10.0f / 255) << r[0];
  EXPECT_FLOAT_EQ(outline[100], -99);
}

TEST_F(vehicle_load_test, a_profile_image_of_another_size_is_refused_and_kept) {
  cfg("small", "boat [type]\n");
  model("small", "boat.x", {-1, -1, -3}, {1, 1, 3});
  image img;
  ASSERT_EQ(image_create(img, image_resource_type::texture, FMT_A8R8G8B8, 128, 128, 1, 1), S_OK);
  // With each texel drawn, an outline of zeros can only mean that the image was not used, not that
  // it was empty.
  std::fill(img.bytes.begin(), img.bytes.end(), 0xFF);
  const std::string path = root + "/vehicles/small/profile.dds";
  ASSERT_EQ(image_write_file(path.c_str(), img, image_file_format::dds), S_OK);
  // Compared after the load, to show that the refused file is not replaced by a generated one.
  const std::string before = contents("vehicles/small/profile.dds");
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("small", 0));
  EXPECT_TRUE(log_has("profile.dds"));
  for (float h : v->hull_outline) EXPECT_EQ(h, 0);
  EXPECT_EQ(contents("vehicles/small/profile.dds"), before);
}

TEST_F(vehicle_load_test, a_stored_profile_fills_the_outline) {
  cfg("stored", "boat [type]\n");
  model("stored", "boat.x", {-1, -1, -3}, {1, 1, 3});
  image img;
  ASSERT_EQ(image_create(img, image_resource_type::texture, FMT_A8R8G8B8, 256, 256, 1, 1), S_OK);
  // Every row drawn up to column 51: a fifth of the way from stern to bow.
  for (uint32_t r = 0; r < 256; ++r)
    for (uint32_t c = 0; c <= 51; ++c) reinterpret_cast<uint32_t*>(img.data(0, 0) + r * img.levels[0].row_pitch)[c] = 0xFFFFFFFFu;
  ASSERT_EQ(image_write_file((root + "/vehicles/stored/profile.dds").c_str(), img, image_file_format::dds), S_OK);
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("stored", 0));
  const float z0 = v->model_frame->box_min.z, z1 = v->model_frame->box_max.z;
  // Column 51 of 255 is 0.2 of the way along, so a box from -3 to 3 would give -1.8. The limits
  // are read from the model frame because the loader sets them there, and entries 0 and 255 are
  // the lowest and highest rows.
  EXPECT_NEAR(v->hull_outline[0], z0 + 51 * (z1 - z0) / 255, 1e-4f);
  EXPECT_NEAR(v->hull_outline[255], z0 + 51 * (z1 - z0) / 255, 1e-4f);
}

// The whole fleet as the generator writes it.
struct fleet_test : vehicle_load_test {
  void SetUp() override {
    vehicle_load_test::SetUp();
    ASSERT_TRUE(write_sample_fleet(root));
  }
};

TEST_F(fleet_test, every_sample_vehicle_loads_with_its_model_parts_and_views) {
  for (const char* folder : sample_fleet_folders) {
    auto v = std::make_unique<vehicle>();
    ASSERT_TRUE(v->load(folder, 0)) << folder;
    EXPECT_NE(v->main_element, nullptr) << folder;
    EXPECT_GT(v->model_size, 2) << folder;
    EXPECT_GE(v->view_count, 2) << folder;
    int parts = 0;
    // Slots without a part are null, and the comparison adds 1 for each that is filled.
    for (frame_node* p : v->part_slots) parts += p != nullptr;
    EXPECT_GT(parts, 0) << folder;
  }
}

TEST_F(fleet_test, the_lines_texture_comes_with_the_fleet) {
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("Harbour Launch", 0));
  EXPECT_NE(v->rope_texture, nullptr);
  EXPECT_FALSE(log_has("rope.dds"));
  // Wider than tall: the drawing repeats it along the line.
  image rope;
  ASSERT_EQ(image_read_file((root + "/graphics/rope.dds").c_str(), rope), S_OK);
  EXPECT_GT(rope.width, rope.height);
}

TEST_F(fleet_test, the_tug_brings_its_azimuth_thrusters_in_its_elements_file) {
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("Harbour Tug", 0));
  ASSERT_NE(v->main_element, nullptr);
  int vectored = 0, motors = 0;
  for (int32_t i = 0; i < v->element_count; ++i) {
    const rigid_body* e = v->element_list[static_cast<size_t>(i)];
    // Counting motors and vectored motors apart shows below that the two numbers agree, so no
    // motor is left without vector control.
    motors += e->kind == element_motor;
    vectored += e->kind == element_motor && e->control == control_vector;
  }
  // Its two pods are its only motors: its bow thruster is the vehicle's
  // own, worked by the thruster keys, not an engine on the levers.
  EXPECT_EQ(motors, 2);
  EXPECT_EQ(vectored, 2);
  EXPECT_EQ(v->has_azipods, 1);
  EXPECT_GT(v->thruster_power, 0.0f);
}

// A vehicle comes with its lights master off: no light of it shines until
// its switches are applied, and the master then switches them as before.
TEST_F(fleet_test, a_loaded_vehicle_shines_no_light_until_its_switches_are_applied) {
  for (const char* folder : sample_fleet_folders) {
    auto v = std::make_unique<vehicle>();
    ASSERT_TRUE(v->load(folder, 0)) << folder;
    ASSERT_NE(v->cabin_light, nullptr) << folder;
    EXPECT_EQ(v->lights_on, 0) << folder;
    EXPECT_FALSE(v->cabin_light->active) << folder;
    for (int32_t i = 0; i < v->light_count; ++i) {
      const frame_node* l = v->light_frames[static_cast<size_t>(i)];
      // A light that is drawn as a halo only has no frame to test.
      if (!l) continue;
      EXPECT_FALSE(l->active) << folder << " light " << i;
    }
    v->lights_on = 1;
    // Passing true sets the switches from the master as well, so the cabin light follows it
    // whatever its own switch held.
    v->apply_light_states(true);
    EXPECT_TRUE(v->cabin_light->active) << folder;
    v->lights_on = 0;
    v->apply_light_states(true);
    EXPECT_FALSE(v->cabin_light->active) << folder;
  }
}

TEST_F(fleet_test, loading_and_releasing_twenty_times_leaves_the_texture_cache_as_after_the_first) {
  for (const char* folder : sample_fleet_folders) {
    auto cycle = [&] {
      auto v = std::make_unique<vehicle>();
      ASSERT_TRUE(v->load(folder, 0)) << folder;
      v->release();
    };
    // The first load may leave textures in the cache for later use, so the state to compare with
    // is the one after it, not the empty cache.
    cycle();
    // A copy by value, which the following cycles cannot alter. Equal counts mean that each
    // release gave back what its load took.
    const texture_cache cache_after_first = g_app.cache;
    for (int i = 0; i < 20; ++i) cycle();
    EXPECT_EQ(g_app.cache.counts, cache_after_first.counts) << folder;
    EXPECT_EQ(g_app.cache.textures, cache_after_first.textures) << folder;
  }
}

TEST_F(fleet_test, loading_and_releasing_twenty_times_leaves_the_heap_as_after_the_first) {
  for (const char* folder : sample_fleet_folders) {
    // The cycles run on a thread of their own: the allocator keeps a cache
    // of freed blocks per thread that mallinfo counts as in use, and it
    // fills by a few hundred bytes a cycle; a thread that ends gives its
    // cache back, so what is left is what the loads themselves left.
    auto cycles = [&](int n) {
      std::thread worker([&] {
        for (int i = 0; i < n; ++i) {
          auto v = std::make_unique<vehicle>();
          EXPECT_TRUE(v->load(folder, 0)) << folder;
          v->release();
        }
      });
      worker.join();
    };
    // Warms up whatever is filled once and then kept, so it is not taken for growth.
    cycles(3);
    const size_t heap = mallinfo2().uordblks;
    cycles(20);
    // Signed, because the heap may also shrink. Over 20 cycles the limit of 1024 bytes is passed
    // by as little as 52 bytes left behind each time, which gives 1040.
    const long grown = static_cast<long>(mallinfo2().uordblks) - static_cast<long>(heap);
    EXPECT_LT(std::labs(grown), 1024) << folder;
  }
}

// The scene's camera riding in, chasing, or looking through a vehicle that
// goes: no pointer into the released vehicle stays behind.
TEST_F(vehicle_load_test, removing_a_vehicle_the_camera_rides_or_chases_frees_the_camera) {
  cfg("ride", "boat [type]\n");
  model("ride", "boat.x", {-1, -1, -3}, {1, 1, 3});
  enum { inside, chasing, through_its_camera };
  for (int mode : {inside, chasing, through_its_camera}) {
    // Held by a raw pointer because the scene's table takes it below; the test does not delete it.
    auto* v = new vehicle;
    ASSERT_TRUE(v->load("ride", 0));
    g_scene.vehicles[0] = v;
    g_scene.vehicle_count = 1;
    if (mode == through_its_camera) {
      ASSERT_NE(v->chase_camera, nullptr);
      // The scene is itself a frame: here it hangs under the vehicle's chase camera and targets it
      // too, so two pointers lead into the vehicle. The other modes get theirs through
      // select_vehicle, with view 0 for inside and 1 for chasing.
      v->chase_camera->add_child(&g_scene);
      g_scene.target = v->chase_camera;
    } else {
      g_scene.select_vehicle(0, mode == inside ? 0 : 1);
      ASSERT_EQ(g_scene.own_vehicle, v) << mode;
    }
    g_scene.remove_vehicle(0);
    EXPECT_EQ(g_scene.parent, nullptr) << mode;
    EXPECT_EQ(g_scene.target, nullptr) << mode;
    EXPECT_EQ(g_scene.own_vehicle, nullptr) << mode;
    EXPECT_EQ(g_scene.vehicle_count, 0) << mode;
    // The camera still moves as a frame of its own.
    g_scene.set_position(1, 2, 3);
    // The update follows the parent if one is set, so a leftover pointer would be used here. With
    // no parent, the world height equals the 2 just given.
    g_scene.update_world();
    EXPECT_FLOAT_EQ(g_scene.world_y(), 2) << mode;
  }
}
