#pragma once
// Skinned meshes on the graphics device: which bones move which vertices
// (the skin information of a model file), the blended mesh that the
// device's vertex blending draws, and the software path that blends the
// same vertices on the processor.
//
// The blended mesh: every face belongs to one bone combination, a group of
// faces of one material that no more than `face_influences` bones move (the
// most bones that act on one face of the model). The combination's bones
// fill its slots 0, 1, ...; each vertex of the group carries up to four
// weights and, in the index bytes of FVF_LASTBETA_UBYTE4, the slots they
// apply to. The faces of combination g form subset g of the blended mesh,
// with a vertex range of its own (a vertex that two combinations share is
// copied), so one draw_subset draws one combination.
//
// Drawing a combination on the device: world matrix k (ts_world_matrix(k))
// = the bone offset times the bone's frame matrix for slot k, indexed
// blending on, RS_VERTEXBLEND = vertex_influences - 1 (VBF_0WEIGHTS for
// one). The last weight of a vertex is 1 minus the others, as the device
// takes it. A combination with more slots than the device's palette
// (max_vertex_blend_matrix_index + 1) is blended in software instead:
// gfx_blend_vertices writes the vertices already in world space, drawn
// with an identity world and blending off.
//
// Faults: the bone and vertex numbers of a file are checked where the skin
// is made; a vertex that more than four bones weigh keeps its four heaviest
// bones (renormalised); negative or not-a-number weights count as 0; a
// vertex that no bone weighs moves with the first bone.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/gfx_mesh.h"
#include "platform/xfile/xfile.h"

constexpr uint32_t gfx_max_vertex_influences = 4;
constexpr uint32_t gfx_max_face_influences = 3 * gfx_max_vertex_influences;
// Bones of one skin; a file with more is refused.
constexpr uint32_t gfx_max_skin_bones = 256;
constexpr uint32_t gfx_no_bone = 0xFFFFFFFFu;

// The position part of a blended vertex: three weights and four index bytes.
constexpr uint32_t gfx_blend_position_fvf = FVF_XYZB4 | FVF_LASTBETA_UBYTE4;

struct gfx_skin_bone {
  std::string name;  // the frame this bone moves with
  mat4 offset;       // mesh space to the bone's space
  std::vector<uint32_t> vertices;
  std::vector<float> weights;
};

// One vertex's bones, heaviest first, weights summing to 1.
struct gfx_vertex_influences {
  uint32_t count = 0;
  std::array<uint32_t, gfx_max_vertex_influences> bones{};
  std::array<float, gfx_max_vertex_influences> weights{};
};

class gfx_skin_info : public gfx_object {
 public:
  gfx_skin_info() = default;
  uint32_t get_num_bones() const { return static_cast<uint32_t>(bones_.size()); }
  uint32_t get_num_vertices() const { return vertex_count_; }
  // Null when the bone does not exist.
  const char* get_bone_name(uint32_t bone) const;
  const mat4* get_bone_offset_matrix(uint32_t bone) const;
  // The influences of every vertex of the mesh, as blending uses them.
  std::vector<gfx_vertex_influences> vertex_influences() const;

  std::vector<gfx_skin_bone> bones_;
  uint32_t vertex_count_ = 0;
};

// The skin of a file's mesh for the device mesh made from it:
// `source_vertex` gives the file vertex each device vertex copies (as
// x_vertex_mesh::source_vertex does). D3DXERR_INVALIDDATA when the file
// names more than gfx_max_skin_bones bones or a vertex outside the mesh,
// or a source vertex is outside the file's mesh.
hresult gfx_create_skin_info_from_x(const x_mesh& mesh, const std::vector<uint32_t>& source_vertex,
                                    gfx_skin_info** out);

struct gfx_bone_combination {
  uint32_t attribute_id = 0;  // the material of its faces
  uint32_t face_start = 0, face_count = 0;
  uint32_t vertex_start = 0, vertex_count = 0;
  std::array<uint32_t, gfx_max_face_influences> bone_ids;  // per slot; gfx_no_bone when unused

  gfx_bone_combination() { bone_ids.fill(gfx_no_bone); }
  // Slots in use (they are filled from slot 0 on).
  uint32_t bone_count() const;
};

struct gfx_blended_mesh_info {
  uint32_t vertex_influences = 0;  // most bones on one vertex, 1 .. 4
  uint32_t face_influences = 0;    // most bones on one face: the slots of a combination
  std::vector<gfx_bone_combination> combinations;
};

// The blended mesh of a skinned mesh, in the layout of the source with its
// position replaced by gfx_blend_position_fvf, ordered for the vertex cache
// within each combination. `source` must have as many vertices as the skin.
hresult gfx_convert_to_blended_mesh(const gfx_skin_info* skin, gfx_mesh* source, uint32_t options,
                                    gfx_blended_mesh_info* info, gfx_mesh** out);

// The layout of a blended layout's vertices once blended: plain position,
// every other element kept.
uint32_t gfx_unblended_fvf(uint32_t blended_fvf);

// Software blending of `count` vertices of a blended layout from `first` on:
// positions and normals through the slot matrices as the device blends
// them, other elements copied, written in gfx_unblended_fvf (packed).
// Slot indices at or past `slot_count` read the last slot.
void gfx_blend_vertices(const uint8_t* vertices, uint32_t fvf, uint32_t first, uint32_t count,
                        const mat4* slot_matrices, uint32_t slot_count, uint32_t vertex_influences, uint8_t* out);
