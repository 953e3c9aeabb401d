// Device meshes from .x files and .x files from device meshes.
#include "platform/gfx/gfx_mesh_x.h"

#include <cstring>

#include "platform/fs/fs.h"
#include "platform/log.h"
#include "platform/math/math.h"

namespace {

// One mesh of the file with the transform that places it.
struct placed_mesh {
  // Points into the scene's mesh list, so the scene must stay alive and unresized until build_mesh
  // has run.
  const x_mesh* mesh = nullptr;
  mat4 transform;
  // False lets build_mesh copy positions and normals bit for bit instead of passing them through
  // an identity transform.
  bool moved = false;
};

// Walks the tree depth first, adding a frame's own meshes before its children's. A mesh that two
// frames name is added twice, once with each transform, and so ends up as two sets of vertices.
void gather_frame(const x_scene& scene, uint32_t index, const mat4& parent, bool parent_moved,
                  std::vector<placed_mesh>& out, uint32_t depth) {
  // The reader bounds nesting; the check keeps a damaged tree from looping.
  if (index >= scene.frames.size() || depth > x_max_depth) return;
  const x_frame& f = scene.frames[index];
  // Own transform on the left: a vertex goes through its frame first and then outwards through the
  // ancestors. Swapping the factors would apply the outermost one first.
  mat4 world = f.transform * parent;
  // Inherited, since an identity frame below a moved one is still moved.
  bool moved = parent_moved || !mat4_is_identity(f.transform);
  for (uint32_t m : f.meshes)
    if (m < scene.meshes.size()) out.push_back({&scene.meshes[m], world, moved});
  for (uint32_t c : f.children) gather_frame(scene, c, world, moved, out, depth + 1);
}

gfx_material to_device_material(const x_material& m) {
  gfx_material d;
  d.diffuse = m.diffuse;
  d.specular = m.specular;
  d.emissive = m.emissive;
  d.power = m.power;
  return d;
}

gfx_x_material default_material() {
  gfx_x_material m;
  m.material.diffuse = {1, 1, 1, 1};
  return m;
}

hresult build_mesh(const std::vector<placed_mesh>& parts, uint32_t options, gfx_device* device,
                   std::vector<uint32_t>* adjacency, std::vector<gfx_x_material>* materials, gfx_mesh** out) {
  *out = nullptr;
  // Cleared before the first check, so a failed load leaves empty lists and not those of an
  // earlier call.
  if (adjacency) adjacency->clear();
  if (materials) materials->clear();
  if (!device) return D3DERR_INVALIDCALL;

  bool any_materials = false;
  // Settled before the joining loop, because a mesh without materials may come before the first
  // one that has them and must already know whether to take a white subset.
  for (const placed_mesh& p : parts) any_materials = any_materials || !p.mesh->materials.empty();

  std::vector<x_vertex_mesh> forms(parts.size());
  std::vector<x_vertex> vertices;
  std::vector<uint32_t> indices, attributes;
  std::vector<gfx_x_material> subsets;
  bool normals = false, colours = false, texcoords = false;
  for (size_t i = 0; i < parts.size(); ++i) {
    x_vertex_mesh& form = forms[i];
    x_make_vertex_mesh(*parts[i].mesh, form);
    // A mesh without faces adds nothing, neither vertices nor subsets, and does not widen the
    // vertex layout.
    if (form.indices.empty()) continue;
    normals = normals || form.has_normals;
    colours = colours || form.has_colors;
    texcoords = texcoords || form.has_texcoords;
    // With 24 vertices already joined, base is 24 and this mesh's index 3 becomes 27.
    auto base = static_cast<uint32_t>(vertices.size());
    // Say the first mesh has no materials and the second has two: white is subset 0, the second
    // mesh starts at 1, and its attribute 1 becomes 2.
    auto first_subset = static_cast<uint32_t>(subsets.size());
    for (x_vertex v : form.vertices) {
      if (parts[i].moved) {
        v.position = vec3_transform_coord(v.position, parts[i].transform);
        // Normals take no translation, and normalising removes the scale the transform put in.
        v.normal = vec3_normalize(vec3_transform_normal(v.normal, parts[i].transform));
      }
      vertices.push_back(v);
    }
    for (uint32_t index : form.indices) indices.push_back(base + index);
    if (parts[i].mesh->materials.empty()) {
      if (any_materials) subsets.push_back(default_material());
      // When no mesh has materials, subsets stays empty, first_subset is 0 for each part and all
      // faces share attribute 0.
      attributes.insert(attributes.end(), form.attributes.size(), first_subset);
    } else {
      for (const x_material& m : parts[i].mesh->materials) subsets.push_back({to_device_material(m), m.texture_file});
      for (uint32_t a : form.attributes) attributes.push_back(first_subset + a);
    }
  }
  if (indices.empty()) return D3DXERR_LOADEDMESHASNODATA;
  if (vertices.size() > 0xFFFFFFFEu || indices.size() / 3 > 0xFFFFFFFEu) return E_OUTOFMEMORY;

  uint32_t fvf = FVF_XYZ | (normals ? FVF_NORMAL : 0) | (colours ? FVF_DIFFUSE : 0) | (texcoords ? FVF_TEX1 : 0);
  // 65536 vertices still fit, as their highest index is 65535; one more needs 32-bit indices.
  if (vertices.size() > 65536) options |= MESH_32BIT;
  gfx_mesh* m = nullptr;
  auto face_count = static_cast<uint32_t>(indices.size() / 3);
  hresult r = gfx_create_mesh_fvf(face_count, static_cast<uint32_t>(vertices.size()), options, fvf, device, &m);
  if (r != S_OK) return r;

  fvf_layout l = fvf_decode(fvf);
  void* p = nullptr;
  if (m->lock_vertex_buffer(0, &p) != S_OK) {
    m->release();
    return D3DERR_INVALIDCALL;
  }
  auto* dst = static_cast<uint8_t*>(p);
  for (size_t v = 0; v < vertices.size(); ++v) {
    uint8_t* d = dst + v * l.stride;
    std::memcpy(d, &vertices[v].position, 12);
    // Offsets are negative for parts the layout lacks. If only some meshes have normals, the
    // vertices of the others still fill the slot, with what x_make_vertex_mesh left there.
    if (l.normal >= 0) std::memcpy(d + l.normal, &vertices[v].normal, 12);
    if (l.diffuse >= 0) std::memcpy(d + l.diffuse, &vertices[v].color, 4);
    if (l.tex_count > 0) std::memcpy(d + l.tex_offset[0], &vertices[v].texcoord, 8);
  }
  m->unlock_vertex_buffer();
  m->write_indices(indices);
  m->attributes_ = attributes;
  // Has to follow the fills, since adjacency is worked out from the vertices and indices just
  // written.
  if (adjacency) m->generate_adjacency(0.0f, *adjacency);
  if (materials) *materials = std::move(subsets);
  *out = m;
  return S_OK;
}

}  // namespace

