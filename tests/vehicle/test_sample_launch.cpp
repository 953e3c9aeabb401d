/*
 * Loads a vehicle from a folder that holds only a definition and views, and follows its dock
 * points through a text file and back. The fixture writes both files before the test, applying the
 * presets ahead of the length so that 6.5 is set last. The test depends on its order: the first
 * load leaves the cables file, which is then edited for a second vehicle to read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "scene_graph/frame.h"
#include "support_vehicle.h"
#include "tools/datagen/sample_vehicle_files.h"

namespace {

struct sample_launch_test : vehicle_test {
  const std::string folder = "vehicles/Harbour Launch";
  void SetUp() override {
    vehicle_test::SetUp();
    std::filesystem::create_directories(root + "/" + folder);
    // The definition as the generator writes it; the model is left out.
    auto definition = std::make_unique<vehicle>();
    apply_type_presets(*definition);
    definition->boat_length = 6.5f;
    ASSERT_TRUE(write_vehicle_cfg(*definition, (root + "/" + folder + "/vehicle.cfg").c_str()));
    ASSERT_TRUE(write_launch_views(root + "/" + folder));
  }
};

}  // namespace

TEST_F(sample_launch_test, loading_reads_its_four_views_and_writes_then_reads_its_dock_points) {
  auto v = std::make_unique<vehicle>();
  ASSERT_TRUE(v->load("Harbour Launch", 0));
  ASSERT_EQ(v->view_count, 4);
  v->select_view(2);
  EXPECT_FLOAT_EQ(v->view_frame->local_z(), -2.7f);
  EXPECT_EQ(v->view_index, 2);
  const std::string cables = contents(folder + "/cables.cfg");
  EXPECT_EQ(std::count(cables.begin(), cables.end(), '\n'), 16);

  // The next load reads the points the file holds.
  write(folder + "/cables.cfg", "1 2 3\n" + cables.substr(cables.find('\n') + 1));
  auto w = std::make_unique<vehicle>();
  ASSERT_TRUE(w->load("Harbour Launch", 1));
  // The third number of the edited first line, "1 2 3", must come back as z of point 0.
  EXPECT_FLOAT_EQ(w->dock_points[0].z, 3);
  EXPECT_EQ(w->view_count, 4);
}
