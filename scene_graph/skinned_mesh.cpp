// Skinned meshes: the allocator of the hierarchy, loading, the animation
// calls, the per-step update and release.
#include "scene_graph/skinned_mesh.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "app/globals.h"
#include "app/utilities.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "platform/xfile/xfile.h"
#include "scene_graph/anim_clock.h"
#include "scene_graph/model_file.h"
#include "scene_graph/owned_frames.h"

namespace {

constexpr const char* source_name = "skinned_mesh";

// A private copy of a name; null stays null. False when out of memory.
bool copy_name(const char* name, char** out) {
  *out = nullptr;
  if (!name) return true;
  size_t n = std::strlen(name);
  *out = new (std::nothrow) char[n + 1];
  if (!*out) return false;
  std::memcpy(*out, name, n + 1);
  return true;
}

// The grey of meshes that name no material.
gfx_x_material default_material() {
  gfx_x_material m;
  m.material.diffuse = {0.5f, 0.5f, 0.5f, 0};
  m.material.specular = m.material.diffuse;
  return m;
}

}  // namespace

// ---------------------------------------------------------------- allocator

hresult CAllocateHierarchy::CreateFrame(const char* name, skinned_frame** out) {
  *out = nullptr;
  auto* f = new (std::nothrow) skinned_frame;
  if (!f) return E_OUTOFMEMORY;
  if (!copy_name(name, &f->name)) {
    g_app.check_hr(E_OUTOFMEMORY, source_name, __LINE__);
    delete f;
    return E_OUTOFMEMORY;
  }
  f->transformation = mat4_identity();
  f->combined = mat4_identity();
  *out = f;
  return S_OK;
}

hresult CAllocateHierarchy::CreateMeshContainer(const char* name, gfx_mesh* mesh, const gfx_x_material* materials,
                                                uint32_t material_count, const uint32_t* adjacency,
                                                gfx_skin_info* skin, skinned_mesh_container** out) {
  *out = nullptr;
  if (!mesh || mesh->get_fvf() == 0) return E_FAIL;
  auto* c = new (std::nothrow) skinned_mesh_container;
  if (!c) return E_OUTOFMEMORY;
  if (!copy_name(name, &c->name)) {
    g_app.check_hr(E_OUTOFMEMORY, source_name, __LINE__);
    delete c;
    return E_OUTOFMEMORY;
  }
  hresult r = S_OK;
  if (mesh->get_fvf() & FVF_NORMAL) {
    mesh->add_ref();
    c->mesh = mesh;
  } else {
    gfx_device* device = nullptr;
    r = mesh->get_device(&device);
    if (r == S_OK) {
      r = mesh->clone_mesh_fvf(mesh->get_options(), mesh->get_fvf() | FVF_NORMAL, device, &c->mesh);
      device->release();
    }
    if (!g_app.check_hr(r, source_name, __LINE__)) {
      DestroyMeshContainer(c);
      return r;
    }
    gfx_compute_normals(c->mesh, nullptr);
  }

  c->material_count = std::max(1u, material_count);
  c->textures.assign(c->material_count, nullptr);
  if (adjacency) c->adjacency.assign(adjacency, adjacency + static_cast<size_t>(mesh->get_num_faces()) * 3);
  if (material_count > 0 && materials) {
    c->materials.assign(materials, materials + material_count);
    for (uint32_t i = 0; i < material_count; ++i) {
      gfx_x_material& m = c->materials[i];
      m.material.ambient = m.material.diffuse;
      if (!m.texture_file.empty()) {
        g_app.load_mesh_texture(folder, m.texture_file.c_str(), &c->textures[i], true);
        m.texture_file.clear();
      }
    }
  } else {
    c->materials.assign(1, default_material());
  }

  if (skin) {
    skin->add_ref();
    c->skin_info = skin;
    c->mesh->add_ref();
    c->source_mesh = c->mesh;
    c->bone_offsets.resize(skin->get_num_bones());
    for (uint32_t b = 0; b < skin->get_num_bones(); ++b) c->bone_offsets[b] = *skin->get_bone_offset_matrix(b);
    r = owner ? owner->generate_skinned_mesh(c) : E_FAIL;
    if (!g_app.check_hr(r, source_name, __LINE__)) {
      DestroyMeshContainer(c);
      return r;
    }
  }
  *out = c;
  return S_OK;
}

hresult CAllocateHierarchy::DestroyFrame(skinned_frame* frame) {
  if (!frame) return S_OK;
  delete[] frame->name;
  delete frame;
  return S_OK;
}

