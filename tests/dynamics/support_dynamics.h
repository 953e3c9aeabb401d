#pragma once
// The world the rigid-body tests run in: the world object's clock and
// settings at known values, and in place of the scene's terrain, sea and
// vehicles a fixture of flat (or tilted) ground, a flat sea, and optional
// deck, detail surface, wall and vehicle hull.
#include <gtest/gtest.h>

#include <vector>

#include "dynamics/rigid_body.h"
#include "scene/scene_services.h"

struct surface_fixture {
  // Ground: height at x = z = 0 and its rise per metre east; the normal
  // follows the slope.
  float ground = 0;
  float slope_x = 0;
  float sea = -1000;
  bool has_deck = false;
  float deck_height = 0;
  vec3 deck_velocity;
  bool has_detail = false;
  float detail_height = 0;
  vec3 detail_normal{0, 1, 0};
  // Ray answers: the distance from the ray's start to a wall of the height
  // grid, and a vehicle's hull.
  bool has_wall = false;
  float wall_distance = 0;
  vec3 wall_normal{0, 0, -1};
  bool has_hull = false;
  surface_hit hull;
  vec3 wind;
  // Ray starts the bumper queries passed, in call order.
  std::vector<vec3> ray_starts;
  int deck_queries = 0;
};

extern surface_fixture g_surface;

// A flat sea at this height, still water at the same level.
void set_sea(float height);
// The world clock: `steps` sub-steps of `dt` s a frame.
void set_sub_steps(int32_t steps, float dt);

struct dynamics_test : ::testing::Test {
  void SetUp() override;
  void TearDown() override;
};

// A lone root of kind body at (x, y, z), level, with the given mass and
// moments; the caller deletes it.
rigid_body* make_root(float x, float y, float z, float mass = 100, float inertia = 1000);
// Runs `frames` frames of the root.
void run_frames(rigid_body& root, int frames);
