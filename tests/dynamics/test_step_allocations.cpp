// The step runs for every vehicle every frame: it must not allocate. This
// program's allocations are counted by a replacement of the global operator
// new that forwards to malloc.
#include <gtest/gtest.h>

#include <cstdlib>
#include <limits>
#include <memory>
#include <new>

#include "app/globals.h"
#include "dynamics/rigid_body.h"
#include "support_dynamics.h"

namespace {
long allocation_count = 0;
}

// Every unaligned form, so that no block is made by one allocator and freed
// by another (a sanitizer's runtime brings its own).
void* operator new(std::size_t size) {
  ++allocation_count;
  void* p = std::malloc(size ? size : 1);
  if (!p) std::abort();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++allocation_count;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using step_allocations = dynamics_test;

TEST_F(step_allocations, none_in_a_frame_of_every_element_kind) {
  set_sea(0);
  g_surface.ground = -2;
  g_surface.has_detail = true;
  g_surface.detail_height = -0.5f;
  g_surface.has_wall = true;
  g_surface.wall_distance = 5.5f;
  set_sub_steps(4, 0.01f);
  std::unique_ptr<rigid_body> root(make_root(0, -0.3f, 0, 1000));
  for (int32_t kind = 0; kind < element_kind_count; ++kind) root->add_point(0.1f * kind, -0.2f, 1, kind, "e");
  root->first_child->add_element(element_wheel, "nested");
  root->first_child->set_hull_springs(1000, 0.2f, 1, 4);
  run_frames(*root, 5);  // the fixture's own record of ray starts grows
  g_surface.ray_starts.reserve(10000);

  const long before = allocation_count;
  run_frames(*root, 200);
  root->set_broken(true, 0);
  run_frames(*root, 50);
  root->velocity.x = std::numeric_limits<float>::quiet_NaN();
  run_frames(*root, 2);
  root->velocity.x = 20000;
  run_frames(*root, 2);
  EXPECT_EQ(allocation_count, before);
  EXPECT_GT(g_surface.ray_starts.size(), 10u);
}

}  // namespace
