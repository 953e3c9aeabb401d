// Static meshes: creation, loading and preparing a model, flags, the set
// effect, saving and release.
#include "scene_graph/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/utilities.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "scene_graph/model_file.h"
#include "scene_graph/owned_frames.h"
#include "scene_graph/shared_models.h"

namespace {

// Loads, prepares, edits and frees the geometry of one mesh. Both load routes first ask for a
// shared model; on a miss they build a new one, which take_loaded installs through prepare, and
// then enter it for others to share. Geometry and file materials may come from a shared model,
// while prepared materials and textures are made per mesh. Code that changes vertices must
// therefore obtain a private copy first. release_mesh_data undoes all of this and also runs before
// a new model is installed.
constexpr const char* source_name = "mesh";

}  // namespace

mesh::mesh() {
  type = frame_type_mesh;
  set_name("mesh");
}

mesh::~mesh() { mesh::release(); }

hresult new_mesh(mesh** out) { return new_owned_frame(out); }

hresult create_mesh(frame* parent, mesh** out) { return create_owned_frame(parent, out); }

hresult delete_mesh(mesh*& m) { return delete_owned_frame(m); }

bool mesh::hidden_now() const { return g_world.night ? hidden_by_night : hidden_by_day; }

bool in_transparency_round(float alpha) {
  int32_t round = g_world.transparency_pass;
  bool half = is_half_transparent(alpha);
  // Round 1 takes the opaque parts, round 2 the half transparent ones, and other values let
  // everything through, so rounds 1 and 2 together cover each part once.
  return round == 1 ? !half : round == 2 ? half : true;
}

bool mesh::passes_transparency_filter(uint32_t subset) const {
  // A subset without a material has no alpha to judge and passes in every round.
  return subset >= materials.size() || in_transparency_round(materials[subset].diffuse.a);
}

// ---------------------------------------------------------------- loading

bool mesh::load(const char* path) {
  if (!path || std::strlen(path) >= static_cast<size_t>(frame_name_size)) return false;
  char file[utilities::path_size];
  std::strcpy(file, path);
  lower_case(file);
  set_name(file);
  fixed_function = glow || self_lit || draped;
  char folder[frame_name_size];
  model_folder_of(file, folder, sizeof folder, "");

  std::vector<uint8_t> bytes;
  model_read got = read_model_file(file, sizeof file, bytes);
  if (got == model_read::missing) return false;
  // Sharing needs the file's bytes, because the key is made from them.
  const bool share = got == model_read::read && model_sharing_open();
  shared_model_key key;
  if (share) {
    key = shared_model_key_of(file, bytes.data(), bytes.size());
    if (take_shared(key, folder)) return true;
  }
  loaded_model model;
  hresult r = got == model_read::read
                  ? gfx_load_mesh_from_x_memory(bytes.data(), bytes.size(), file, MESH_SYSTEMMEM, g_app.device,
                                                &model.adjacency, &model.materials, &model.mesh)
                  : E_FAIL;
  if (!take_loaded(r, model, folder)) return false;
  // Entered after prepare, so later holders receive the converted and optimized mesh and skip that
  // work.
  if (share) {
    enter_shared_model(key, d3dx_mesh, adjacency, material_buffer, box_min, box_max);
    geometry_shared = true;
  }
  return true;
}

bool mesh::load_from_x_object(const x_mesh& object, const char* texture_folder, const shared_model_key* share) {
  fixed_function = glow || self_lit || draped;
  const char* folder = texture_folder ? texture_folder : "";
  // While sharing is closed the key is dropped, and the mesh loads as a private one.
  if (share && !model_sharing_open()) share = nullptr;
  if (share && take_shared(*share, folder)) return true;
  loaded_model model;
  hresult r =
      gfx_load_mesh_from_x_mesh(object, MESH_SYSTEMMEM, g_app.device, &model.adjacency, &model.materials, &model.mesh);
  if (!take_loaded(r, model, folder)) return false;
  if (share) {
    enter_shared_model(*share, d3dx_mesh, adjacency, material_buffer, box_min, box_max);
    geometry_shared = true;
  }
  return true;
}

bool mesh::take_shared(const shared_model_key& key, const char* texture_folder) {
  const shared_model* e = take_shared_model(key);
  // A miss returns before anything is released, so the model already held stays in place.
  if (!e) return false;
  // As take_loaded: a second model loaded into the same mesh replaces the
  // first.
  release_mesh_data();
  d3dx_mesh = e->mesh;
  geometry_shared = true;
  adjacency = e->adjacency;
  material_buffer = e->materials;
  // Needs the material_buffer set just above; the textures are looked up in this caller's folder.
  prepare_materials(texture_folder);
  box_min = local_box_min = e->box_min;
  box_max = local_box_max = e->box_max;
  local_radius = radius = std::max(vec3_length(box_min), vec3_length(box_max));
  return true;
}