hresult gfx_load_mesh_from_x_scene(const x_scene& scene, uint32_t options, gfx_device* device,
                                   std::vector<uint32_t>* adjacency, std::vector<gfx_x_material>* materials,
                                   gfx_mesh** out) {
  // build_mesh writes *out at once, so null has to stop here.
  if (!out) return D3DERR_INVALIDCALL;
  std::vector<placed_mesh> parts;
  for (uint32_t m : scene.root_meshes)
    if (m < scene.meshes.size()) parts.push_back({&scene.meshes[m], mat4_identity(), false});
  for (uint32_t f : scene.root_frames) gather_frame(scene, f, mat4_identity(), false, parts, 0);
  return build_mesh(parts, options, device, adjacency, materials, out);
}

hresult gfx_load_mesh_from_x_mesh(const x_mesh& mesh, uint32_t options, gfx_device* device,
                                  std::vector<uint32_t>* adjacency, std::vector<gfx_x_material>* materials,
                                  gfx_mesh** out) {
  if (!out) return D3DERR_INVALIDCALL;
  std::vector<placed_mesh> parts{{&mesh, mat4_identity(), false}};
  return build_mesh(parts, options, device, adjacency, materials, out);
}

hresult gfx_load_mesh_from_x_memory(const void* data, size_t size, const char* label, uint32_t options,
                                    gfx_device* device, std::vector<uint32_t>* adjacency,
                                    std::vector<gfx_x_material>* materials, gfx_mesh** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  // Local is enough: the parts point into it only while the mesh is built, and the mesh gets
  // copies.
  x_scene scene;
  if (!x_scene_parse(data, size, label ? label : "", scene)) return D3DXERR_INVALIDDATA;
  return gfx_load_mesh_from_x_scene(scene, options, device, adjacency, materials, out);
}

