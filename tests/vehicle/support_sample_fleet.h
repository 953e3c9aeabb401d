#pragma once
// A world test over a private working folder, with a null device in the
// application so that vehicles load without a window; and the same folder
// holding the eight sample vehicles. Derived fixtures set the ground, sea
// and wind after this set-up and give their vehicles back in
// `release_vehicles`, which runs before the device goes.
#include <string>

#include "support_world.h"

struct gfx_device;

struct data_tree_test : world_test {
  std::string root, previous;
  gfx_device* device = nullptr;

  void SetUp() override;
  void TearDown() override;
  virtual void release_vehicles() {}
};

struct sample_fleet_test : data_tree_test {
  void SetUp() override;
};