hresult CAllocateHierarchy::DestroyMeshContainer(skinned_mesh_container* c) {
  if (!c) return S_OK;
  delete[] c->name;
  for (gfx_texture*& t : c->textures) g_app.release_texture(&t);
  if (c->mesh) c->mesh->release();
  if (c->skin_info) c->skin_info->release();
  if (c->source_mesh) c->source_mesh->release();
  delete c;
  return S_OK;
}

// ---------------------------------------------------------------- object

CSkinnedMesh::CSkinnedMesh() {
  type = frame_type_skinned_mesh;
  set_name("cskin");
}

CSkinnedMesh::~CSkinnedMesh() { CSkinnedMesh::release(); }

hresult create_skinned_mesh(frame* parent, CSkinnedMesh** out) { return create_owned_frame(parent, out); }

hresult delete_skinned_mesh(CSkinnedMesh*& ref) { return delete_owned_frame(ref); }

void CSkinnedMesh::destroy_model() {
  if (root) {
    CAllocateHierarchy alloc;
    alloc.owner = this;
    std::strcpy(alloc.folder, ".");
    destroy_frame_hierarchy(root, &alloc);
    root = nullptr;
  }
  delete controller;
  controller = nullptr;
}

void CSkinnedMesh::release() {
  frame::release();
  // Also a model that came without a controller: nothing else frees it.
  destroy_model();
}

uint32_t CSkinnedMesh::device_blend_limit() {
  const gfx_caps& caps = g_app.device_caps;
  return caps.max_vertex_blend_matrix_index > 0 ? caps.max_vertex_blend_matrix_index + 1 : 0;
}

hresult CSkinnedMesh::generate_skinned_mesh(skinned_mesh_container* c) {
  if (c->mesh) c->mesh->release();
  c->mesh = nullptr;
  c->bone_combinations.clear();
  c->attribute_groups = 0;
  gfx_blended_mesh_info info;
  hresult r = gfx_convert_to_blended_mesh(c->skin_info, c->source_mesh, MESH_MANAGED, &info, &c->mesh);
  if (!g_app.check_hr(r, source_name, __LINE__)) return r;
  c->influences = info.face_influences;
  c->vertex_influences = info.vertex_influences;
  c->bone_combinations = std::move(info.combinations);
  c->attribute_groups = static_cast<uint32_t>(c->bone_combinations.size());
  uint32_t limit = device_blend_limit();
  c->first_software_group = c->attribute_groups;
  for (uint32_t g = 0; g < c->attribute_groups; ++g) {
    if (c->bone_combinations[g].bone_count() > limit) {
      c->first_software_group = g;
      break;
    }
  }
  return S_OK;
}

// ---------------------------------------------------------------- loading

hresult CSkinnedMesh::load(const char* path) {
  char file[120];
  if (!path || std::strlen(path) >= sizeof file) return E_FAIL;
  std::strcpy(file, path);
  lower_case(file);
  set_name(file);
  CAllocateHierarchy alloc;
  alloc.owner = this;
  model_folder_of(file, alloc.folder, sizeof alloc.folder, ".");

  char found[utilities::path_size];
  std::strcpy(found, file);
  std::vector<uint8_t> bytes;
  model_read got = read_model_file(found, sizeof found, bytes);
  if (got == model_read::missing) return E_FAIL;
  if (!g_app.check_hr(got == model_read::read ? S_OK : E_FAIL, source_name, __LINE__)) return E_FAIL;
  x_scene scene;
  if (!x_scene_parse(bytes.data(), bytes.size(), found, scene)) {
    g_app.check_hr(D3DXERR_INVALIDDATA, source_name, __LINE__);
    return D3DXERR_INVALIDDATA;
  }

  skinned_frame* new_root = nullptr;
  anim_controller* new_controller = nullptr;
  hresult r = load_mesh_hierarchy(scene, MESH_MANAGED, g_app.device, &alloc, &new_root, &new_controller);
  if (!g_app.check_hr(r, source_name, __LINE__)) return r;
  // A second load replaces the model before it.
  destroy_model();
  root = new_root;
  controller = new_controller;
  r = setup_bone_pointers(root);
  if (!g_app.check_hr(r, source_name, __LINE__)) return r;
  period = get_period(0);
  period_ticks = period * ticks_per_second;
  compute_box_from_file(scene);
  update_world();
  return S_OK;
}

