// Face adjacency and the reordering of a mesh: faces sorted by subset,
// faces within a subset ordered for the post-transform vertex cache, and
// vertices renumbered in the order the faces first use them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "platform/gfx/gfx_mesh.h"

namespace {

// ---------------------------------------------------------------- vertex cache order
//
// Greedy ordering by vertex scores: a vertex scores high while it sits near
// the front of a simulated cache and while few of its faces remain (so that
// lonely faces are not left behind); each step emits the face with the best
// sum among the faces of the cached vertices.

constexpr int cache_size = 32;
constexpr float cache_decay_power = 1.5f;
constexpr float last_face_score = 0.75f;
constexpr float valence_boost_scale = 2.0f;
constexpr float valence_boost_power = 0.5f;

float vertex_score(int cache_position, uint32_t remaining) {
  if (remaining == 0) return -1.0f;
  float score = 0;
  if (cache_position >= 0) {
    if (cache_position < 3) {
      // The last face's vertices are about to be reused anyway; favouring
      // them would make strips rather than fill the cache.
      score = last_face_score;
    } else {
      float scale = 1.0f / (cache_size - 3);
      score = std::pow(1.0f - static_cast<float>(cache_position - 3) * scale, cache_decay_power);
    }
  }
  score += valence_boost_scale * std::pow(static_cast<float>(remaining), -valence_boost_power);
  return score;
}

// Reorders the faces [first, first + count) of `indices` (3 per face);
// `order` receives face numbers relative to `first`.
void cache_order(const std::vector<uint32_t>& indices, uint32_t first, uint32_t count, uint32_t vertex_total,
                 std::vector<uint32_t>& order) {
  order.clear();
  if (count == 0) return;
  // Local numbering of the vertices the faces use.
  std::unordered_map<uint32_t, uint32_t> local;
  local.reserve(count * 2);
  std::vector<uint32_t> corners(static_cast<size_t>(count) * 3);
  for (size_t i = 0; i < corners.size(); ++i) {
    uint32_t v = indices[static_cast<size_t>(first) * 3 + i];
    if (v >= vertex_total) v = 0;
    auto [it, added] = local.emplace(v, static_cast<uint32_t>(local.size()));
    corners[i] = it->second;
  }
  size_t n = local.size();
  std::vector<uint32_t> remaining(n, 0), start(n + 1, 0), faces_of(corners.size());
  for (uint32_t c : corners) ++remaining[c];
  for (size_t v = 0; v < n; ++v) start[v + 1] = start[v] + remaining[v];
  std::vector<uint32_t> fill(start.begin(), start.end() - 1);
  for (size_t i = 0; i < corners.size(); ++i) faces_of[fill[corners[i]]++] = static_cast<uint32_t>(i / 3);

  std::vector<int> position(n, -1);
  std::vector<float> score(n);
  for (size_t v = 0; v < n; ++v) score[v] = vertex_score(-1, remaining[v]);
  std::vector<float> face_score(count);
  std::vector<bool> emitted(count, false);
  for (uint32_t f = 0; f < count; ++f)
    face_score[f] = score[corners[f * 3]] + score[corners[f * 3 + 1]] + score[corners[f * 3 + 2]];

  std::vector<uint32_t> cache, next_cache;
  cache.reserve(cache_size + 3);
  order.reserve(count);
  uint32_t scan = 0;  // faces before this one are all emitted
  int64_t best = -1;
  float best_score = -1e30f;
  for (uint32_t f = 0; f < count; ++f)
    if (face_score[f] > best_score) best_score = face_score[f], best = f;

  while (order.size() < count) {
    if (best < 0) {
      // Nothing left near the cache: take the next face not yet drawn.
      while (scan < count && emitted[scan]) ++scan;
      best = scan;
    }
    auto f = static_cast<uint32_t>(best);
    emitted[f] = true;
    order.push_back(f);
    const uint32_t* c = &corners[static_cast<size_t>(f) * 3];
    for (int k = 0; k < 3; ++k) {
      uint32_t v = c[k];
      --remaining[v];
      // Take the face out of the vertex's list of faces still to draw.
      uint32_t* list = &faces_of[start[v]];
      uint32_t len = remaining[v] + 1;
      for (uint32_t i = 0; i < len; ++i) {
        if (list[i] == f) {
          list[i] = list[len - 1];
          break;
        }
      }
    }
    // The face's vertices go to the front of the cache, the others follow.
    next_cache.assign(c, c + 3);
    for (uint32_t v : cache)
      if (v != c[0] && v != c[1] && v != c[2]) next_cache.push_back(v);
    for (size_t i = 0; i < next_cache.size(); ++i) {
      uint32_t v = next_cache[i];
      position[v] = i < static_cast<size_t>(cache_size) ? static_cast<int>(i) : -1;
      score[v] = vertex_score(position[v], remaining[v]);
    }
    if (next_cache.size() > static_cast<size_t>(cache_size)) next_cache.resize(cache_size);
    cache.swap(next_cache);
    // Rescore the faces of the cached vertices and take the best of them.
    best = -1;
    best_score = -1e30f;
    for (uint32_t v : cache) {
      for (uint32_t i = 0; i < remaining[v]; ++i) {
        uint32_t g = faces_of[start[v] + i];
        const uint32_t* gc = &corners[static_cast<size_t>(g) * 3];
        float s = score[gc[0]] + score[gc[1]] + score[gc[2]];
        face_score[g] = s;
        if (s > best_score) best_score = s, best = g;
      }
    }
  }
}

// Points: vertices with the same position (within epsilon, per axis) get
// the number of the first of them.
std::vector<uint32_t> point_representatives(const gfx_mesh& m, float epsilon) {
  std::vector<uint32_t> rep(m.vertex_count_);
  const uint8_t* data = m.vertices_->cpu_data();
  auto position = [&](uint32_t v) {
    vec3 p;
    std::memcpy(&p, data + static_cast<size_t>(v) * m.stride_, sizeof p);
    return p;
  };
  float cell = epsilon > 0 ? epsilon * 2 : 0;
  struct key_hash {
    size_t operator()(const std::array<int64_t, 3>& k) const {
      return static_cast<size_t>(k[0] * 73856093 ^ k[1] * 19349663 ^ k[2] * 83492791);
    }
  };
  std::unordered_map<std::array<int64_t, 3>, uint32_t, key_hash> seen;
  seen.reserve(m.vertex_count_);
  for (uint32_t v = 0; v < m.vertex_count_; ++v) {
    vec3 p = position(v);
    std::array<int64_t, 3> key;
    if (cell > 0) {
      key = {static_cast<int64_t>(std::floor(p.x / cell)), static_cast<int64_t>(std::floor(p.y / cell)),
             static_cast<int64_t>(std::floor(p.z / cell))};
    } else {
      // Bit patterns: +0 and -0 differ, which matters to no real model.
      uint32_t b[3];
      std::memcpy(b, &p, sizeof b);
      key = {b[0], b[1], b[2]};
    }
    auto [it, added] = seen.emplace(key, v);
    rep[v] = it->second;
    if (!added && cell > 0) {
      vec3 q = position(it->second);
      if (std::fabs(p.x - q.x) > epsilon || std::fabs(p.y - q.y) > epsilon || std::fabs(p.z - q.z) > epsilon)
        rep[v] = v;
    }
  }
  return rep;
}

}  // namespace