bool mesh::take_loaded(hresult result, loaded_model& model, const char* texture_folder) {
  // On failure the previous model is kept. A mesh that arrived without materials is refused too,
  // and has to be released here because nothing else holds it.
  if (!g_app.check_hr(result, source_name, __LINE__) || model.materials.empty()) {
    if (model.mesh) model.mesh->release();
    return false;
  }
  // A second model loaded into the same mesh replaces the first.
  release_mesh_data();
  // Moved in before prepare, which reads material_buffer to build the materials.
  adjacency = std::move(model.adjacency);
  material_buffer = std::move(model.materials);
  prepare(model.mesh, texture_folder);
  return true;
}

// Keeps materials and textures the same length, indexed by subset. The old textures must already
// be released, since assign overwrites their pointers.
void mesh::prepare_materials(const char* texture_folder) {
  material_count = static_cast<uint32_t>(material_buffer.size());
  materials.assign(material_count, gfx_material{});
  textures.assign(material_count, nullptr);
  for (uint32_t i = 0; i < material_count; ++i)
    materials[i] = prepare_file_material(material_buffer[i], texture_folder, &textures[i]);
}

void mesh::prepare(gfx_mesh* loaded, const char* texture_folder) {
  prepare_materials(texture_folder);

  // Boxes and radius from the positions as loaded.
  void* data = nullptr;
  if (loaded->lock_vertex_buffer(LOCK_NOSYSLOCK | LOCK_READONLY, &data) == S_OK) {
    model_box(static_cast<const uint8_t*>(data), loaded->get_num_vertices(), loaded->get_num_bytes_per_vertex(),
              &box_min, &box_max);
    loaded->unlock_vertex_buffer();
  }
  local_box_min = box_min;
  local_box_max = box_max;
  // Measured from the mesh's origin, not from the box centre: corners (-3, 0, -4) and (1, 2, 2)
  // have lengths 5 and 3, so the radius is 5.
  local_radius = radius = std::max(vec3_length(box_min), vec3_length(box_max));

  // Read before cloning, because `loaded` may be released below and the clone's format would not
  // tell whether the file supplied normals.
  bool had_normals = loaded->get_fvf() & FVF_NORMAL;
  gfx_mesh* model = nullptr;
  // After a successful clone the loaded mesh is no longer needed; after a failed one it is kept
  // and used in its own vertex format.
  if (loaded->clone_mesh_fvf(MESH_MANAGED, model_fvf, g_app.device, &model) == S_OK) {
    loaded->release();
    d3dx_mesh = model;
  } else {
    g_app.log_message("Failed to CloneMesh %s", name);
    d3dx_mesh = loaded;
  }
  // Tangents and binormals need the vertex slots of model_fvf, so a mesh left in another format
  // skips this. Normals come first because the tangent step builds on them.
  if (d3dx_mesh->get_fvf() == model_fvf) {
    if (!had_normals) gfx_compute_normals(d3dx_mesh, nullptr);
    gfx_compute_tangent(d3dx_mesh, 0, model_tangent_set, model_binormal_set, true, nullptr);
  }
  std::vector<uint32_t> reordered;
  // Sorting by attribute puts the faces of one material together, so that a subset can be drawn as
  // one run.
  hresult r = d3dx_mesh->optimize_inplace(MESHOPT_ATTRSORT | MESHOPT_VERTEXCACHE | MESHOPT_COMPACT, &adjacency,
                                          &reordered, nullptr, nullptr);
  if (g_app.check_hr(r, source_name, __LINE__)) {
    // The optimizer moved the faces, so the old adjacency would point at the wrong neighbours.
    adjacency.swap(reordered);
  } else {
    adjacency = {};
    material_buffer = {};
  }
}

// ---------------------------------------------------------------- flags and effects

void mesh::set_self_lit(bool lit, bool glowing) {
  self_lit = lit;
  glow = glowing;
  // Works one way: calling again without glow does not bring the shadow flags back.
  if (glowing) {
    casts_shadow = false;
    receives_shadow = false;
  }
  fixed_function = glow || self_lit || draped;
  for (int32_t i = 0; i < child_count; ++i) {
    frame* c = children[i];
    // Recurses through plain meshes; a child of another type is skipped together with everything
    // below it.
    if (c && c->type == frame_type_mesh) static_cast<mesh*>(c)->set_self_lit(lit, glowing);
  }
}

// One untextured material at or below the glass limit stops the whole mesh from casting a shadow.
// The flag is never set back to true here.
void mesh::update_shadow_flag() {
  for (uint32_t i = 0; i < material_count; ++i)
    if (!textures[i] && materials[i].diffuse.a <= glass_alpha_limit) casts_shadow = false;
}

void mesh::set_effect(float factor_a, float factor_b, const char* texture_file) {
  has_effect = true;
  // The sign is dropped and the size capped: -0.4 becomes 0.4 and 2.5 becomes 1. The sign of
  // factor_a still matters below, where positive loads a normal map and negative a plain texture.
  bump_scale = std::min(std::fabs(factor_a), 1.0f);
  reflect_scale = std::min(std::fabs(factor_b), 1.0f);
  if (factor_a != 0 && texture_file) {
    // A second call would otherwise keep a cache reference forever.
    g_app.release_texture(&effect_texture);
    if (factor_a > 0)
      g_app.load_normal_map(texture_file, &effect_texture, true, 1.0f, nullptr);
    else
      g_app.load_texture(texture_file, &effect_texture, 0, true);
  }
  // Passes on the factors as given, with their signs and without the cap.
  frame::set_effect(factor_a, factor_b, texture_file);
}

