#pragma once
// A mesh loaded from a .x file whose content is a tree of Frames: every
// Frame becomes a child mesh, placed by the Frame's transform and holding
// the Frame's mesh, so that the parts of a model (a rudder, a door, a
// turret) can be found by name and moved. Meshes outside any Frame fill the
// hierarchy's own mesh. Drawing and queries are the mesh's; the frame part
// of each operation visits the parts.
//
// Part names are the Frame's name, or the name of the Mesh inside it when
// that has one, lower-cased. A ray pick that hits a part reports the
// hierarchy.
#include "scene_graph/mesh.h"

struct x_scene;

struct hierarchy : mesh {
  // The parts may be set down on the terrain.
  bool ground_flag = true;
  // Folder of the loaded file: the lower-cased path up to its last
  // backslash; every texture of the file is looked up there.
  char model_folder[frame_name_size] = {};

  hierarchy();
  ~hierarchy() override;

  // False when the file (or its ".xx" form) is missing or cannot be read.
  bool load(const char* path);
  // The parts of a model already read (the file's name is the caller's).
  // With `share` (the file's key) the parts' device meshes are shared
  // while sharing is open (scene_graph/shared_models.h).
  bool load_scene(const x_scene& scene, const shared_model_key* share = nullptr);
  // The first mesh part, child by child in order, whose name after its
  // last backslash contains `name` and not `excluded` (when given). Both
  // texts are lower-cased in place.
  mesh* find_mesh(char* name, char* excluded);
  // Each part's origin onto the ground under it, while `ground_flag` is set.
  void drop_children_to_ground();

  // Releases the parts; the hierarchy's own mesh goes with the object.
  void release() override;
};

hresult new_hierarchy(hierarchy** out);
hresult create_hierarchy(frame* parent, hierarchy** out);
hresult delete_hierarchy(hierarchy*& h);
