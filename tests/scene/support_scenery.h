#pragma once
// A tiny scenery for the object tests: "Bay", 64 x 64 heights over 0.05
// degrees from 10 E 50 N (cells of about 87 m), water 8 m deep with an
// island of 30 m in its north-east quarter; and a model file writer.
#include <gtest/gtest.h>

#include <string>

#include "support_scene.h"

// Writes the scenery's elevation files (and maps counted as made) into the
// folder.
void write_bay_scenery(const temp_work_folder& folder, const std::string& name = "Bay");
// A small model (one quad with a material) at the data-tree path given with
// '/'.
void write_test_model(const temp_work_folder& folder, const std::string& relative);
// Degrees of a grid point of the loaded scenery, as object-line fields.
std::string geo_fields(float x, float z);
// The elements of a plant array that do not stand on the ground the world
// now gives under them (a centimetre off counts).
struct array;
int32_t elements_off_their_ground(const array& plants);

// A test over the "Bay" scenery and a hut model in a private working
// folder, with the settings' owners fresh; the scenery is unloaded after.
class bay_scenery_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  temp_work_folder folder;
};
