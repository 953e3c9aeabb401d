// The mesh object: creation, buffers and locks, the attribute table, subset
// draws and cloning into another vertex layout.
#include "platform/gfx/gfx_mesh.h"

#include <algorithm>
#include <cstring>

namespace {

// Each option is compared against its whole mask, so a partial match of a mask with several bits
// does not count. Managed wins when both are set, and is also the answer when neither is.
uint32_t buffer_pool(uint32_t options) {
  if ((options & MESH_MANAGED) == MESH_MANAGED) return POOL_MANAGED;
  if ((options & MESH_SYSTEMMEM) == MESH_SYSTEMMEM) return POOL_SYSTEMMEM;
  return POOL_MANAGED;
}

// Byte offsets and sizes of the elements two layouts can share.
struct element {
  // A negative offset means that the layout lacks the element.
  int32_t offset = -1;
  uint32_t size = 0;
};

// Both layouts are written into the same slot order, so clone_mesh_fvf can pair slot e of one with
// slot e of the other.
void layout_elements(const fvf_layout& l, element* out) {
  // 0 position (three floats; xyzrhw and blends are not shared), 1 normal,
  // 2 diffuse, 3 specular, 4.. texture sets.
  out[0] = {0, 12};
  out[1] = {l.normal, 12};
  out[2] = {l.diffuse, 4};
  out[3] = {l.specular, 4};
  for (uint32_t t = 0; t < 8; ++t)
    out[4 + t] = t < l.tex_count ? element{l.tex_offset[t], l.tex_size[t] * 4u} : element{};
}

}  // namespace

// Either buffer may be null when creation failed halfway. The device reference is not released
// here; detach_owner hands it out.
gfx_mesh::~gfx_mesh() {
  if (vertices_) vertices_->release();
  if (indices_) indices_->release();
}

// Clears device_ and passes on the reference taken in gfx_create_mesh_fvf. The result is null for
// a mesh whose creation failed, because device_ is set last.
gfx_object* gfx_mesh::detach_owner() {
  gfx_device* d = device_;
  device_ = nullptr;
  return d;
}

// As with the two buffer getters below, the caller receives a reference of its own and must
// release it.
hresult gfx_mesh::get_device(gfx_device** out) const {
  if (!out || !device_) return D3DERR_INVALIDCALL;
  device_->add_ref();
  *out = device_;
  return S_OK;
}

hresult gfx_mesh::get_vertex_buffer(gfx_vertex_buffer** out) const {
  if (!out || !vertices_) return D3DERR_INVALIDCALL;
  vertices_->add_ref();
  *out = vertices_;
  return S_OK;
}

hresult gfx_mesh::get_index_buffer(gfx_index_buffer** out) const {
  if (!out || !indices_) return D3DERR_INVALIDCALL;
  indices_->add_ref();
  *out = indices_;
  return S_OK;
}

hresult gfx_mesh::lock_vertex_buffer(uint32_t flags, void** out) {
  if (!vertices_) return D3DERR_INVALIDCALL;
  return vertices_->lock(0, 0, out, flags);
}

hresult gfx_mesh::unlock_vertex_buffer() { return vertices_ ? vertices_->unlock() : D3DERR_INVALIDCALL; }

hresult gfx_mesh::lock_index_buffer(uint32_t flags, void** out) {
  if (!indices_) return D3DERR_INVALIDCALL;
  return indices_->lock(0, 0, out, flags);
}

hresult gfx_mesh::unlock_index_buffer() { return indices_ ? indices_->unlock() : D3DERR_INVALIDCALL; }

hresult gfx_mesh::lock_attribute_buffer(uint32_t flags, uint32_t** out) {
  // One lock at a time: a second is refused until unlock_attribute_buffer.
  if (!out || attributes_locked_) return D3DERR_INVALIDCALL;
  attributes_locked_ = true;
  *out = attributes_.data();
  // Writing may move faces between subsets, which would make the table's ranges wrong. With the
  // table empty, draw_subset goes by the attributes themselves.
  if (!(flags & LOCK_READONLY)) table_.clear();
  return S_OK;
}

