// Meshes shared by file name, for the parts that show one model in many
// places (array looks, markers); and the two run-time roots other parts
// hang their frames under.
#include <cstring>

#include "app/globals.h"
#include "scene/scenery_text.h"
#include "scene_graph/mesh.h"

mesh* scene_proxie::find_or_load_mesh(mesh** out, const char* file) {
  scene& s = g_scene;
  if (out) *out = nullptr;
  if (!file) return nullptr;
  const size_t length = std::strlen(file);
  // A name the cache cannot hold whole would share its entry with every
  // other name of the same first 119 characters.
  const bool cacheable = length < static_cast<size_t>(mesh_name_size);
  if (cacheable) {
    for (int32_t i = 0; i < s.mesh_cache_count; ++i) {
      const size_t k = static_cast<size_t>(i);
      if (s.mesh_cache[k] && std::strcmp(s.mesh_cache_names[k].data(), file) == 0) {
        if (out) *out = s.mesh_cache[k];
        return s.mesh_cache[k];
      }
    }
  }
  mesh* m = nullptr;
  if (new_mesh(&m) != S_OK || !m) return nullptr;
  m->load(file);
  if (cacheable && s.mesh_cache_count < mesh_cache_capacity) {
    const size_t k = static_cast<size_t>(s.mesh_cache_count++);
    copy_field(s.mesh_cache_names[k].data(), mesh_name_size, file);
    s.mesh_cache[k] = m;
    m->owned = false;
  } else {
    m->owned = true;
  }
  if (out) *out = m;
  return m;
}

void scene_proxie::release_mesh(mesh*& m) {
  if (!m || !m->owned) return;
  frame* f = m;
  delete_frame(f);
  m = nullptr;
}

void scene_proxie::attach_to_objects(frame* f) {
  if (!f || !g_scene.objects) return;
  f->owned = true;
  g_scene.objects->add_child(f);
}

void scene_proxie::attach_to_effects(frame* f) {
  if (!f || !g_scene.effects) return;
  f->owned = true;
  g_scene.effects->add_child(f);
}

void scene::release_mesh_cache() {
  for (int32_t i = 0; i < mesh_cache_count; ++i) {
    const size_t k = static_cast<size_t>(i);
    frame* f = mesh_cache[k];
    delete_frame(f);
    mesh_cache[k] = nullptr;
    mesh_cache_names[k].fill(0);
  }
  mesh_cache_count = 0;
}
