// Skin information, the blended mesh with its bone combinations, and the
// software blend of its vertices.
#include "platform/gfx/gfx_skin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/log.h"

// ---------------------------------------------------------------- skin information

const char* gfx_skin_info::get_bone_name(uint32_t bone) const {
  // The text belongs to the entry in bones_, so the pointer is good only while that entry lives
  // unchanged; the matrix pointer of the next method is bound the same way.
  return bone < bones_.size() ? bones_[bone].name.c_str() : nullptr;
}

const mat4* gfx_skin_info::get_bone_offset_matrix(uint32_t bone) const {
  return bone < bones_.size() ? &bones_[bone].offset : nullptr;
}

namespace {

struct influence {
  uint32_t bone;
  float weight;
};

// Heavier first; equal weights by bone, so the result does not depend on
// the order of the file's lists.
bool heavier(const influence& a, const influence& b) {
  return a.weight != b.weight ? a.weight > b.weight : a.bone < b.bone;
}

}  // namespace

// Turns the per-bone vertex lists round into one list per vertex, at most
// gfx_max_vertex_influences bones long, heaviest first, with weights scaled to sum to 1.
// write_blend counts on that sum, since it drops the last weight.
std::vector<gfx_vertex_influences> gfx_skin_info::vertex_influences() const {
  std::vector<std::vector<influence>> all(vertex_count_);
  for (uint32_t b = 0; b < bones_.size(); ++b) {
    const gfx_skin_bone& bone = bones_[b];
    // The two lists may differ in length; entries without a partner are ignored.
    size_t n = std::min(bone.vertices.size(), bone.weights.size());
    for (size_t i = 0; i < n; ++i) {
      uint32_t v = bone.vertices[i];
      float w = bone.weights[i];
      // !(w > 0) also refuses not-a-number weights.
      if (v >= vertex_count_ || !(w > 0) || !std::isfinite(w)) continue;
      all[v].push_back({b, w});
    }
  }
  std::vector<gfx_vertex_influences> out(vertex_count_);
  for (uint32_t v = 0; v < vertex_count_; ++v) {
    std::vector<influence>& list = all[v];
    gfx_vertex_influences& o = out[v];
    if (list.empty()) {
      // A vertex that no bone weighs follows bone 0 with full weight, so later steps find a usable
      // bone on it. Without bones there is nothing to point at and the entry stays as constructed.
      if (!bones_.empty()) {
        o.count = 1;
        o.bones[0] = 0;
        o.weights[0] = 1;
      }
      continue;
    }
    std::sort(list.begin(), list.end(), heavier);
    // One bone listed twice for a vertex: its weights add up.
    std::vector<influence> merged;
    for (const influence& i : list) {
      auto same = std::find_if(merged.begin(), merged.end(), [&](const influence& m) { return m.bone == i.bone; });
      if (same != merged.end())
        same->weight += i.weight;
      else
        merged.push_back(i);
    }
    // Merging can upset the order, so it is sorted again before the cut. Bone 2 at 0.4 and bone 1
    // listed twice at 0.3 merge as 0.4, 0.6; bone 1 must now come first.
    std::sort(merged.begin(), merged.end(), heavier);
    o.count = static_cast<uint32_t>(std::min<size_t>(merged.size(), gfx_max_vertex_influences));
    // Rescales what is left after the cut: weights 1.5 and 0.5 become 0.75 and 0.25. The sum is
    // above zero because the list is not empty and each weight in it is positive.
    float sum = 0;
    for (uint32_t k = 0; k < o.count; ++k) sum += merged[k].weight;
    for (uint32_t k = 0; k < o.count; ++k) {
      o.bones[k] = merged[k].bone;
      o.weights[k] = merged[k].weight / sum;
    }
  }
  return out;
}

