// Frame tree against a flat array: one simulation step (`update` of the
// whole tree) and one culling pass (`update_subtree_visibility`: the
// `update_visibility` of every frame) over
// 100,000 frames, beside a plain loop doing the same matrix products and the
// same culling arithmetic over flat arrays. Both run in the same process and
// the ratio of their medians is printed at the end; the tree should stay
// within twice the flat loop.
//
// The tree: one root, 1000 groups spread over 6 x 6 km around the camera,
// 99 moving parts under each group (100,000 frames in all).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/globals.h"
#include "bench_support.h"
#include "platform/math/math.h"
#include "scene_graph/camera.h"
#include "scene_graph/frame.h"

namespace {

// With the root, the tree holds 1 + 1000 * (1 + 99) = 100,001 frames.
constexpr int group_count = 1000;
constexpr int parts_per_group = 99;
// The tree gets this step through g_world.frame_time while the flat loop multiplies by it
// directly, so both sides have to keep using the same value.
constexpr float step_time = 0.02f;

struct world_setup {
  camera* eye = nullptr;
  frame* root = nullptr;
  // Each parent stands before its children, and the flat update relies on that order. The frames
  // are not deleted through this list.
  std::vector<frame*> all;  // every frame, root first, in tree order

  world_setup() {
    g_world.frame_time = step_time;
    g_world.no_origin_shift = 1;
    eye = new camera;
    eye->set_position(0, 10, 0);
    eye->update_world();
    // The inverse is computed from the world matrix, so it has to follow set_position and
    // update_world. The flat culling loop reads it as its view matrix.
    mat4_inverse(eye->inverse_world, eye->world);
    eye->set_view_transforms(true);

    // The fixed seed gives the same layout on each run of one build, which keeps results
    // comparable between runs.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> field(-3000, 3000), near(-50, 50), speed(-5, 5);
    create_frame(nullptr, &root, "root");
    all.push_back(root);
    for (int g = 0; g < group_count; ++g) {
      frame* group = nullptr;
      create_frame(root, &group, "group");
      group->set_position(field(rng), 0, field(rng));
      group->radius = 80;
      all.push_back(group);
      for (int p = 0; p < parts_per_group; ++p) {
        frame* part = nullptr;
        create_frame(group, &part, "part");
        part->set_position(near(rng), near(rng) * 0.1f, near(rng));
        part->set_velocity(speed(rng), 0, speed(rng));
        part->radius = 2;
        all.push_back(part);
      }
    }
  }
  ~world_setup() {
    delete_frame(root);
    delete eye;
  }
};

// Built on the first call and then shared, so the tree carries the positions it has moved to from
// one benchmark into the next.
world_setup& setup() {
  static world_setup s;
  return s;
}

// The same data as flat arrays: parent index, local and world matrices,
// velocity, radius and view distances.
struct flat_world {
  std::vector<int> parent;
  std::vector<mat4> local, world;
  std::vector<vec3> velocity;
  std::vector<float> radius, min_view, max_view, camera_distance;
  // Bytes rather than vector<bool>, whose packed bits offer no data() pointer.
  std::vector<uint8_t> moving, visible;

  // Copies the frames as they stand at the first call of flat(), including any steps the tree has
  // made by then; afterwards neither side sees the other's moves. The list must contain the parent
  // of each frame, because index[] would insert 0 for an unknown one and so attach the frame to
  // the root.
  explicit flat_world(const std::vector<frame*>& frames) {
    std::map<const frame*, int> index;
    for (size_t i = 0; i < frames.size(); ++i) index[frames[i]] = static_cast<int>(i);
    for (const frame* f : frames) {
      parent.push_back(f->parent ? index[f->parent] : -1);
      local.push_back(f->local);
      world.push_back(f->world);
      velocity.push_back(f->motion_velocity);
      radius.push_back(f->radius);
      min_view.push_back(f->min_view_distance);
      max_view.push_back(f->max_view_distance);
      camera_distance.push_back(0);
      moving.push_back(f->moving);
      visible.push_back(1);
    }
  }
};

flat_world& flat() {
  static flat_world w(setup().all);
  return w;
}

void bm_tree_update(benchmark::State& state) {
  world_setup& s = setup();
  for (auto _ : state) {
    s.root->update();
    benchmark::DoNotOptimize(s.root->children[0]->world);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.all.size()));
}
BENCHMARK(bm_tree_update)->Unit(benchmark::kMillisecond);

