// Mesh hierarchies: a .x file's Frame tree turned into child meshes.
#include "scene_graph/hierarchy.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/utilities.h"
#include "platform/xfile/xfile.h"
#include "scene_graph/model_file.h"
#include "scene_graph/owned_frames.h"
#include "scene_graph/shared_models.h"

namespace {

// Turns a parsed .x scene into a tree of child meshes below one root. load reads and parses the
// file, then hands the scene to load_scene, which puts the root meshes into the hierarchy itself
// and lets read_frame recurse through the Frames. The sharing key travels down the same path and
// stays null while sharing is closed. Radius and box are computed last, once the parts exist.
constexpr const char* source_name = "hierarchy";

// A name from the file, lower-cased and cut to the frame's name field.
void set_file_name(frame* f, const std::string& name) {
  char text[frame_name_size];
  // One byte is kept back for the terminator, since memcpy copies none.
  size_t n = std::min(name.size(), sizeof text - 1);
  std::memcpy(text, name.data(), n);
  text[n] = 0;
  lower_case(text);
  f->set_name(text);
}

}  // namespace

hierarchy::hierarchy() {
  type = frame_type_hierarchy;
  set_name("hier");
}

// Releases the parts; the mesh destructor that runs next frees the hierarchy's own geometry.
hierarchy::~hierarchy() { frame::release(); }

void hierarchy::release() { frame::release(); }

hresult new_hierarchy(hierarchy** out) { return new_owned_frame(out); }

hresult create_hierarchy(frame* parent, hierarchy** out) { return create_owned_frame(parent, out); }

hresult delete_hierarchy(hierarchy*& h) { return delete_owned_frame(h); }

namespace {

// One Mesh object into the target: its name, when it has one, names the
// target; a later Mesh of the same target replaces the earlier one. A Mesh
// the reader could not read (it logged why) leaves the target without it.
void read_mesh(const x_scene& scene, uint32_t m, mesh* target, const char* folder, const shared_model_key* share) {
  const x_mesh& object = scene.meshes[m];
  // Naming comes before the unreadable check, so find_mesh can still find a part whose geometry
  // failed.
  if (!object.name.empty()) set_file_name(target, object.name);
  if (object.unreadable) return;
  if (!share) {
    target->load_from_x_object(object, folder);
    return;
  }
  // The file's key is copied and completed with the mesh index, so meshes 0 and 1 of one file get
  // separate shared entries.
  shared_model_key key = *share;
  key.object = m;
  target->load_from_x_object(object, folder, &key);
}

void read_frame(const x_scene& scene, uint32_t index, mesh* target, hierarchy* owner, uint32_t depth,
                const shared_model_key* share) {
  // The depth limit bounds the recursion; a Frame beyond it is dropped with everything below it.
  if (index >= scene.frames.size() || depth > x_max_depth) return;
  const x_frame& f = scene.frames[index];
  mesh* part = nullptr;
  if (create_mesh(target, &part) != S_OK) return;
  part->set_self_lit(owner->self_lit, owner->glow);
  // Makes frame::intersect_ray report the hierarchy when a ray hits this part.
  part->pick_owner = owner;
  set_file_name(part, f.name);
  part->local = f.transform;
  for (uint32_t m : f.meshes)
    if (m < scene.meshes.size()) read_mesh(scene, m, part, owner->model_folder, share);
  for (uint32_t c : f.children) read_frame(scene, c, part, owner, depth + 1, share);
}

}  // namespace

bool hierarchy::load(const char* path) {
  if (!path || std::strlen(path) >= static_cast<size_t>(frame_name_size)) return false;
  char file[utilities::path_size];
  std::strcpy(file, path);
  lower_case(file);
  // A named root mesh overwrites this name later, in read_mesh.
  set_name(file);
  model_folder_of(file, model_folder, sizeof model_folder, "");

  std::vector<uint8_t> bytes;
  model_read got = read_model_file(file, sizeof file, bytes);
  if (got == model_read::missing) return false;
  if (!g_app.check_hr(got == model_read::read ? S_OK : E_FAIL, source_name, __LINE__)) return false;
  // A bad transform or mesh costs only that part; the other parts still load.
  x_scene scene;
  bool parsed = x_scene_parse(bytes.data(), bytes.size(), file, scene, x_bad_parts::read_on);
  if (!g_app.check_hr(parsed ? S_OK : D3DXERR_INVALIDDATA, source_name, __LINE__)) return false;
  if (!model_sharing_open()) return load_scene(scene);
  const shared_model_key key = shared_model_key_of(file, bytes.data(), bytes.size());
  return load_scene(scene, &key);
}

// Uses model_folder as it stands, so a caller that skips load has to fill it first if textures are
// to be found there.
bool hierarchy::load_scene(const x_scene& scene, const shared_model_key* share) {
  for (uint32_t m : scene.root_meshes)
    if (m < scene.meshes.size()) read_mesh(scene, m, this, model_folder, share);
  for (uint32_t f : scene.root_frames) read_frame(scene, f, this, this, 0, share);
  compute_radius();
  compute_box();
  return true;
}

mesh* hierarchy::find_mesh(char* name, char* excluded) {
  if (!name) return nullptr;
  lower_case(name);
  if (excluded) lower_case(excluded);
  for (int32_t i = 0; i < child_count; ++i) {
    frame* c = children[i];
    if (!c) continue;
    frame* found = c->find_by_name(name, excluded);
    // A match of another frame type is passed over and the search goes on with the next child.
    if (found && found->type == frame_type_mesh) return static_cast<mesh*>(found);
  }
  return nullptr;
}

void hierarchy::drop_children_to_ground() {
  if (!ground_flag) return;
  float vertical = local.m[1][1] != 0 ? local.m[1][1] : 1.0f;
  for (int32_t i = 0; i < child_count; ++i) {
    frame* c = children[i];
    if (!c) continue;
    float ground = 0;
    g_world.ground_altitude(c->world_x(), c->world_z(), &ground);
    // The world height difference is divided by the hierarchy's vertical scale: ground 12, part at
    // 10 and scale 2 give a move of 1.
    c->move_by(0, (ground - c->world_y()) / vertical, 0);
  }
}