// `source_vertex[v]` names the file vertex that device vertex v was made from, and the skin is
// built for the device vertices. On success the caller owns the reference in `*out`; once `out`
// itself is accepted, every failure leaves it null.
hresult gfx_create_skin_info_from_x(const x_mesh& mesh, const std::vector<uint32_t>& source_vertex,
                                    gfx_skin_info** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (mesh.skin_weights.size() > gfx_max_skin_bones) {
    platform_log("skin of mesh \"%s\": %zu bones, at most %u are read", mesh.name.c_str(), mesh.skin_weights.size(),
                 gfx_max_skin_bones);
    return D3DXERR_INVALIDDATA;
  }
  size_t file_vertices = mesh.positions.size();
  // The device vertices made from each file vertex.
  std::vector<std::vector<uint32_t>> copies(file_vertices);
  for (size_t v = 0; v < source_vertex.size(); ++v) {
    if (source_vertex[v] >= file_vertices) {
      platform_log("skin of mesh \"%s\": vertex %zu copies vertex %u of %zu", mesh.name.c_str(), v, source_vertex[v],
                   file_vertices);
      return D3DXERR_INVALIDDATA;
    }
    // Inverts the map: source_vertex {0, 1, 1} gives copies[0] = {0} and copies[1] = {1, 2}.
    copies[source_vertex[v]].push_back(static_cast<uint32_t>(v));
  }
  auto* skin = new gfx_skin_info();
  skin->vertex_count_ = static_cast<uint32_t>(source_vertex.size());
  skin->bones_.reserve(mesh.skin_weights.size());
  for (const x_skin_weights& w : mesh.skin_weights) {
    gfx_skin_bone& bone = skin->bones_.emplace_back();
    bone.name = w.bone_name;
    bone.offset = w.offset;
    size_t n = std::min(w.vertices.size(), w.weights.size());
    for (size_t i = 0; i < n; ++i) {
      if (w.vertices[i] >= file_vertices) {
        platform_log("skin of mesh \"%s\": bone \"%s\" weighs vertex %u of %zu", mesh.name.c_str(),
                     w.bone_name.c_str(), w.vertices[i], file_vertices);
        // Gives up the half-filled skin; `*out` has not been set yet and stays null.
        skin->release();
        return D3DXERR_INVALIDDATA;
      }
      // Each device copy of a file vertex gets the same weight. A file vertex with no copies
      // simply drops out.
      for (uint32_t copy : copies[w.vertices[i]]) {
        bone.vertices.push_back(copy);
        bone.weights.push_back(w.weights[i]);
      }
    }
  }
  *out = skin;
  return S_OK;
}

// Counts up to the first gfx_no_bone or the end of the array, so the ids must be packed from the
// front.
uint32_t gfx_bone_combination::bone_count() const {
  uint32_t n = 0;
  while (n < bone_ids.size() && bone_ids[n] != gfx_no_bone) ++n;
  return n;
}

// ---------------------------------------------------------------- blended mesh

uint32_t gfx_unblended_fvf(uint32_t fvf) {
  // Strips the position type and both last-beta flags, leaving the other format bits alone. The
  // result describes the vertices that gfx_blend_vertices writes: a plain position, then the rest.
  return (fvf & ~(FVF_POSITION_MASK | FVF_LASTBETA_UBYTE4 | FVF_LASTBETA_D3DCOLOR)) | FVF_XYZ;
}

