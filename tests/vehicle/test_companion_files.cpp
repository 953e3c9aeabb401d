/*
 * Tests how a vehicle reads and writes the small text files in its own folder: dock points in
 * cables.cfg, the bounding box in box.cfg, camera views in views.cfg and trails in trails.cfg. The
 * fixture builds a vehicle with a box set by hand; a test then writes a file, calls the matching
 * reader and checks the vehicle's fields, or calls a writer and compares the text. Two readers,
 * for dock points and trails, can also create their file when it is missing, so a file left by one
 * load changes the next. Failures are checked by counting log lines, so a stray line from another
 * step would break those tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "effects/flame.h"
#include "platform/fs/fs.h"
#include "platform/image/image.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "support_vehicle.h"

namespace {

// Every path that the helpers build lies in the Cutter folder under the root of the base fixture.
struct companion_test : vehicle_test {
  std::unique_ptr<vehicle> v;
  void SetUp() override {
    // The base part runs first because the paths below are built from its root.
    vehicle_test::SetUp();
    std::filesystem::create_directories(root + "/vehicles/Cutter");
    // The trails' texture, so that laying a trail out logs nothing.
    std::filesystem::create_directories(root + "/graphics");
    image picture;
    ASSERT_EQ(image_create(picture, image_resource_type::texture, FMT_A8R8G8B8, 4, 4, 1, 1), S_OK);
    ASSERT_EQ(image_write_file((root + "/graphics/trail.dds").c_str(), picture, image_file_format::dds), S_OK);
    v = make("Cutter");
    // The frames must exist before create_hierarchy, which receives model_frame, and set_box needs
    // the model that call stores in v->model.
    give_frames(*v);
    ASSERT_EQ(create_hierarchy(v->model_frame, &v->model), S_OK);
    // A hull 4 m wide, 3 m high and 12 m long, its origin 1 m above the keel.
    set_box({-2, -1, -6}, {2, 2, 6});
  }
  void TearDown() override {
    // The vehicle goes before the base fixture is torn down, so its destructor still runs in the
    // environment it was built in.
    v.reset();
    vehicle_test::TearDown();
  }
  void set_box(vec3 lo, vec3 hi) {
    v->model->box_min = lo;
    v->model->box_max = hi;
  }
  void put(const char* file, const std::string& text) { write(std::string("vehicles/Cutter/") + file, text); }
  std::string file(const char* name) const { return contents(std::string("vehicles/Cutter/") + name); }
  bool exists(const char* name) const { return std::filesystem::exists(root + "/vehicles/Cutter/" + name); }
};

// The tolerance is absolute, wide enough for float rounding in sums such as 0.85 x 6.
void expect_point(vec3 p, float x, float y, float z) {
  EXPECT_NEAR(p.x, x, 1e-5);
  EXPECT_NEAR(p.y, y, 1e-5);
  EXPECT_NEAR(p.z, z, 1e-5);
}

}  // namespace

TEST_F(companion_test, the_first_load_writes_the_computed_dock_points_and_later_loads_read_them) {
  v->main_gear_y = -1;
  v->boat_alt = 0.5f;
  v->read_cables();
  // W = 2, L = 6, centre z 0; the height is the gear's plus W.
  expect_point(v->dock_points[0], -1, 1, 5.1f);
  // The x is half of W and the z is 0.85 L, that is 1 and 5.1; the signs pick the corner. Point 10
  // stands further in, at a quarter of W and 0.75 L, that is 0.5 and 4.5.
  expect_point(v->dock_points[3], 1, 1, -5.1f);
  expect_point(v->dock_points[10], -0.5f, 1, 4.5f);
  // No cable keys and no tow line: point 8 as computed.
  expect_point(v->dock_points[8], 0, 1, 5.1f);
  ASSERT_TRUE(exists("cables.cfg"));
  const std::string written = file("cables.cfg");
  std::vector<std::string> lines;
  std::istringstream in(written);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 16u);
  EXPECT_EQ(lines[0], "-1.00  1.00  5.10");
  // Sixteen points are stored, and the last two repeat points 10 and 11.
  EXPECT_EQ(lines[14], lines[10]);
  EXPECT_EQ(lines[15], lines[11]);

  // The file now wins over the box.
  std::string edited = written;
  // Only the first line is changed, so point 0 must show the edit while point 1 keeps its written
  // value.
  edited.replace(0, lines[0].size(), "-7 8 9");
  put("cables.cfg", edited);
  // With this box W would be 5, so computing the points again could not give the 1 and 5.1
  // expected of point 1.
  set_box({-5, 0, -1}, {5, 1, 1});
  v->read_cables();
  expect_point(v->dock_points[0], -7, 8, 9);
  expect_point(v->dock_points[1], 1, 1, 5.1f);
}

TEST_F(companion_test, the_tow_and_hook_points_follow_the_cable_keys_or_the_lines) {
  v->main_gear_y = 0;
  v->boat_alt = 0.5f;
  v->boat_cgy = 0.25f;
  v->cable_z = -3;
  v->main_element = new rigid_body;
  v->main_element->kind = element_body;
  // The hook point takes x and z from this point unchanged, while its height ends at 1 - 0.5 +
  // 0.25 = 0.75.
  v->hook_cable = v->main_element->add_point(0.5f, 1, 2, element_hook, "hook_cable");
  v->read_cables();
  // h = 0.25 x 4 - 0.5.
  expect_point(v->dock_points[8], 0, -0.5f, -3);
  expect_point(v->dock_points[9], 0.5f, 1 - 0.5f + 0.25f, 2);
  v->has_catamaran = 1;
  // The load above wrote cables.cfg, and a second load would read those points back instead of
  // computing new ones.
  std::filesystem::remove(root + "/vehicles/Cutter/cables.cfg");
  v->read_cables();
  // 0.1 x 4 m stands below the hull's height: no drop.
  expect_point(v->dock_points[8], 0, 0, -3);
}

TEST_F(companion_test, a_box_file_replaces_the_model_box_and_empties_the_views) {
  // Leftover views, with the last one selected, show that reading a box file resets both the count
  // and the index.
  v->view_count = 3;
  v->view_index = 2;
  put("box.cfg", "-1 -0.5 -3\n1 1.5 4\n");
  v->read_box();
  expect_point(v->model->box_min, -1, -0.5f, -3);
  expect_point(v->model->box_max, 1, 1.5f, 4);
  expect_point(v->model_frame->box_max, 1, 1.5f, 4);
  EXPECT_EQ(v->view_count, 0);
  EXPECT_EQ(v->view_index, 0);

  v->model->box_max = {2.5f, 1.25f, 4};
  v->write_box();
  // Numbers are padded to five characters with two decimals, which is why positive values have an
  // extra space in front.
  EXPECT_EQ(file("box.cfg"), "-1.00 -0.50 -3.00\n 2.50  1.25  4.00\n");

  // Corner 1 takes the box maximum, x 2.5; corners 0 and -1 both take the minimum, z -3.
  v->place_camera_at_box_corner(1);
  EXPECT_FLOAT_EQ(v->view_frame->local_x(), 2.5f);
  for (int corner : {0, -1}) {
    v->place_camera_at_box_corner(corner);
    EXPECT_FLOAT_EQ(v->view_frame->local_z(), -3);
  }

  v->reset_box();
  EXPECT_FALSE(exists("box.cfg"));
  // With the file gone, neither the -1 to 1 box it held nor the 2.5 set in memory may come back.
  v->read_box();
  EXPECT_FLOAT_EQ(v->model->box_max.x, 0) << "the box of the model's own geometry, empty here";
}

TEST_F(companion_test, views_are_scaled_on_reading_and_written_back_as_read) {
  // Reading multiplies by the factor, so 0.5 becomes 1, and writing divides it out again;
  // otherwise each load and save would double the views.
  v->scale_factor = 2;
  put("views.cfg", "2\n0.5 1 -1\n-0.25 1.5 2\n");
  v->read_views();
  ASSERT_EQ(v->view_count, 2);
  expect_point(v->views[0], 1, 2, -2);
  expect_point(v->views[1], -0.5f, 3, 4);
  v->write_views();
  EXPECT_EQ(file("views.cfg"), "2\n0.5 1 -1\n-0.25 1.5 2\n");
  // A factor of zero counts as 1, so the views do not collapse into the origin.
  v->scale_factor = 0;
  v->read_views();
  expect_point(v->views[0], 0.5f, 1, -1);
}

TEST_F(companion_test, a_trails_count_above_24_makes_24) {
  std::string text = "30\t[trails_num]\n";
  for (int i = 0; i < 30; ++i)
    text += "\n" + std::to_string(i) + "\t[trail_x]\n1\t[trail_y]\n-2\t[trail_z]\n0.5\t[diameter]\n";
  put("trails.cfg", text);
  EXPECT_TRUE(v->read_trails());
  ASSERT_EQ(v->trail_count, 24);
  // Block i has x = i, so x 23 in the last slot shows that the first 24 blocks are kept in file
  // order and the other six dropped.
  const trail* t = v->trails[23];
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(t->local_x(), 23);
  // The diameter value of the file goes into half_width as it stands, without halving.
  EXPECT_FLOAT_EQ(t->half_width, 0.5f);
  EXPECT_FLOAT_EQ(t->material.diffuse.r, 0.75f);
  EXPECT_EQ(t->parent, v->effects_frame);
  // Read again, the old trails go first.
  EXPECT_TRUE(v->read_trails());
  // A second load that only added trails would leave 48 children here.
  EXPECT_EQ(v->effects_frame->child_count, 24);
}

TEST_F(companion_test, a_winged_vehicle_without_a_trails_file_trails_from_its_outermost_lights) {
  v->type = vehicle_airplane;
  // Lights 0 and 3 tie at the lowest x, -5. The first one wins, so the width is 2 x 0.3 = 0.6 and
  // not 2 x 9 = 18; the light at 0.5 lies between the outer two and gives no trail.
  const float xs[] = {-5, 0.5f, 5, -5};
  const float sizes[] = {0.3f, 1, 0.4f, 9};
  for (int i = 0; i < 4; ++i) {
    v->light_positions[static_cast<size_t>(i)] = {xs[i], 1, -2};
    v->light_sizes[static_cast<size_t>(i)] = sizes[i];
  }
  v->light_count = 4;
  EXPECT_TRUE(v->read_trails());
  ASSERT_EQ(v->trail_count, 2);
  EXPECT_FLOAT_EQ(v->trails[0]->local_x(), -5);
  EXPECT_FLOAT_EQ(v->trails[0]->half_width, 0.6f) << "the first of two equal lights";
  EXPECT_FLOAT_EQ(v->trails[1]->local_x(), 5);
  EXPECT_FLOAT_EQ(v->trails[1]->half_width, 0.8f);
  // The trails made up from the lights are also saved, so the next load finds them in the file.
  EXPECT_EQ(file("trails.cfg"),
            "2\t[trails_num]\n\n-5\t[trail_x]\n1\t[trail_y]\n-2\t[trail_z]\n0.6\t[diameter]\n"
            "\n5\t[trail_x]\n1\t[trail_y]\n-2\t[trail_z]\n0.8\t[diameter]\n");

  auto boat = make("Cutter");
  give_frames(*boat);
  // This vehicle shares the folder, and the trails file just written would otherwise be read in
  // place of the lights.
  std::filesystem::remove(root + "/vehicles/Cutter/trails.cfg");
  boat->light_count = 4;
  boat->light_positions = v->light_positions;
  EXPECT_FALSE(boat->read_trails()) << "a boat makes up no trails";
  EXPECT_EQ(boat->trail_count, 0);
  EXPECT_FALSE(exists("trails.cfg"));
}

TEST_F(companion_test, writers_keep_a_file_they_cannot_replace) {
  put("views.cfg", "1\n1 2 3\n");
  v->read_views();
  // The file layer takes a backslash path without the root, unlike the fixture's helpers.
  ASSERT_TRUE(fs_set_read_only("vehicles\\Cutter\\views.cfg", true));
  // The views in memory now differ from the file, so a write that got through would show in the
  // text.
  v->views[0] = {4, 5, 6};
  v->write_views();
  EXPECT_EQ(file("views.cfg"), "1\n1 2 3\n");
  EXPECT_EQ(log_lines(), 1);
  EXPECT_TRUE(log_has("Failed to save vehicles\\Cutter\\views.cfg"));
  fs_set_read_only("vehicles\\Cutter\\views.cfg", false);
}

TEST_F(companion_test, crlf_files_read_as_lf_files) {
  put("views.cfg", "2\r\n0.5 1 -1\r\n-0.25 1.5 2\r\n");
  put("box.cfg", "-1 -0.5 -3\r\n1 1.5 4\r\n");
  put("trails.cfg", "1\t[trails_num]\r\n\r\n2\t[trail_x]\r\n1\t[trail_y]\r\n0\t[trail_z]\r\n0.5\t[diameter]\r\n");
  v->read_box();
  v->read_views();
  EXPECT_TRUE(v->read_trails());
  EXPECT_EQ(v->view_count, 2);
  expect_point(v->views[1], -0.25f, 1.5f, 2);
  expect_point(v->model->box_max, 1, 1.5f, 4);
  ASSERT_EQ(v->trail_count, 1);
  EXPECT_FLOAT_EQ(v->trails[0]->local_x(), 2);
  EXPECT_EQ(log_lines(), 0);
}

// Each malformed file is refused whole with one log line, the vehicle keeps
// what it has without the file, and the file is not written over.
TEST_F(companion_test, malformed_files_are_refused_whole) {
  // One malformed file: read runs the one reader concerned, and check states what the vehicle must
  // hold afterwards.
  struct sample {
    const char* name;
    const char* file;
    std::string text;
    std::function<void(vehicle&)> read;
    std::function<void(const vehicle&)> check;
  };
  auto no_views = [](const vehicle& w) { EXPECT_EQ(w.view_count, 0); };
  auto model_box = [](const vehicle& w) {
    expect_point(w.model->box_min, -2, -1, -6);
    expect_point(w.model->box_max, 2, 2, 6);
  };
  // The gear is at -0.2 here, so the height is -0.2 + 2 = 1.8.
  auto computed_points = [](const vehicle& w) {
    expect_point(w.dock_points[0], -1, 1.8f, 5.1f);
    expect_point(w.dock_points[15], 0.5f, 1.8f, 4.5f);
  };
  auto no_trails = [](const vehicle& w) { EXPECT_EQ(w.trail_count, 0); };
  auto views = [](vehicle& w) { w.read_views(); };
  auto box = [](vehicle& w) { w.read_box(); };
  auto cables = [](vehicle& w) { w.read_cables(); };
  auto trails = [](vehicle& w) { EXPECT_FALSE(w.read_trails()); };
  std::string cables47;
  // Sixteen points of three numbers need 48, so this text is one short.
  for (int i = 0; i < 47; ++i) cables47 += "1.00 ";
  const sample samples[] = {
      {"views count 65", "views.cfg", "65\n" + std::string(65 * 6, ' '), views, no_views},
      {"views count -1", "views.cfg", "-1\n", views, no_views},
      {"two views with five numbers", "views.cfg", "2\n1 2 3\n4 5\n", views, no_views},
      {"a views number out of range", "views.cfg", "1\n1 1e999 3\n", views, no_views},
      {"box with five numbers", "box.cfg", "-1 -1 -1\n1 1\n", box, model_box},
      {"box minimum above its maximum", "box.cfg", "-1 3 -1\n1 1 1\n", box, model_box},
      {"nan in a box", "box.cfg", "-1 nan -1\n1 1 1\n", box, model_box},
      {"cables with 47 numbers", "cables.cfg", cables47, cables, computed_points},
      {"a trails file cut mid-block", "trails.cfg", "2\t[trails_num]\n\n1\t[trail_x]\n2\t[trail_y]\n3\t[trail_z]\n1\t[diameter]\n\n4\t[trail_x]\n5",
       trails, no_trails},
      {"a trails count that is no number", "trails.cfg", "two\t[trails_num]\n", trails, no_trails},
  };
  for (const sample& s : samples) {
    SCOPED_TRACE(s.name);
    // Emptying the log makes the count below belong to this case alone.
    g_app.log_text[0] = 0;
    auto w = make("Cutter");
    give_frames(*w);
    ASSERT_EQ(create_hierarchy(w->model_frame, &w->model), S_OK);
    w->model->box_min = {-2, -1, -6};
    w->model->box_max = {2, 2, 6};
    w->main_gear_y = -0.2f;
    put(s.file, s.text);
    s.read(*w);
    s.check(*w);
    EXPECT_EQ(log_lines(), 1);
    EXPECT_TRUE(log_has("Failed to load vehicles\\Cutter\\"));
    // This matters most for cables.cfg, because the computed points are saved when no file exists
    // but must not replace one that was refused.
    EXPECT_EQ(file(s.file), s.text) << "not written over";
    std::filesystem::remove(root + "/vehicles/Cutter/" + s.file);
  }
}

TEST_F(companion_test, an_unreadable_file_counts_as_missing_with_one_log_line) {
  // A folder with the file's name exists but cannot be read as a file.
  std::filesystem::create_directories(root + "/vehicles/Cutter/views.cfg");
  v->view_count = 2;
  v->read_views();
  EXPECT_EQ(v->view_count, 0);
  EXPECT_EQ(log_lines(), 1);
  EXPECT_TRUE(log_has("Failed to load vehicles\\Cutter\\views.cfg"));
}

TEST_F(companion_test, a_folder_that_cannot_be_written_logs_once_for_each_file_and_loading_goes_on) {
  // The fixture creates only the Cutter folder, so saving into Gone fails.
  auto w = make("Gone");
  give_frames(*w);
  ASSERT_EQ(create_hierarchy(w->model_frame, &w->model), S_OK);
  w->model->box_max = {1, 1, 2};
  w->type = vehicle_glider;
  w->light_positions[0] = {-4, 0, 0};
  w->light_positions[1] = {4, 0, 0};
  w->light_count = 2;
  w->read_cables();
  // W is half of the width 1, so 0.5, and the point's x is half of that.
  EXPECT_FLOAT_EQ(w->dock_points[1].x, 0.25f) << "computed all the same";
  EXPECT_TRUE(w->read_trails());
  EXPECT_EQ(w->trail_count, 2);
  // Two files, two failed saves; the values worked out in memory stay in use.
  EXPECT_EQ(log_lines(), 2);
  EXPECT_TRUE(log_has("Failed to save vehicles\\Gone\\cables.cfg"));
  EXPECT_TRUE(log_has("Failed to save vehicles\\Gone\\trails.cfg"));
}