hresult gfx_mesh::generate_adjacency(float epsilon, std::vector<uint32_t>& adjacency) const {
  if (!vertices_ || !indices_ || !vertices_->cpu_data()) return D3DERR_INVALIDCALL;
  std::vector<uint32_t> rep = point_representatives(*this, std::max(epsilon, 0.0f));
  std::vector<uint32_t> idx = read_indices();
  adjacency.assign(idx.size(), mesh_no_face);
  auto edge_key = [](uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; };
  std::unordered_map<uint64_t, uint32_t> edges;  // directed edge -> its corner slot
  edges.reserve(idx.size());
  auto point = [&](uint32_t v) { return v < rep.size() ? rep[v] : v; };
  for (uint32_t f = 0; f < face_count_; ++f)
    for (int k = 0; k < 3; ++k)
      edges.emplace(edge_key(point(idx[f * 3 + k]), point(idx[f * 3 + (k + 1) % 3])), f * 3 + k);
  for (uint32_t f = 0; f < face_count_; ++f) {
    for (int k = 0; k < 3; ++k) {
      uint32_t a = point(idx[f * 3 + k]), b = point(idx[f * 3 + (k + 1) % 3]);
      if (a == b) continue;
      auto it = edges.find(edge_key(b, a));
      if (it != edges.end() && it->second / 3 != f) adjacency[f * 3 + k] = it->second / 3;
    }
  }
  return S_OK;
}