namespace {

using bone_set = std::array<uint32_t, gfx_max_face_influences>;

// A set of distinct bones in the first `count` entries. The order matters: a bone's position is
// the slot number that goes into the vertices, so entries may be appended but not rearranged.
struct face_bones {
  uint32_t count = 0;
  bone_set bones{};
};

// Adds the bones of `add` missing from `set`; false (set unchanged) when the
// union would exceed `limit`.
bool merge_bones(face_bones& set, const face_bones& add, uint32_t limit) {
  // Works on a copy so that a union that fails halfway leaves `set` as it was. {1, 2} plus {2, 5}
  // gives {1, 2, 5} with limit 3 and fails with limit 2. The limit must not exceed
  // gfx_max_face_influences, the size of the array.
  face_bones merged = set;
  for (uint32_t i = 0; i < add.count; ++i) {
    uint32_t b = add.bones[i];
    if (std::find(merged.bones.begin(), merged.bones.begin() + merged.count, b) != merged.bones.begin() + merged.count)
      continue;
    if (merged.count >= limit) return false;
    merged.bones[merged.count++] = b;
  }
  set = merged;
  return true;
}

// Faces drawn with one bone palette: `attribute` is the source material, `faces` holds face
// numbers of the source mesh. The group's index becomes the attribute of its faces in the blended
// mesh.
struct group {
  uint32_t attribute = 0;
  face_bones bones;
  std::vector<uint32_t> faces;
};

// A bone missing from the set also gives 0, so the result does not tell it from the bone in the
// first slot.
uint32_t slot_of(const face_bones& set, uint32_t bone) {
  for (uint32_t s = 0; s < set.count; ++s)
    if (set.bones[s] == bone) return s;
  return 0;
}

// The weights and index bytes of one vertex: its first count - 1 bones in
// positions 0 .., its last bone in position vertex_influences - 1 (which the
// device gives 1 minus the other weights), unused positions weight 0.
void write_blend(uint8_t* vertex, const fvf_layout& layout, const gfx_vertex_influences& in, const face_bones& slots,
                 uint32_t vertex_influences) {
  float weights[gfx_max_vertex_influences - 1] = {0, 0, 0};
  uint8_t indices[4] = {0, 0, 0, 0};
  if (in.count > 0) {
    // Needs in.count <= vertex_influences. With 4 influences and a vertex of weights 0.75 and 0.25
    // in slots 0 and 2, the weights are {0.75, 0, 0} and the indices {0, 2, 2, 2}; the last
    // position then gets 1 - 0.75 = 0.25 on slot 2.
    uint32_t last = vertex_influences - 1;
    for (uint32_t k = 0; k + 1 < in.count; ++k) {
      weights[k] = in.weights[k];
      indices[k] = static_cast<uint8_t>(slot_of(slots, in.bones[k]));
    }
    uint8_t last_slot = static_cast<uint8_t>(slot_of(slots, in.bones[in.count - 1]));
    for (uint32_t k = in.count - 1; k <= last; ++k) indices[k] = last_slot;
  }
  std::memcpy(vertex + 12, weights, sizeof weights);
  std::memcpy(vertex + layout.blend_indices, indices, sizeof indices);
}

}  // namespace