hresult gfx_mesh::unlock_attribute_buffer() {
  if (!attributes_locked_) return D3DERR_INVALIDCALL;
  attributes_locked_ = false;
  return S_OK;
}

// Pass a null out to learn the count first. The incoming value of count is not read, so out must
// have room for the whole table.
hresult gfx_mesh::get_attribute_table(gfx_attribute_range* out, uint32_t* count) const {
  if (!count) return D3DERR_INVALIDCALL;
  *count = static_cast<uint32_t>(table_.size());
  if (out) std::copy(table_.begin(), table_.end(), out);
  return S_OK;
}

// Widens to 32 bits whatever the buffer holds. The result always has three entries per face, all
// zero when there is no data to read.
std::vector<uint32_t> gfx_mesh::read_indices() const {
  std::vector<uint32_t> out(static_cast<size_t>(face_count_) * 3);
  if (!indices_) return out;
  const uint8_t* data = indices_->cpu_data();
  if (!data) return std::vector<uint32_t>(out.size(), 0);
  if (index_size() == 4) {
    std::memcpy(out.data(), data, out.size() * 4);
  } else {
    for (size_t i = 0; i < out.size(); ++i) {
      uint16_t v;
      std::memcpy(&v, data + i * 2, 2);
      out[i] = v;
    }
  }
  return out;
}

void gfx_mesh::write_indices(const std::vector<uint32_t>& in) {
  void* p = nullptr;
  if (!indices_ || indices_->lock(0, 0, &p, 0) != S_OK) return;
  auto* data = static_cast<uint8_t*>(p);
  size_t n = std::min(in.size(), static_cast<size_t>(face_count_) * 3);
  if (index_size() == 4) {
    std::memcpy(data, in.data(), n * 4);
  } else {
    for (size_t i = 0; i < n; ++i) {
      // The narrowing loses nothing for valid indices: a mesh without MESH_32BIT has at most 65536
      // vertices, so its highest index is 65535.
      auto v = static_cast<uint16_t>(in[i]);
      std::memcpy(data + i * 2, &v, 2);
    }
  }
  indices_->unlock();
}

hresult gfx_mesh::draw_subset(uint32_t attribute_id) {
  if (!device_ || !vertices_ || !indices_) return D3DERR_INVALIDCALL;
  device_->set_fvf(fvf_);
  device_->set_stream_source(0, vertices_, 0, stride_);
  device_->set_indices(indices_);
  if (!table_.empty()) {
    for (const gfx_attribute_range& r : table_) {
      // The first entry with this id is the only one drawn, so a table should hold one range per
      // id. Face 10 starts at index 30, hence the factor of 3.
      if (r.attribute_id != attribute_id) continue;
      if (r.face_count == 0 || r.vertex_count == 0) return S_OK;
      return device_->draw_indexed_primitive(PT_TRIANGLELIST, 0, r.vertex_start, r.vertex_count, r.face_start * 3,
                                             r.face_count);
    }
    // A subset that is not in the table is simply empty, not an error.
    return S_OK;
  }
  // Without a table: each run of the subset's faces in one draw, over
  // every vertex.
  hresult result = S_OK;
  uint32_t f = 0;
  // For attributes 0 1 1 0 1 and id 1 this makes two draws: two faces from index 3, then one face
  // from index 12.
  while (f < face_count_) {
    if (attributes_[f] != attribute_id) {
      ++f;
      continue;
    }
    uint32_t start = f;
    while (f < face_count_ && attributes_[f] == attribute_id) ++f;
    hresult r = device_->draw_indexed_primitive(PT_TRIANGLELIST, 0, 0, vertex_count_, start * 3, f - start);
    // A failed run does not stop the later ones; the last failure is what the caller sees.
    if (r != S_OK) result = r;
  }
  return result;
}