// Fails with out left empty when the mesh has no vertex buffer or its bytes cannot be read. Vertex
// colours are not carried over.
bool gfx_mesh_to_x_scene(gfx_mesh* mesh, const gfx_x_material* materials, uint32_t material_count, x_scene& out) {
  out = x_scene{};
  if (!mesh || !mesh->vertices_) return false;
  fvf_layout l = fvf_decode(mesh->fvf_);
  x_mesh xm;
  xm.name = "mesh";
  const uint8_t* data = mesh->vertices_->cpu_data();
  if (!data) return false;
  for (uint32_t v = 0; v < mesh->vertex_count_; ++v) {
    const uint8_t* s = data + static_cast<size_t>(v) * mesh->stride_;
    vec3 p;
    std::memcpy(&p, s, 12);
    xm.positions.push_back(p);
    if (l.normal >= 0) {
      vec3 n;
      std::memcpy(&n, s + l.normal, 12);
      xm.normals.push_back(n);
    }
    // Two floats are copied, so a one-component set is skipped rather than read past its end.
    if (l.tex_count > 0 && l.tex_size[0] >= 2) {
      vec2 t;
      std::memcpy(&t, s + l.tex_offset[0], 8);
      xm.texcoords.push_back(t);
    }
  }
  std::vector<uint32_t> idx = mesh->read_indices();
  for (uint32_t f = 0; f < mesh->face_count_; ++f) {
    const uint32_t* corners = &idx[static_cast<size_t>(f) * 3];
    // Normals were pushed one per vertex alongside the positions, so the same corner indices serve
    // both.
    x_mesh_add_face(xm, corners, 3, l.normal >= 0 ? corners : nullptr);
  }
  for (uint32_t i = 0; i < material_count; ++i) {
    x_material m;
    m.diffuse = materials[i].material.diffuse;
    m.power = materials[i].material.power;
    m.specular = materials[i].material.specular;
    m.emissive = materials[i].material.emissive;
    // Quotes end a string in the file; such a name cannot be written.
    if (materials[i].texture_file.find('"') == std::string::npos) m.texture_file = materials[i].texture_file;
    xm.materials.push_back(m);
  }
  if (material_count > 0) {
    // An attribute beyond the list falls back to the first material: with two materials, 5 becomes
    // 0.
    for (uint32_t a : mesh->attributes_) xm.face_materials.push_back(a < material_count ? a : 0);
  }
  x_add_mesh(out, std::move(xm), x_none);
  return true;
}

hresult gfx_save_mesh_to_x(const char* path, gfx_mesh* mesh, const gfx_x_material* materials, uint32_t material_count,
                           x_write_format format) {
  if (!path || !mesh) return D3DERR_INVALIDCALL;
  x_scene scene;
  if (!gfx_mesh_to_x_scene(mesh, materials, material_count, scene)) return D3DERR_INVALIDCALL;
  return x_write_scene_file(path, scene, format) ? S_OK : E_FAIL;
}
