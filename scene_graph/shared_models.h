#pragma once
// Device meshes of model files shared read-only between the frames that
// load the same Mesh object of the same file: ten boats of one folder hold
// one vertex and one index buffer per part, not ten. Each frame keeps its
// own matrices, materials and texture references; only the prepared device
// mesh (model layout, normals, tangents, reordered for the vertex cache)
// and what the loader said about it are shared.
//
// Sharing happens only while a share scope is open (a vehicle loading):
// other models (scenery, set down on the ground by rewriting vertices) load
// as before. A holder that rewrites its vertices first takes a copy of its
// own (`unshare_model`). An entry is keyed by the file's path, the Mesh
// object's place in the file and the file's bytes (length and hash), so a
// file rewritten on disk is never answered from an older load. An entry
// lives while it has holders and goes with the last one.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/gfx_mesh_x.h"
#include "platform/math/math.h"

class gfx_mesh;

// The whole file read as one mesh, in place of an object's place.
constexpr uint32_t shared_whole_file = 0xFFFFFFFFu;

struct shared_model_key {
  std::string file;  // lower-cased path as loaded
  uint32_t object = shared_whole_file;
  uint64_t bytes = 0;  // file length
  uint64_t hash = 0;   // of the file's bytes
  // How the loader prepared the mesh: the static models' layout (0) or the
  // animated hierarchies' loaded layout (1).
  uint32_t form = 0;
  // The device the mesh lives on: a mesh of another device is never shared.
  const void* device = nullptr;

  bool operator==(const shared_model_key&) const = default;
};

// What a holder takes over from an entry.
struct shared_model {
  shared_model_key key;
  gfx_mesh* mesh = nullptr;  // one reference held by the entry
  std::vector<uint32_t> adjacency;
  std::vector<gfx_x_material> materials;
  vec3 box_min, box_max;  // of the loaded positions, model axes
  int32_t holders = 0;
};

// The key of a file's bytes on the application's device; `object` is
// filled in per Mesh object.
shared_model_key shared_model_key_of(const char* file, const uint8_t* bytes, size_t size);

// Opens sharing for its lifetime (scopes nest).
class model_share_scope {
 public:
  model_share_scope();
  ~model_share_scope();
  model_share_scope(const model_share_scope&) = delete;
  model_share_scope& operator=(const model_share_scope&) = delete;
};
// True inside a scope while sharing is switched on.
bool model_sharing_open();
// Test-only switch: off, every load makes its own device mesh, as before
// sharing existed. On by default.
void set_model_sharing(bool on);

// The entry of the key with one holder more and a reference on its mesh
// for the caller, or null when there is none.
const shared_model* take_shared_model(const shared_model_key& key);
// Enters a freshly prepared mesh (the entry takes a reference of its own)
// with its first holder, the caller.
void enter_shared_model(const shared_model_key& key, gfx_mesh* mesh, const std::vector<uint32_t>& adjacency,
                        const std::vector<gfx_x_material>& materials, vec3 box_min, vec3 box_max);
// A holder lets go of `mesh` (and still releases its own reference); the
// entry goes with its last holder.
void drop_shared_model(gfx_mesh* mesh);
// A copy of the holder's own in place of the shared mesh, the share given
// back; false (mesh unchanged) when no copy could be made.
bool unshare_model(gfx_mesh*& mesh);
// Entries alive.
int32_t shared_model_count();