void mesh::make_geometry_private() {
  // When no private copy can be made the flag stays set; callers test it afterwards and leave the
  // vertices alone.
  if (geometry_shared && unshare_model(d3dx_mesh)) geometry_shared = false;
}

void mesh::conform_to_ground() {
  if (!active || !loaded()) return;
  make_geometry_private();
  // Without a copy of its own the mesh leaves the other holders' vertices alone.
  if (geometry_shared) return;
  void* data = nullptr;
  if (!g_app.check_hr(d3dx_mesh->lock_vertex_buffer(0, &data), source_name, __LINE__)) return;
  auto* bytes = static_cast<uint8_t*>(data);
  uint32_t stride = d3dx_mesh->get_num_bytes_per_vertex();
  // Height differences are in world units and vertices in local ones, hence the division by the
  // vertical scale; a scale of 0 is replaced by 1.
  float vertical = local.m[1][1] != 0 ? local.m[1][1] : 1.0f;
  for (uint32_t v = 0; v < d3dx_mesh->get_num_vertices(); ++v) {
    vec3 p;
    // The position is read from the start of each vertex, and the stride steps over the other
    // fields.
    std::memcpy(&p, bytes + static_cast<size_t>(v) * stride, sizeof p);
    float ground = 0;
    g_world.ground_altitude(local_to_world_x(p.x, p.y, p.z), local_to_world_z(p.x, p.y, p.z), &ground);
    // The vertex's own height is discarded: ground 30, mesh at 10 and scale 2 give a local y of
    // 10.
    p.y = (ground - world_y()) / vertical;
    std::memcpy(bytes + static_cast<size_t>(v) * stride, &p, sizeof p);
  }
  d3dx_mesh->unlock_vertex_buffer();
  // Remembered in its own flag so that a later load or set_self_lit still arrives at
  // fixed_function.
  draped = true;
  casts_shadow = false;
  fixed_function = glow || self_lit || draped;
}

bool mesh::save(const char* file_name) {
  if (!d3dx_mesh) return false;
  // Writes the materials as they came from the file, not the prepared ones used for drawing.
  hresult r = gfx_save_mesh_to_x(file_name, d3dx_mesh, material_buffer.data(),
                                 static_cast<uint32_t>(material_buffer.size()), x_write_format::binary);
  return g_app.check_hr(r, source_name, __LINE__);
}

void mesh::translate_vertices(float dx, float dy, float dz) {
  if (!d3dx_mesh) return;
  make_geometry_private();
  // Without a copy of its own the mesh leaves the other holders' vertices alone.
  if (geometry_shared) return;
  vec3 offset{dx, dy, dz};
  void* data = nullptr;
  if (g_app.check_hr(d3dx_mesh->lock_vertex_buffer(0, &data), source_name, __LINE__)) {
    auto* bytes = static_cast<uint8_t*>(data);
    uint32_t stride = d3dx_mesh->get_num_bytes_per_vertex();
    for (uint32_t v = 0; v < d3dx_mesh->get_num_vertices(); ++v) {
      vec3 p;
      std::memcpy(&p, bytes + static_cast<size_t>(v) * stride, sizeof p);
      p = p + offset;
      std::memcpy(bytes + static_cast<size_t>(v) * stride, &p, sizeof p);
    }
    d3dx_mesh->unlock_vertex_buffer();
  }
  box_min = box_min + offset;
  box_max = box_max + offset;
  local_box_min = local_box_min + offset;
  local_box_max = local_box_max + offset;
  // The radius is measured from the origin, so a shift changes it: x from -1 to 1 moved by 10
  // becomes 9 to 11, and the radius grows from 1 to 11.
  local_radius = radius = std::max(vec3_length(box_min), vec3_length(box_max));
}

// ---------------------------------------------------------------- release

void mesh::release_mesh_data() {
  // Leaves the children alone and empties each field it frees, so a second call finds nothing left
  // to release.
  for (gfx_texture*& t : textures) g_app.release_texture(&t);
  textures = {};
  g_app.release_texture(&effect_texture);
  if (impostor_slot) {
    g_world.release_impostor_texture(*impostor_slot);
    impostor_slot = nullptr;
  }
  materials = {};
  material_count = 0;
  adjacency = {};
  material_buffer = {};
  // The shared entry is identified by the mesh pointer, so it is dropped before the pointer is
  // released and cleared.
  if (d3dx_mesh && geometry_shared) drop_shared_model(d3dx_mesh);
  geometry_shared = false;
  if (d3dx_mesh) d3dx_mesh->release();
  d3dx_mesh = nullptr;
}

void mesh::release() {
  frame::release();
  release_mesh_data();
}