hresult CSkinnedMesh::setup_bone_pointers(skinned_frame* f) {
  for (; f; f = f->sibling) {
    for (skinned_mesh_container* c = f->mesh_container; c; c = c->next) {
      if (!c->skin_info) continue;
      uint32_t bones = c->skin_info->get_num_bones();
      c->bone_matrix_pointers.assign(bones, nullptr);
      for (uint32_t b = 0; b < bones; ++b) {
        skinned_frame* bone = find_skinned_frame(root, c->skin_info->get_bone_name(b));
        if (!bone) {
          g_app.check_hr(E_FAIL, source_name, __LINE__);
          return E_FAIL;
        }
        c->bone_matrix_pointers[b] = &bone->combined;
      }
    }
    hresult r = setup_bone_pointers(f->first_child);
    if (!g_app.check_hr(r, source_name, __LINE__)) return r;
  }
  return S_OK;
}

// ---------------------------------------------------------------- animation calls

void CSkinnedMesh::set_animation(uint32_t set) {
  if (!controller) return;
  controller->set_track_animation_set(0, set);
  controller->set_track_enable(0, true);
  controller->set_track_weight(0, 1);
  controller->set_track_speed(0, 1);
  controller->set_track_enable(1, false);
  controller->set_track_weight(1, 0);
  controller->set_track_speed(1, 1);
}

void CSkinnedMesh::blend_animations(uint32_t set_a, uint32_t set_b, float weight_a, float weight_b) {
  if (!controller) return;
  controller->set_track_animation_set(0, set_a);
  controller->set_track_animation_set(1, set_b);
  for (uint32_t t = 0; t < 2; ++t) {
    controller->set_track_enable(t, true);
    controller->set_track_weight(t, t == 0 ? weight_a : weight_b);
    controller->set_track_speed(t, 1);
  }
}

void CSkinnedMesh::set_track_weight(uint32_t track, float weight) {
  if (controller) controller->set_track_weight(track, weight);
}

void CSkinnedMesh::set_time(float seconds) { set_track_positions(seconds, seconds); }

void CSkinnedMesh::set_track_positions(float seconds_a, float seconds_b) {
  if (!controller) return;
  controller->set_track_position(0, seconds_a);
  controller->set_track_position(1, seconds_b);
  controller->advance_time(0);
  update_frame_matrices(root, &world);
}

void CSkinnedMesh::set_ticks(float ticks) { set_time(ticks_per_second > 0 ? ticks / ticks_per_second : 0); }

void CSkinnedMesh::advance_time(float seconds) {
  if (!controller) return;
  controller->advance_time(seconds);
  update_frame_matrices(root, &world);
}

float CSkinnedMesh::get_period(uint32_t set) {
  const anim_set* s = controller ? controller->animation_set(set) : nullptr;
  if (!s) return 0;
  ticks_per_second = static_cast<float>(s->ticks_per_second);
  return static_cast<float>(s->period());
}

bool CSkinnedMesh::find_animation_set(const char* set_name, uint32_t* out) {
  if (!controller || !out) return false;
  uint32_t index = controller->find_animation_set(set_name);
  if (index == anim_no_set) return false;
  *out = index;
  return true;
}

bool CSkinnedMesh::animation_set_name(uint32_t index, const char** out) {
  const anim_set* s = controller ? controller->animation_set(index) : nullptr;
  if (!s || !out) return false;
  *out = s->name.c_str();
  return true;
}

uint32_t CSkinnedMesh::animation_set_count() const { return controller ? controller->animation_set_count() : 0; }

double CSkinnedMesh::global_time() const { return controller ? controller->global_time : 0; }

double CSkinnedMesh::track_position(uint32_t track) const {
  return controller ? controller->track_position(track) : 0;
}

void CSkinnedMesh::set_track_position(uint32_t track, float seconds) {
  if (!controller) return;
  controller->set_track_position(track, seconds);
  controller->advance_time(0);
  update_frame_matrices(root, &world);
}

// ---------------------------------------------------------------- matrices and steps

void CSkinnedMesh::update_frame_matrices(skinned_frame* f, const mat4* parent_matrix) {
  for (; f; f = f->sibling) {
    f->combined = parent_matrix ? f->transformation * *parent_matrix : f->transformation;
    update_frame_matrices(f->first_child, &f->combined);
  }
}

void CSkinnedMesh::update_world() {
  frame::update_world();
  if (controller) update_frame_matrices(root, &world);
}

void CSkinnedMesh::update() {
  frame::update();
  if (!controller || !animate) return;
  anim_time = advance_anim_time(anim_time, anim_speed * g_world.frame_time, period_ticks, trigger_distance != 0,
                                trigger_distance > camera_distance, g_world.design_mode != 0);
  set_ticks(anim_time);
}