hresult gfx_mesh::clone_mesh_fvf(uint32_t options, uint32_t fvf, gfx_device* device, gfx_mesh** out) const {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!device) return D3DERR_INVALIDCALL;
  fvf_layout from = fvf_decode(fvf_);
  fvf_layout to = fvf_decode(fvf);
  if (!to.valid || to.rhw) return D3DERR_INVALIDCALL;
  // A clone of a mesh with wide indices stays wide, or write_indices would cut them to 16 bits.
  if (options_ & MESH_32BIT) options |= MESH_32BIT;
  gfx_mesh* m = nullptr;
  // The source is checked before the new mesh is created, so this failure leaves nothing to
  // release.
  const uint8_t* src = vertices_->cpu_data();
  if (!src) return D3DERR_INVALIDCALL;
  hresult r = gfx_create_mesh_fvf(face_count_, vertex_count_, options, fvf, device, &m);
  if (r != S_OK) return r;

  element a[12], b[12];
  layout_elements(from, a);
  layout_elements(to, b);
  void* p = nullptr;
  if (m->vertices_->lock(0, 0, &p, 0) == S_OK) {
    auto* dst = static_cast<uint8_t*>(p);
    for (uint32_t v = 0; v < vertex_count_; ++v) {
      const uint8_t* s = src + static_cast<size_t>(v) * stride_;
      uint8_t* d = dst + static_cast<size_t>(v) * m->stride_;
      for (int e = 0; e < 12; ++e) {
        // An element missing on either side is skipped, so a field that only the new layout has is
        // not written here.
        if (a[e].offset < 0 || b[e].offset < 0) continue;
        // Texture sets may differ in size: going from three floats to two copies 8 bytes and drops
        // the third.
        std::memcpy(d + b[e].offset, s + a[e].offset, std::min(a[e].size, b[e].size));
      }
    }
    m->vertices_->unlock();
  }
  // Going through 32-bit values lets a 16-bit mesh be cloned into a 32-bit one.
  m->write_indices(read_indices());
  // Faces and vertices keep their order and number, so the attributes and table ranges still hold
  // for the clone.
  m->attributes_ = attributes_;
  m->table_ = table_;
  *out = m;
  return S_OK;
}

hresult gfx_create_mesh_fvf(uint32_t faces, uint32_t vertices, uint32_t options, uint32_t fvf, gfx_device* device,
                            gfx_mesh** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  if (!device || faces == 0 || vertices == 0) return D3DERR_INVALIDCALL;
  fvf_layout layout = fvf_decode(fvf);
  if (!layout.valid || layout.rhw) return D3DERR_INVALIDCALL;
  bool wide = options & MESH_32BIT;
  if (!wide && vertices > 65536) return D3DERR_INVALIDCALL;
  // The sizes are computed in 64 bits and held below 2 GB, so the casts to uint32_t further down
  // cannot lose anything. 100 million vertices of 32 bytes would be 3.2 billion bytes and are
  // refused.
  uint64_t vertex_bytes = static_cast<uint64_t>(vertices) * layout.stride;
  uint64_t index_bytes = static_cast<uint64_t>(faces) * 3 * (wide ? 4 : 2);
  if (vertex_bytes > 0x7FFFFFFFu || index_bytes > 0x7FFFFFFFu) return E_OUTOFMEMORY;

  auto* m = new gfx_mesh();
  m->options_ = options;
  m->fvf_ = fvf;
  m->stride_ = layout.stride;
  m->face_count_ = faces;
  m->vertex_count_ = vertices;
  // Every face starts in subset 0 with no table, so draw_subset(0) draws the whole mesh at once.
  m->attributes_.assign(faces, 0);
  uint32_t pool = buffer_pool(options);
  hresult r = device->create_vertex_buffer(static_cast<uint32_t>(vertex_bytes), 0, fvf, pool, &m->vertices_);
  if (r == S_OK)
    r = device->create_index_buffer(static_cast<uint32_t>(index_bytes), 0, wide ? FMT_INDEX32 : FMT_INDEX16, pool,
                                    &m->indices_);
  if (r != S_OK) {
    // The destructor releases the vertex buffer if only the index buffer failed.
    m->release();
    return r;
  }
  // The reference is taken only once both buffers exist, so the failure path above has none to
  // give back.
  device->add_ref();
  m->device_ = device;
  *out = m;
  return S_OK;
}
