// Skinned meshes: drawing with the device's vertex blending or in
// software, picking, and the box of the model.
#include <algorithm>
#include <array>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/gfx/gfx_mesh_x.h"
#include "platform/math/math.h"
#include "scene_graph/model_file.h"
#include "scene_graph/skinned_mesh.h"

namespace {

constexpr uint32_t no_attribute = 0xFFFFFFFFu;

uint32_t blend_state(uint32_t vertex_influences) {
  return vertex_influences > 1 ? vertex_influences - 1 : VBF_0WEIGHTS;
}

// The blend matrix of every slot of a combination; false when a slot names
// a bone the skin does not have or whose frame was not found.
bool slot_matrices(const skinned_mesh_container* c, const gfx_bone_combination& g, uint32_t slots,
                   std::array<mat4, gfx_max_face_influences>& out) {
  for (uint32_t k = 0; k < slots; ++k) {
    uint32_t b = g.bone_ids[k];
    if (b >= c->bone_offsets.size() || b >= c->bone_matrix_pointers.size() || !c->bone_matrix_pointers[b])
      return false;
    out[k] = c->bone_offsets[b] * *c->bone_matrix_pointers[b];
  }
  return true;
}

void set_group_material(gfx_device* d, const skinned_mesh_container* c, uint32_t attribute, uint32_t* last) {
  if (attribute == *last || attribute >= c->materials.size()) return;
  d->set_material(&c->materials[attribute].material);
  d->set_texture(0, attribute < c->textures.size() ? c->textures[attribute] : nullptr);
  *last = attribute;
}

}  // namespace

void CSkinnedMesh::render() {
  frame::render();
  gfx_device* d = g_app.device;
  if (!d || !controller || !visible || !(camera_distance > min_draw_distance) || g_world.transparency_pass == 2)
    return;
  d->set_render_state(RS_NORMALIZENORMALS, 1);
  d->set_render_state(RS_SPECULARENABLE, 1);
  draw_frame(root);
  d->set_render_state(RS_NORMALIZENORMALS, 0);
  d->set_render_state(RS_SPECULARENABLE, 0);
}

void CSkinnedMesh::draw_frame(skinned_frame* f) {
  for (; f; f = f->sibling) {
    for (skinned_mesh_container* c = f->mesh_container; c; c = c->next) draw_mesh_container(c, f);
    draw_frame(f->first_child);
  }
}

void CSkinnedMesh::draw_mesh_container(skinned_mesh_container* c, skinned_frame* f) {
  gfx_device* d = g_app.device;
  if (!d || !c->mesh) return;
  if (!c->skin_info) {
    d->set_transform(TS_WORLD, &f->combined);
    for (uint32_t i = 0; i < c->material_count && i < c->materials.size(); ++i) {
      d->set_material(&c->materials[i].material);
      d->set_texture(0, c->textures[i]);
      c->mesh->draw_subset(i);
    }
    return;
  }

  uint32_t limit = device_blend_limit();
  std::array<mat4, gfx_max_face_influences> slots;
  uint32_t last = no_attribute;
  for (uint32_t g = 0; g < c->attribute_groups; ++g) {
    const gfx_bone_combination& group = c->bone_combinations[g];
    uint32_t n = group.bone_count();
    if (n == 0 || n > limit || !slot_matrices(c, group, n, slots)) continue;
    for (uint32_t k = 0; k < n; ++k) d->set_transform(ts_world_matrix(k), &slots[k]);
    d->set_render_state(RS_INDEXEDVERTEXBLENDENABLE, 1);
    d->set_render_state(RS_VERTEXBLEND, blend_state(c->vertex_influences));
    set_group_material(d, c, group.attribute_id, &last);
    c->mesh->draw_subset(g);
  }
  d->set_render_state(RS_VERTEXBLEND, VBF_DISABLE);
  d->set_render_state(RS_INDEXEDVERTEXBLENDENABLE, 0);

  if (c->first_software_group < c->attribute_groups) {
    // Combinations beyond the device's palette: blended here, drawn in
    // world space as they are.
    void* data = nullptr;
    if (c->mesh->lock_vertex_buffer(LOCK_READONLY, &data) != S_OK) return;
    const auto* vertices = static_cast<const uint8_t*>(data);
    std::vector<uint32_t> indices = c->mesh->read_indices();
    uint32_t fvf = c->mesh->get_fvf();
    uint32_t plain_fvf = gfx_unblended_fvf(fvf);
    uint32_t plain_stride = fvf_stride(plain_fvf);
    mat4 identity = mat4_identity();
    d->set_transform(TS_WORLD, &identity);
    last = no_attribute;
    for (uint32_t g = c->first_software_group; g < c->attribute_groups; ++g) {
      const gfx_bone_combination& group = c->bone_combinations[g];
      uint32_t n = group.bone_count();
      if (n <= limit || group.vertex_count == 0 || group.face_count == 0 || !slot_matrices(c, group, n, slots))
        continue;
      if (static_cast<uint64_t>(group.vertex_start) + group.vertex_count > c->mesh->get_num_vertices() ||
          (static_cast<uint64_t>(group.face_start) + group.face_count) * 3 > indices.size())
        continue;
      blend_scratch_.resize(static_cast<size_t>(group.vertex_count) * plain_stride);
      gfx_blend_vertices(vertices, fvf, group.vertex_start, group.vertex_count, slots.data(), n,
                         c->vertex_influences, blend_scratch_.data());
      index_scratch_.assign(indices.begin() + group.face_start * 3,
                            indices.begin() + (group.face_start + group.face_count) * 3);
      for (uint32_t& i : index_scratch_) i -= group.vertex_start;
      set_group_material(d, c, group.attribute_id, &last);
      d->set_fvf(plain_fvf);
      d->draw_indexed_primitive_up(PT_TRIANGLELIST, 0, group.vertex_count, group.face_count, index_scratch_.data(),
                                   FMT_INDEX32, blend_scratch_.data(), plain_stride);
    }
    c->mesh->unlock_vertex_buffer();
  }
}

bool CSkinnedMesh::intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) {
  return intersect_ray_ball(direction, origin, out, distance);
}

bool CSkinnedMesh::compute_box_from_file(const x_scene& scene) {
  gfx_mesh* joined = nullptr;
  hresult r = gfx_load_mesh_from_x_scene(scene, MESH_SYSTEMMEM, g_app.device, nullptr, nullptr, &joined);
  if (r != S_OK || !joined) {
    box_min = local_box_min = {-1, -1, -1};
    box_max = local_box_max = {1, 1, 1};
    local_radius = radius = 1;
    return false;
  }
  gfx_vertex_buffer* buffer = nullptr;
  if (g_app.check_hr(joined->get_vertex_buffer(&buffer), "skinned_mesh", __LINE__)) {
    void* data = nullptr;
    if (g_app.check_hr(buffer->lock(0, 0, &data, LOCK_NOSYSLOCK), "skinned_mesh", __LINE__)) {
      model_box(static_cast<const uint8_t*>(data), joined->get_num_vertices(), joined->get_num_bytes_per_vertex(),
                &local_box_min, &local_box_max);
      box_min = local_box_min;
      box_max = local_box_max;
      local_radius = radius = std::max({0.0f, vec3_length(local_box_min), vec3_length(local_box_max)});
      buffer->unlock();
    }
    buffer->release();
  }
  joined->release();
  return true;
}
