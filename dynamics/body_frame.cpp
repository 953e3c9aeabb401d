/*
 * Couples a scene frame to the rigid-body tree it owns by copying the frame's local matrix into
 * the root, stepping the tree and copying the result back. The root can be null when memory ran
 * out: load and update then skip the physics, while create_body reports failure.
 */
#include "dynamics/body_frame.h"

#include <new>

#include "app/globals.h"
#include "scene_graph/mesh.h"
#include "scene_graph/owned_frames.h"

body::body() {
  type = frame_type_body;
  root = new (std::nothrow) rigid_body;
  if (root) root->kind = element_body;
}

body::~body() {
  delete root;
  root = nullptr;
  frame::release();
}

void body::load(const char* path) {
  mesh* model = nullptr;
  if (create_mesh(this, &model) == S_OK) model->load(path);
  if (!root) return;
  root->set_name(path);
  compute_box();
  const vec3 lo = box_min, hi = box_max;
  for (float y : {lo.y, hi.y}) {
    root->add_point(lo.x, y, lo.z, element_point, "box_point");
    root->add_point(hi.x, y, lo.z, element_point, "box_point");
    root->add_point(lo.x, y, hi.z, element_point, "box_point");
    root->add_point(hi.x, y, hi.z, element_point, "box_point");
  }
}

void body::update() {
  if (!g_app.paused && root) {
    root->local = local;
    root->update();
    local = root->local;
    // The step has changed the local matrix, so the world matrix is refreshed before the frame's
    // own update runs.
    frame::update_world();
  }
  frame::update();
}

hresult create_body(body** out) { return create_body(nullptr, out); }

// The body is no use without its tree: a failure to make either is one.
hresult create_body(frame* parent, body** out) {
  if (new_owned_frame(out) != S_OK) return E_FAIL;
  if (!(*out)->root) {
    delete *out;
    *out = nullptr;
    return E_FAIL;
  }
  // Attached last, so the failure path above can delete a body that no parent refers to yet.
  if (parent) parent->add_child(*out);
  return S_OK;
}

hresult delete_body(frame** f) {
  if (f) delete_owned_frame(*f);
  return S_OK;
}