// Splits the faces into groups with small bone palettes, copies the vertices per group with slot
// numbers in place of bone numbers, then builds and sorts a new mesh. `info` is filled last, so a
// failure after the argument check on the pointers leaves it reset.
hresult gfx_convert_to_blended_mesh(const gfx_skin_info* skin, gfx_mesh* source, uint32_t options,
                                    gfx_blended_mesh_info* info, gfx_mesh** out) {
  if (!out || !info || !skin || !source) return D3DERR_INVALIDCALL;
  *out = nullptr;
  *info = gfx_blended_mesh_info{};
  uint32_t vertex_count = source->get_num_vertices();
  uint32_t face_count = source->get_num_faces();
  if (skin->get_num_bones() == 0 || skin->get_num_vertices() != vertex_count || face_count == 0)
    return D3DERR_INVALIDCALL;
  fvf_layout from = fvf_decode(source->get_fvf());
  if (!from.valid || from.rhw) return D3DERR_INVALIDCALL;

  std::vector<gfx_vertex_influences> influences = skin->vertex_influences();
  std::vector<uint32_t> indices = source->read_indices();
  // Checked once here, because the indices address `influences` and the source vertices directly
  // below.
  for (uint32_t v : indices)
    if (v >= vertex_count) return D3DXERR_INVALIDMESH;

  // The bones of each face, and the most of them on one face and one vertex.
  std::vector<face_bones> faces(face_count);
  uint32_t face_influences = 1, vertex_influences = 1;
  for (uint32_t f = 0; f < face_count; ++f) {
    for (int k = 0; k < 3; ++k) {
      const gfx_vertex_influences& vi = influences[indices[f * 3 + k]];
      vertex_influences = std::max(vertex_influences, vi.count);
      face_bones one;
      one.count = vi.count;
      std::copy(vi.bones.begin(), vi.bones.begin() + vi.count, one.bones.begin());
      merge_bones(faces[f], one, gfx_max_face_influences);
    }
    face_influences = std::max(face_influences, faces[f].count);
  }

  // Faces into groups of one material and at most face_influences bones,
  // each face into the first group of its material it fits.
  std::vector<uint32_t> order(face_count);
  for (uint32_t f = 0; f < face_count; ++f) order[f] = f;
  // Brings the faces of a material together, as the grouping below requires; stable, so that faces
  // of one material keep their source order.
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return source->attributes_[a] < source->attributes_[b]; });
  std::vector<group> groups;
  size_t first_of_material = 0;
  for (uint32_t f : order) {
    uint32_t attribute = source->attributes_[f];
    // Groups of earlier materials lie before this index, so the search below sees those of the
    // current material alone.
    if (groups.empty() || groups.back().attribute != attribute) first_of_material = groups.size();
    bool placed = false;
    for (size_t g = first_of_material; g < groups.size() && !placed; ++g) {
      // With a limit of 4, faces with bones {1, 2}, {3, 4} and {1, 5} give a group {1, 2, 3, 4}
      // and a second one {1, 5}; a later face {2, 3} still goes into the first.
      if (merge_bones(groups[g].bones, faces[f], face_influences)) {
        groups[g].faces.push_back(f);
        placed = true;
      }
    }
    if (!placed) {
      group& g = groups.emplace_back();
      g.attribute = attribute;
      // Cannot fail: face_influences is the largest bone count of any face, and the new set is
      // empty.
      merge_bones(g.bones, faces[f], face_influences);
      g.faces.push_back(f);
    }
  }

  // Vertices per group: a copy of each source vertex the group uses.
  uint32_t fvf = (source->get_fvf() & ~FVF_POSITION_MASK) | gfx_blend_position_fvf;
  fvf_layout to = fvf_decode(fvf);
  // Position, three weights and the index word.
  const uint32_t position_bytes = 12 + 4 * to.blend_weights;
  uint32_t rest_bytes = from.stride - 12;  // everything after the source's position
  std::vector<uint8_t> vertices;
  std::vector<uint32_t> new_indices;
  std::vector<uint32_t> attributes;
  new_indices.reserve(indices.size());
  std::vector<uint32_t> copy_of(vertex_count, gfx_no_bone);
  const uint8_t* src = source->vertices_->cpu_data();
  if (!src) return D3DERR_INVALIDCALL;
  uint32_t copies = 0;
  for (uint32_t g = 0; g < groups.size(); ++g) {
    // Forgets the copies of the previous group. A vertex shared by two groups needs one in each,
    // since the same bone may sit in slot 0 of one palette and slot 2 of the other. gfx_no_bone
    // here means not copied yet.
    std::fill(copy_of.begin(), copy_of.end(), gfx_no_bone);
    for (uint32_t f : groups[g].faces) {
      for (int k = 0; k < 3; ++k) {
        uint32_t v = indices[f * 3 + k];
        if (copy_of[v] == gfx_no_bone) {
          copy_of[v] = copies++;
          size_t at = vertices.size();
          vertices.resize(at + to.stride);
          const uint8_t* s = src + static_cast<size_t>(v) * from.stride;
          std::memcpy(&vertices[at], s, 12);
          // Leaves out any blend weights the source already has. With one such weight and a
          // normal, from.stride is 28 and rest_bytes 16, so the 12 bytes at offset 16 move to
          // offset 28.
          std::memcpy(&vertices[at + position_bytes], s + 12 + 4 * from.blend_weights,
                      rest_bytes - 4 * from.blend_weights);
          write_blend(&vertices[at], to, influences[v], groups[g].bones, vertex_influences);
        }
        new_indices.push_back(copy_of[v]);
      }
      // The group number, not the material, which is kept in the combination's attribute_id.
      attributes.push_back(g);
    }
  }
  // 65536 copies are numbered 0 to 65535 and still fit 16-bit indices; one more does not.
  if (copies > 65536) options |= MESH_32BIT;
  gfx_device* device = nullptr;
  if (source->get_device(&device) != S_OK) return D3DERR_INVALIDCALL;
  gfx_mesh* m = nullptr;
  hresult r = gfx_create_mesh_fvf(face_count, copies, options, fvf, device, &m);
  // Drops the reference that get_device added, before the result is looked at, so that both
  // outcomes let it go.
  device->release();
  if (r != S_OK) return r;
  void* p = nullptr;
  if (m->lock_vertex_buffer(0, &p) != S_OK) {
    m->release();
    return D3DERR_INVALIDCALL;
  }
  std::memcpy(p, vertices.data(), vertices.size());
  m->unlock_vertex_buffer();
  m->write_indices(new_indices);
  m->attributes_ = std::move(attributes);
  // Indices and attributes must be in place before this. The ranges in table_ are read after it,
  // as sorting and compacting move faces and vertices.
  r = m->optimize_inplace(MESHOPT_ATTRSORT | MESHOPT_VERTEXCACHE | MESHOPT_COMPACT, nullptr, nullptr, nullptr,
                          nullptr);
  if (r != S_OK) {
    m->release();
    return r;
  }

  info->vertex_influences = vertex_influences;
  info->face_influences = face_influences;
  info->combinations.resize(groups.size());
  for (uint32_t g = 0; g < groups.size(); ++g) {
    gfx_bone_combination& c = info->combinations[g];
    c.attribute_id = groups[g].attribute;
    std::copy(groups[g].bones.bones.begin(), groups[g].bones.bones.begin() + groups[g].bones.count,
              c.bone_ids.begin());
  }
  // The attribute ids in the table are group numbers, so each range finds its combination by id,
  // whatever the order of the table.
  for (const gfx_attribute_range& range : m->table_) {
    if (range.attribute_id >= groups.size()) continue;
    gfx_bone_combination& c = info->combinations[range.attribute_id];
    c.face_start = range.face_start;
    c.face_count = range.face_count;
    c.vertex_start = range.vertex_start;
    c.vertex_count = range.vertex_count;
  }
  *out = m;
  return S_OK;
}

