#pragma once
// Indexed triangle meshes on the graphics device, and the jobs done on them
// when a model is loaded: cloning into another vertex layout, normals,
// tangents, adjacency and reordering for the vertex cache.
//
// A mesh owns one vertex buffer, one index buffer (16-bit, or 32-bit with
// MESH_32BIT) and one attribute per face: the face's subset, which is the
// index of its material. Face f is the indices 3f, 3f + 1, 3f + 2. After
// an attribute sort the mesh also holds an attribute table: one range of
// faces and of vertices per subset, in ascending subset order, and the
// vertex ranges of two subsets never overlap (a vertex that two subsets
// shared is copied). draw_subset draws a subset with one indexed draw when
// the table exists, else one draw per run of its faces.
//
// Vertex layouts are flexible vertex formats. The layout every loaded model
// is converted to (`model_fvf`, 56 bytes) carries the tangent and the
// binormal as texture coordinate sets 1 and 2 of three floats each, so the
// fixed-function pipeline reads set 0 as usual and effects read the tangent
// as a_tex1 and the binormal as a_tex2.
//
// Ownership follows the device's objects: one reference for the creator;
// the mesh holds a reference on its device and on its two buffers.
#include <cstdint>
#include <vector>

#include "platform/gfx/gfx_device.h"

// Creation options (D3DX's values).
constexpr uint32_t MESH_32BIT = 0x001;
constexpr uint32_t MESH_SYSTEMMEM = 0x110;
constexpr uint32_t MESH_MANAGED = 0x220;

// Optimisation flags (D3DX's values).
constexpr uint32_t MESHOPT_COMPACT = 0x01000000;
constexpr uint32_t MESHOPT_ATTRSORT = 0x02000000;
constexpr uint32_t MESHOPT_VERTEXCACHE = 0x04000000;

// No neighbour across an edge, in adjacency lists and remaps.
constexpr uint32_t mesh_no_face = 0xFFFFFFFFu;

// Position, normal, texture coordinate, tangent, binormal: 56 bytes.
constexpr uint32_t model_fvf =
    FVF_XYZ | FVF_NORMAL | FVF_TEX3 | fvf_texcoord_size2(0) | fvf_texcoord_size3(1) | fvf_texcoord_size3(2);
constexpr uint32_t model_tangent_set = 1;
constexpr uint32_t model_binormal_set = 2;

struct model_vertex {
  vec3 position;
  vec3 normal;
  vec2 texcoord;
  vec3 tangent;
  vec3 binormal;
};
static_assert(sizeof(model_vertex) == 56);

struct gfx_attribute_range {
  uint32_t attribute_id = 0;
  uint32_t face_start = 0, face_count = 0;
  uint32_t vertex_start = 0, vertex_count = 0;
};

class gfx_mesh : public gfx_object {
 public:
  uint32_t get_num_faces() const { return face_count_; }
  uint32_t get_num_vertices() const { return vertex_count_; }
  uint32_t get_fvf() const { return fvf_; }
  uint32_t get_num_bytes_per_vertex() const { return stride_; }
  uint32_t get_options() const { return options_; }
  uint32_t index_size() const { return (options_ & MESH_32BIT) ? 4 : 2; }
  // Each adds a reference.
  hresult get_device(gfx_device** out) const;
  hresult get_vertex_buffer(gfx_vertex_buffer** out) const;
  hresult get_index_buffer(gfx_index_buffer** out) const;

  hresult lock_vertex_buffer(uint32_t flags, void** out);
  hresult unlock_vertex_buffer();
  hresult lock_index_buffer(uint32_t flags, void** out);
  hresult unlock_index_buffer();
  // One 32-bit subset id per face. Writing through it drops the attribute
  // table, which no longer describes the faces.
  hresult lock_attribute_buffer(uint32_t flags, uint32_t** out);
  hresult unlock_attribute_buffer();

  // With `out` null only the count is written.
  hresult get_attribute_table(gfx_attribute_range* out, uint32_t* count) const;
  hresult draw_subset(uint32_t attribute_id);

  // A copy in another vertex layout: elements both layouts have are copied,
  // the others are zero. Indices, attributes and the attribute table are
  // kept. MESH_32BIT is taken from this mesh when the options lack it.
  hresult clone_mesh_fvf(uint32_t options, uint32_t fvf, gfx_device* device, gfx_mesh** out) const;
  // Three neighbours per face, one across each edge (corner k to k + 1), or
  // mesh_no_face: faces that meet along an edge in opposite directions.
  // Vertices whose positions differ by at most `epsilon` on each axis count
  // as one point.
  hresult generate_adjacency(float epsilon, std::vector<uint32_t>& adjacency) const;
  // Reorders faces and vertices (see the flags above). `adjacency_in` is
  // accepted for its size only (3 words a face, or empty); when given,
  // `adjacency_out` receives it remapped. `face_remap` receives the old face
  // of each new face, `vertex_remap` the old vertex of each new vertex.
  hresult optimize_inplace(uint32_t flags, const std::vector<uint32_t>* adjacency_in,
                           std::vector<uint32_t>* adjacency_out, std::vector<uint32_t>* face_remap,
                           std::vector<uint32_t>* vertex_remap);

  // Layer internals.
  gfx_device* device_ = nullptr;
  gfx_vertex_buffer* vertices_ = nullptr;
  gfx_index_buffer* indices_ = nullptr;
  std::vector<uint32_t> attributes_;
  std::vector<gfx_attribute_range> table_;
  uint32_t options_ = 0;
  uint32_t fvf_ = 0;
  uint32_t stride_ = 0;
  uint32_t face_count_ = 0;
  uint32_t vertex_count_ = 0;
  bool attributes_locked_ = false;
  gfx_mesh() = default;
  ~gfx_mesh() override;
  // The whole index list widened to 32 bits.
  std::vector<uint32_t> read_indices() const;
  void write_indices(const std::vector<uint32_t>& indices);

 protected:
  gfx_object* detach_owner() override;
};

// An empty mesh of the given size; faces * 3 indices must address the
// vertices (more than 65536 vertices need MESH_32BIT).
hresult gfx_create_mesh_fvf(uint32_t faces, uint32_t vertices, uint32_t options, uint32_t fvf, gfx_device* device,
                            gfx_mesh** out);

// Vertex normals from the faces around each vertex, each face weighted by
// its angle at the vertex. The layout must have normals. The adjacency is
// accepted and not needed: vertices are joined by index.
hresult gfx_compute_normals(gfx_mesh* mesh, const std::vector<uint32_t>* adjacency);
// The same normals from positions and a triangle list (three vertex indices
// a triangle), for meshes not on a device; zero where no face touches a
// vertex. Triangles with an index outside the positions are skipped.
std::vector<vec3> angle_weighted_normals(const std::vector<vec3>& positions, const std::vector<uint32_t>& triangles);

// Tangents along increasing u and binormals along increasing v of texture
// set `texture_set`, written as three floats into the texture coordinate
// sets `tangent_set` and `binormal_set`, both made perpendicular to the
// normal. Where the texture coordinates give no direction (missing or
// degenerate) any pair perpendicular to the normal is written. `wrap`
// accepted for the form of the call; coordinates are taken as they are.
hresult gfx_compute_tangent(gfx_mesh* mesh, uint32_t texture_set, uint32_t tangent_set, uint32_t binormal_set,
                            bool wrap, const std::vector<uint32_t>* adjacency);
