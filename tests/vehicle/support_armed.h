#pragma once
// The world fixture in a private working folder with weapon folders, armed
// boats read from stores.cfg, and small ball-shaped objects that the ray
// and point tests can hit.
#include <initializer_list>
#include <memory>
#include <string>

#include "scene_graph/frame.h"
#include "support_world.h"

struct armed_test : world_test {
  std::string root, previous;
  void SetUp() override;
  void TearDown() override;
  void write(const std::string& path, const std::string& text);
  // A boat named "armed" carrying `count` and the entries of stores.cfg.
  std::unique_ptr<vehicle> armed(int count, const std::string& entries);
  // One stores.cfg entry.
  static std::string entry(const char* name, float x = 0, float y = 1, float z = 0);
  // The vehicles as the scene's list, indexes in order.
  static void in_scene(std::initializer_list<vehicle*> list);
};

// A ball of its radius around its position: what a scenery object's model
// is to the ray and point tests.
class ball : public frame {
 public:
  bool intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) override;
  bool hit_point(float x, float y, float z, frame** out) override;
};
// A ball of that radius at (x, y, z) under the parent, owned by it.
ball* add_ball(frame* parent, float x, float y, float z, float radius, const char* name);