// ---------------------------------------------------------------- software blend

void gfx_blend_vertices(const uint8_t* vertices, uint32_t fvf, uint32_t first, uint32_t count,
                        const mat4* slot_matrices, uint32_t slot_count, uint32_t vertex_influences, uint8_t* out) {
  fvf_layout in = fvf_decode(fvf);
  if (!in.valid || in.blend_indices < 0 || slot_count == 0 || !slot_matrices) return;
  // The last weight is implied, so a format with three stored weights allows four influences.
  // Clamping keeps the loop below within the weights and indices read from the vertex.
  vertex_influences = std::clamp(vertex_influences, 1u, std::min(in.weight_count + 1, gfx_max_vertex_influences));
  uint32_t betas = 4 * in.blend_weights;
  uint32_t rest = in.stride - 12 - betas;
  uint32_t out_stride = 12 + rest;
  // The output has no betas, so later fields move up. With 16 bytes of betas, a normal and one 2D
  // texture set, the stride goes from 48 to 32 and the normal from offset 28 to 12.
  int32_t normal = in.normal >= 0 ? in.normal - static_cast<int32_t>(betas) : -1;
  for (uint32_t v = 0; v < count; ++v) {
    // `first` applies to the source alone; the output starts at the beginning of `out`.
    const uint8_t* s = vertices + static_cast<size_t>(first + v) * in.stride;
    uint8_t* d = out + static_cast<size_t>(v) * out_stride;
    float p[3], n[3] = {0, 0, 0}, w[4] = {0, 0, 0, 0};
    uint8_t index[4];
    std::memcpy(p, s, 12);
    std::memcpy(w, s + 12, 4 * std::min(in.weight_count, 4u));
    std::memcpy(index, s + in.blend_indices, 4);
    // Copies everything behind the betas as it is, including the unblended normal, which is
    // overwritten at the end of the loop.
    std::memcpy(d + 12, s + 12 + betas, rest);
    if (normal >= 0) std::memcpy(n, s + in.normal, 12);
    float bp[3] = {0, 0, 0}, bn[3] = {0, 0, 0};
    float left = 1;
    for (uint32_t k = 0; k < vertex_influences; ++k) {
      // The last influence takes what the others leave: stored weights 0.5 and 0.3 with three
      // influences give it 0.2.
      float weight = k + 1 < vertex_influences ? w[k] : left;
      left -= weight;
      // An index past the palette uses its last matrix instead of reading beyond the array.
      const mat4& m = slot_matrices[std::min<uint32_t>(index[k], slot_count - 1)];
      for (int c = 0; c < 3; ++c) {
        // Row vectors: m.m[3] is the translation, which the normal below leaves out. The blended
        // normal is not brought back to unit length.
        bp[c] += weight * (p[0] * m.m[0][c] + p[1] * m.m[1][c] + p[2] * m.m[2][c] + m.m[3][c]);
        bn[c] += weight * (n[0] * m.m[0][c] + n[1] * m.m[1][c] + n[2] * m.m[2][c]);
      }
    }
    std::memcpy(d, bp, 12);
    if (normal >= 0) std::memcpy(d + normal, bn, 12);
  }
}