void bm_flat_update(benchmark::State& state) {
  // The first call may have to build the whole world, so it stays outside the timed loop.
  flat_world& w = flat();
  size_t n = w.local.size();
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      // A frame without a parent has index -1 here, so it must not be marked as moving: the world
      // lookup below would run out of range.
      if (w.moving[i]) {
        vec3 step = w.velocity[i] * step_time;
        // The left factor applies first, so the step runs along the frame's own axes. A velocity
        // of 5 moves it 5 * 0.02 = 0.1 units a pass.
        w.local[i] = mat4_translation(step.x, step.y, step.z) * w.local[i];
        // The parent has a smaller index, so its world matrix already belongs to this step.
        w.world[i] = w.local[i] * w.world[w.parent[i]];
      }
    }
    benchmark::DoNotOptimize(w.world.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(bm_flat_update)->Unit(benchmark::kMillisecond);

void bm_tree_visibility(benchmark::State& state) {
  world_setup& s = setup();
  for (auto _ : state) {
    s.root->update_subtree_visibility();
    benchmark::DoNotOptimize(s.root->visible);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s.all.size()));
}
BENCHMARK(bm_tree_visibility)->Unit(benchmark::kMillisecond);

void bm_flat_visibility(benchmark::State& state) {
  flat_world& w = flat();
  world_setup& s = setup();
  size_t n = w.world.size();
  const mat4& view = s.eye->inverse_world;
  const mat4& projection = s.eye->projection;
  vec3 c = s.eye->world_position();
  float range = g_world.max_objects_dist;
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) {
      const mat4& m = w.world[i];
      vec3 p{m.m[3][0], m.m[3][1], m.m[3][2]};
      float dx = p.x - c.x, dy = p.y - c.y, dz = p.z - c.z;
      float d = std::sqrt(dx * dx + dy * dy + dz * dz);
      w.camera_distance[i] = d;
      // The near limit is tested against the centre, the far limit against the nearest point of
      // the sphere: with a limit of 1000, a group of radius 80 passes until d reaches 1080.
      bool in = d > w.min_view[i] && std::min(range, w.max_view[i]) > d - w.radius[i];
      if (in) {
        // The floor of 250 decides for both groups (2 * 80 = 160) and parts (2 * 2 = 4). Frames
        // closer than the margin skip the side test and stay visible even behind the camera.
        float margin = std::max(2 * w.radius[i], 250.0f);
        if (d >= margin) {
          // At depth z the view is z / projection.m[0][0] wide to each side. With a factor of 2, a
          // depth of 1000 and a margin of 250, |x| may reach 500 + 250 = 750.
          vec3 v = vec3_transform_coord(p, view);
          in = v.z >= 0 && std::fabs(v.x) - margin <= v.z / projection.m[0][0] &&
               std::fabs(v.y) - margin <= v.z / projection.m[1][1];
        }
      }
      w.visible[i] = in;
    }
    benchmark::DoNotOptimize(w.visible.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(bm_flat_visibility)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!bench_initialize(argc, argv)) return 1;
  bench_summary summary(bench_clock::cpu);
  benchmark::RunSpecifiedBenchmarks(&summary);
  std::printf("\nMedians of CPU time, tree against flat arrays:\n");
  summary.print_ratio("update", "bm_tree_update", "bm_flat_update", "(target at most 2)");
  summary.print_ratio("visibility", "bm_tree_visibility", "bm_flat_visibility", "(target at most 2)");
  // Sums the medians before dividing, so the slower pass weighs more: 4 + 1 ms against 2 + 1 ms
  // gives 1.67, not the mean of 2 and 1.
  double tree = summary.median("bm_tree_update") + summary.median("bm_tree_visibility");
  double flat_time = summary.median("bm_flat_update") + summary.median("bm_flat_visibility");
  // A run that leaves out one of the four benchmarks prints no combined line, since its sums would
  // be incomplete.
  if (summary.has("bm_tree_update") && summary.has("bm_tree_visibility") && summary.has("bm_flat_update") &&
      summary.has("bm_flat_visibility"))
    std::printf("%-32s %s              reference %s              ratio %.2f  (target at most 2)\n", "both",
                bench_summary::duration(tree).c_str(), bench_summary::duration(flat_time).c_str(),
                tree / flat_time);
  benchmark::Shutdown();
  return 0;
}
