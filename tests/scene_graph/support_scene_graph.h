#pragma once
// Helpers of the scene-graph tests: a world put back to known values, frames
// that report their release and destruction, and a ball-shaped geometry frame
// that answers point and ray queries the way model classes do.
#include <vector>

#include "scene_graph/frame.h"

// Puts the world values the frames and cameras read back to known values:
// step 0.1 s, no wind, calm and flat world, neutral view, first-hit picks.
void reset_scene_graph_world();

// A frame that records what happens to it.
struct watched_frame : frame {
  int* releases = nullptr;
  bool* destroyed = nullptr;
  watched_frame(int* release_count, bool* destroyed_flag);
  ~watched_frame() override;
  void release() override;
};

// A solid ball of `ball_radius` around the frame's world position.
struct ball_frame : frame {
  float ball_radius = 1.0f;
  explicit ball_frame(float r);
  bool hit_point(float x, float y, float z, frame** out) override;
  bool hit_frame(frame* other, frame** out) override;
  bool intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) override;
};

// Owning children created under `parent`, in order.
watched_frame* add_watched(frame* parent, int* releases, bool* destroyed);
ball_frame* add_ball(frame* parent, float radius, vec3 position);

void expect_matrix_near(const mat4& a, const mat4& b, float tolerance = 1e-5f);