hresult gfx_mesh::optimize_inplace(uint32_t flags, const std::vector<uint32_t>* adjacency_in,
                                   std::vector<uint32_t>* adjacency_out, std::vector<uint32_t>* face_remap,
                                   std::vector<uint32_t>* vertex_remap) {
  if (!vertices_ || !indices_ || attributes_locked_ || vertices_->locked_ || indices_->locked_)
    return D3DERR_INVALIDCALL;
  if (adjacency_in && !adjacency_in->empty() && adjacency_in->size() != static_cast<size_t>(face_count_) * 3)
    return D3DERR_INVALIDCALL;
  std::vector<uint32_t> idx = read_indices();
  for (uint32_t v : idx)
    if (v >= vertex_count_) return D3DXERR_INVALIDMESH;

  // Faces: by subset (stable), then in cache order within each subset.
  std::vector<uint32_t> faces(face_count_);
  for (uint32_t f = 0; f < face_count_; ++f) faces[f] = f;
  bool sort = flags & MESHOPT_ATTRSORT;
  if (sort)
    std::stable_sort(faces.begin(), faces.end(),
                     [&](uint32_t a, uint32_t b) { return attributes_[a] < attributes_[b]; });
  if (flags & MESHOPT_VERTEXCACHE) {
    std::vector<uint32_t> group_indices, order, reordered;
    uint32_t g = 0;
    while (g < face_count_) {
      uint32_t end = g + 1;
      // Without the subset sort the whole mesh is one group, so that no
      // face moves across a subset boundary it had.
      if (sort)
        while (end < face_count_ && attributes_[faces[end]] == attributes_[faces[g]]) ++end;
      else
        end = face_count_;
      group_indices.clear();
      for (uint32_t i = g; i < end; ++i)
        group_indices.insert(group_indices.end(), &idx[faces[i] * 3], &idx[faces[i] * 3] + 3);
      cache_order(group_indices, 0, end - g, vertex_count_, order);
      reordered.clear();
      for (uint32_t o : order) reordered.push_back(faces[g + o]);
      std::copy(reordered.begin(), reordered.end(), faces.begin() + g);
      g = end;
    }
  }

  // Vertices: in order of first use; with the subset sort a vertex used by
  // two subsets is copied, so the subsets' vertex ranges stay apart.
  bool renumber = flags & (MESHOPT_COMPACT | MESHOPT_VERTEXCACHE | MESHOPT_ATTRSORT);
  std::vector<uint32_t> new_of_old(vertex_count_, mesh_no_face);
  std::vector<uint32_t> old_of_new;
  std::vector<uint32_t> new_idx(idx.size());
  std::vector<gfx_attribute_range> table;
  if (renumber) {
    old_of_new.reserve(vertex_count_);
    uint32_t group_start = 0;
    for (uint32_t i = 0; i < face_count_; ++i) {
      uint32_t f = faces[i];
      if (sort && (i == 0 || attributes_[f] != attributes_[faces[i - 1]])) {
        if (i > 0) std::fill(new_of_old.begin(), new_of_old.end(), mesh_no_face);
        group_start = static_cast<uint32_t>(old_of_new.size());
        table.push_back({attributes_[f], i, 0, group_start, 0});
      }
      for (int k = 0; k < 3; ++k) {
        uint32_t v = idx[f * 3 + k];
        if (new_of_old[v] == mesh_no_face) {
          new_of_old[v] = static_cast<uint32_t>(old_of_new.size());
          old_of_new.push_back(v);
        }
        new_idx[i * 3 + k] = new_of_old[v];
      }
      if (sort) {
        ++table.back().face_count;
        table.back().vertex_count = static_cast<uint32_t>(old_of_new.size()) - group_start;
      }
    }
    if (!(flags & MESHOPT_COMPACT)) {
      // Unused vertices stay, after the used ones.
      std::vector<bool> used(vertex_count_, false);
      for (uint32_t v : old_of_new) used[v] = true;
      for (uint32_t v = 0; v < vertex_count_; ++v)
        if (!used[v]) old_of_new.push_back(v);
    }
  } else {
    old_of_new.resize(vertex_count_);
    for (uint32_t v = 0; v < vertex_count_; ++v) old_of_new[v] = v;
    for (uint32_t i = 0; i < face_count_; ++i)
      for (int k = 0; k < 3; ++k) new_idx[i * 3 + k] = idx[faces[i] * 3 + k];
  }
  if (old_of_new.empty()) return D3DXERR_INVALIDMESH;
  bool wide = options_ & MESH_32BIT;
  if (!wide && old_of_new.size() > 65536) return D3DXERR_INVALIDMESH;

  // New vertex buffer when the count changed; the contents are rewritten
  // either way.
  if (!vertices_->cpu_data()) return D3DERR_INVALIDCALL;
  std::vector<uint8_t> old_data = vertices_->data_;
  if (old_of_new.size() != vertex_count_) {
    gfx_vertex_buffer* grown = nullptr;
    hresult r = device_->create_vertex_buffer(static_cast<uint32_t>(old_of_new.size() * stride_), 0, fvf_,
                                              vertices_->get_pool(), &grown);
    if (r != S_OK) return r;
    vertices_->release();
    vertices_ = grown;
  }
  void* p = nullptr;
  if (vertices_->lock(0, 0, &p, 0) != S_OK) return D3DERR_INVALIDCALL;
  auto* dst = static_cast<uint8_t*>(p);
  for (size_t v = 0; v < old_of_new.size(); ++v)
    std::memcpy(dst + v * stride_, old_data.data() + static_cast<size_t>(old_of_new[v]) * stride_, stride_);
  vertices_->unlock();
  vertex_count_ = static_cast<uint32_t>(old_of_new.size());
  write_indices(new_idx);

  std::vector<uint32_t> new_attributes(face_count_);
  for (uint32_t i = 0; i < face_count_; ++i) new_attributes[i] = attributes_[faces[i]];
  attributes_.swap(new_attributes);
  if (sort)
    table_ = table;
  else
    table_.clear();

  if (adjacency_out && adjacency_in && !adjacency_in->empty()) {
    std::vector<uint32_t> new_face_of_old(face_count_);
    for (uint32_t i = 0; i < face_count_; ++i) new_face_of_old[faces[i]] = i;
    adjacency_out->assign(static_cast<size_t>(face_count_) * 3, mesh_no_face);
    for (uint32_t i = 0; i < face_count_; ++i)
      for (int k = 0; k < 3; ++k) {
        uint32_t n = (*adjacency_in)[faces[i] * 3 + k];
        (*adjacency_out)[i * 3 + k] = n < face_count_ ? new_face_of_old[n] : mesh_no_face;
      }
  }
  if (face_remap) *face_remap = faces;
  if (vertex_remap) *vertex_remap = old_of_new;
  return S_OK;
}
