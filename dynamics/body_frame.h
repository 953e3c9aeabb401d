#pragma once
// A world object moved by its own rigid-body tree: a free object that falls,
// floats and comes to rest, without a vehicle around it.
#include "dynamics/rigid_body.h"
#include "platform/result.h"
#include "scene_graph/frame.h"

class body : public frame {
 public:
  // Owned: deleted with the frame.
  rigid_body* root = nullptr;

  body();
  ~body() override;

  // The model under a mesh child, the root named after the path, and the
  // eight corners of the frame's box as contact points named "box_point":
  // the four at the lowest y first, then those at the highest.
  void load(const char* path);
  // Unless the simulation is paused, one frame of the tree from the frame's
  // local matrix and back; then the frame's own update.
  void update() override;
};

// A new owned body (attached to `parent` when given); E_FAIL with *out null
// when out of memory.
hresult create_body(body** out);
hresult create_body(frame* parent, body** out);
// Detaches, releases and destroys the frame and nulls the pointer; 0 always.
hresult delete_body(frame** f);
