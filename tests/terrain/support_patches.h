#pragma once
// Helpers of the patch tests: the terrain test's private folder with a null
// device (it keeps buffers in memory and records draws) as the
// application's device, a camera the terrain reads through the view
// pointers, and readers of a patch's vertices and lists.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/math/math.h"
#include "support_terrain.h"
#include "terrain/terrain.h"

class gfx_device;

class patch_test : public terrain_test {
 protected:
  void SetUp() override;
  void TearDown() override;

  gfx_device* device = nullptr;
  std::unique_ptr<terrain> land;
  // The camera's world matrix; its translation row is the camera position.
  mat4 camera = mat4_identity();
};

std::vector<terrain_vertex> vertices_of(const terrain_patch& p);
std::vector<uint16_t> land_list_of(const terrain_patch& p);
std::vector<uint16_t> shore_list_of(const terrain_patch& p);

// The sample island's heights in whole metres on its 512-line grid (about
// 22 m cells), as the elevation files hold them, with zeroed maps.
void set_sample_bay_grid(terrain& land);
