/*
 * Keeps one program-wide list of prepared device meshes, found by key when taken and by mesh
 * pointer when given back. An entry owns one mesh reference of its own, apart from those of its
 * holders, and a holder count decides when it goes. Each take or enter must therefore be matched
 * by one drop. Neither taking nor entering looks at the scope or the switch: model_sharing_open is
 * the caller's test.
 */
#include "scene_graph/shared_models.h"

#include <memory>

#include "app/globals.h"
#include "platform/gfx/gfx_mesh.h"

namespace {

struct share_state {
  int32_t open_scopes = 0;
  bool on = true;
  // Few entries (one per part model of the folders in the scene): a list
  // searched in order does.
  std::vector<std::unique_ptr<shared_model>> entries;
};

share_state& state() {
  static share_state s;
  return s;
}

// FNV-1a, 64 bits.
uint64_t hash_of(const uint8_t* bytes, size_t size) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < size; ++i) {
    h ^= bytes[i];
    h *= 1099511628211ull;
  }
  return h;
}

}  // namespace

shared_model_key shared_model_key_of(const char* file, const uint8_t* bytes, size_t size) {
  shared_model_key k;
  k.file = file ? file : "";
  k.bytes = size;
  k.hash = bytes ? hash_of(bytes, size) : 0;
  k.device = g_app.device;
  return k;
}

model_share_scope::model_share_scope() { ++state().open_scopes; }
model_share_scope::~model_share_scope() { --state().open_scopes; }

bool model_sharing_open() { return state().on && state().open_scopes > 0; }

void set_model_sharing(bool on) { state().on = on; }

const shared_model* take_shared_model(const shared_model_key& key) {
  for (const auto& e : state().entries) {
    if (!(e->key == key)) continue;
    ++e->holders;
    e->mesh->add_ref();
    // Entries are held by pointer, so this address survives growth of the list, until the last
    // holder drops the entry.
    return e.get();
  }
  return nullptr;
}

void enter_shared_model(const shared_model_key& key, gfx_mesh* mesh, const std::vector<uint32_t>& adjacency,
                        const std::vector<gfx_x_material>& materials, vec3 box_min, vec3 box_max) {
  if (!mesh) return;
  auto e = std::make_unique<shared_model>();
  e->key = key;
  e->mesh = mesh;
  mesh->add_ref();
  e->adjacency = adjacency;
  e->materials = materials;
  e->box_min = box_min;
  e->box_max = box_max;
  e->holders = 1;
  state().entries.push_back(std::move(e));
}

void drop_shared_model(gfx_mesh* mesh) {
  auto& entries = state().entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    shared_model& e = *entries[i];
    if (e.mesh != mesh) continue;
    // With two holders the first drop leaves 1 and returns; the second reaches 0 and gives up the
    // entry's reference. A mesh not in the list changes nothing.
    if (--e.holders > 0) return;
    e.mesh->release();
    entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

bool unshare_model(gfx_mesh*& mesh) {
  if (!mesh) return false;
  gfx_device* device = nullptr;
  if (mesh->get_device(&device) != S_OK) return false;
  gfx_mesh* copy = nullptr;
  const hresult r = mesh->clone_mesh_fvf(mesh->get_options(), mesh->get_fvf(), device, &copy);
  device->release();
  if (r != S_OK || !copy) return false;
  // The copy already exists, so no failure can follow; the holder's own reference keeps the mesh
  // alive through the drop.
  drop_shared_model(mesh);
  mesh->release();
  mesh = copy;
  return true;
}

int32_t shared_model_count() { return static_cast<int32_t>(state().entries.size()); }
