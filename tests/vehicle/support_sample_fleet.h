#pragma once
// A world test over a private working folder that holds the eight sample
// vehicles, with a null device in the application so that they load
// without a window. Derived fixtures set the ground, sea and wind after
// this set-up and give their vehicles back in `release_vehicles`, which
// runs before the device goes.
#include <string>

#include "support_world.h"

struct gfx_device;

struct sample_fleet_test : world_test {
  std::string root, previous;
  gfx_device* device = nullptr;

  void SetUp() override;
  void TearDown() override;
  virtual void release_vehicles() {}
};
