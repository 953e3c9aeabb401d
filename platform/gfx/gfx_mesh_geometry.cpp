// Vertex normals and tangent frames of a mesh.
#include <cmath>
#include <cstring>

#include "platform/gfx/gfx_mesh.h"
#include "platform/math/math.h"

namespace {

// Vertices are raw bytes at a run-time stride, so values are copied in and out with memcpy rather
// than through a cast pointer, which would break the aliasing rules.
vec3 read3(const uint8_t* p) {
  vec3 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

void write3(uint8_t* p, vec3 v) { std::memcpy(p, &v, sizeof v); }

// Angle between two edges leaving a corner, 0 for a degenerate edge.
float corner_angle(vec3 a, vec3 b) {
  float la = vec3_length(a), lb = vec3_length(b);
  if (la <= 0 || lb <= 0) return 0;
  float c = vec3_dot(a, b) / (la * lb);
  // Rounding can push the cosine of two nearly parallel edges just past 1, where acos returns NaN;
  // one NaN weight would spoil the whole sum at that vertex.
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c)));
}

// Any unit vector perpendicular to n.
vec3 perpendicular(vec3 n) {
  // Expects a unit n. The x axis is dropped once n leans close to it, because the subtraction
  // below would leave almost nothing: for n = (1, 0, 0) the y axis is used and comes through
  // whole.
  vec3 axis = std::fabs(n.x) < 0.9f ? vec3{1, 0, 0} : vec3{0, 1, 0};
  vec3 t = axis - n * vec3_dot(axis, n);
  float l = vec3_length(t);
  return l > 0 ? t * (1.0f / l) : vec3{1, 0, 0};
}

// The part of v perpendicular to n, normalised; zero when nothing is left.
vec3 orthogonal_unit(vec3 v, vec3 n) {
  vec3 t = v - n * vec3_dot(v, n);
  float l = vec3_length(t);
  // The zero result is a signal: gfx_compute_tangent tests for it and picks a substitute
  // direction.
  return l > 1e-12f ? t * (1.0f / l) : vec3{};
}

}  // namespace

std::vector<vec3> angle_weighted_normals(const std::vector<vec3>& positions, const std::vector<uint32_t>& triangles) {
  const size_t count = positions.size();
  std::vector<vec3> sum(count);
  for (size_t f = 0; f + 2 < triangles.size(); f += 3) {
    uint32_t i[3] = {triangles[f], triangles[f + 1], triangles[f + 2]};
    if (i[0] >= count || i[1] >= count || i[2] >= count) continue;
    vec3 p[3] = {positions[i[0]], positions[i[1]], positions[i[2]]};
    vec3 n = vec3_cross(p[1] - p[0], p[2] - p[0]);
    float len = vec3_length(n);
    if (len <= 0) continue;
    // The cross product's length is twice the face's area. Dividing it out leaves the corner angle
    // as the only weight, so a square corner counts the same whole (90 degrees) or split by a
    // diagonal (45 + 45).
    n = n * (1.0f / len);
    for (int k = 0; k < 3; ++k) {
      float w = corner_angle(p[(k + 1) % 3] - p[k], p[(k + 2) % 3] - p[k]);
      sum[i[k]] = sum[i[k]] + n * w;
    }
  }
  for (vec3& n : sum) {
    float len = vec3_length(n);
    // Faces that cancel each other out also end here, giving a zero normal instead of a division
    // by zero.
    n = len > 0 ? n * (1.0f / len) : vec3{};
  }
  return sum;
}

hresult gfx_compute_normals(gfx_mesh* mesh, const std::vector<uint32_t>*) {
  if (!mesh || !mesh->vertices_) return D3DERR_INVALIDCALL;
  fvf_layout l = fvf_decode(mesh->fvf_);
  if (l.normal < 0) return D3DERR_INVALIDCALL;
  const uint8_t* data = mesh->vertices_->cpu_data();
  if (!data) return D3DERR_INVALIDCALL;
  const uint32_t stride = mesh->stride_;
  std::vector<vec3> positions(mesh->vertex_count_);
  for (uint32_t v = 0; v < mesh->vertex_count_; ++v) positions[v] = read3(data + static_cast<size_t>(v) * stride);
  const std::vector<vec3> normals = angle_weighted_normals(positions, mesh->read_indices());
  void* locked = nullptr;
  if (mesh->vertices_->lock(0, 0, &locked, 0) != S_OK) return D3DERR_INVALIDCALL;
  auto* out = static_cast<uint8_t*>(locked);
  for (uint32_t v = 0; v < mesh->vertex_count_; ++v) write3(out + static_cast<size_t>(v) * stride + l.normal, normals[v]);
  mesh->vertices_->unlock();
  return S_OK;
}

hresult gfx_compute_tangent(gfx_mesh* mesh, uint32_t texture_set, uint32_t tangent_set, uint32_t binormal_set, bool,
                            const std::vector<uint32_t>*) {
  if (!mesh || !mesh->vertices_) return D3DERR_INVALIDCALL;
  fvf_layout l = fvf_decode(mesh->fvf_);
  // The normal must already be filled in, since the frame of each vertex is built around the one
  // stored there.
  if (l.normal < 0 || tangent_set >= l.tex_count || binormal_set >= l.tex_count) return D3DERR_INVALIDCALL;
  if (l.tex_size[tangent_set] < 3 || l.tex_size[binormal_set] < 3) return D3DERR_INVALIDCALL;
  bool has_uv = texture_set < l.tex_count && l.tex_size[texture_set] >= 2;
  std::vector<uint32_t> idx = mesh->read_indices();
  const uint32_t count = mesh->vertex_count_;
  const uint32_t stride = mesh->stride_;
  std::vector<vec3> tangent(count), binormal(count);
  const uint8_t* data = mesh->vertices_->cpu_data();
  if (!data) return D3DERR_INVALIDCALL;
  auto position = [&](uint32_t v) { return read3(data + static_cast<size_t>(v) * stride); };
  // Call only when has_uv holds; otherwise texture_set may lie outside the layout's sets.
  auto uv = [&](uint32_t v) {
    vec2 t;
    std::memcpy(&t, data + static_cast<size_t>(v) * stride + l.tex_offset[texture_set], sizeof t);
    return t;
  };
  if (has_uv) {
    for (size_t f = 0; f + 2 < idx.size(); f += 3) {
      uint32_t i[3] = {idx[f], idx[f + 1], idx[f + 2]};
      if (i[0] >= count || i[1] >= count || i[2] >= count) continue;
      vec3 e1 = position(i[1]) - position(i[0]);
      vec3 e2 = position(i[2]) - position(i[0]);
      vec2 t0 = uv(i[0]), t1 = uv(i[1]), t2 = uv(i[2]);
      float du1 = t1.x - t0.x, dv1 = t1.y - t0.y;
      float du2 = t2.x - t0.x, dv2 = t2.y - t0.y;
      // Solves e1 = du1 * t + dv1 * b and e2 = du2 * t + dv2 * b for t and b. With coordinates
      // (0,0), (2,0), (0,1) det is 2, t is e1 / 2 and b is e2. Mirrored mapping makes det
      // negative, and the division by it keeps both directions right.
      float det = du1 * dv2 - du2 * dv1;
      if (std::fabs(det) < 1e-12f) continue;
      float r = 1.0f / det;
      vec3 t = (e1 * dv2 - e2 * dv1) * r;
      vec3 b = (e2 * du1 - e1 * du2) * r;
      for (uint32_t k : i) {
        // Summed without normalising, so a face whose texture is stretched over more space pulls
        // harder.
        tangent[k] = tangent[k] + t;
        binormal[k] = binormal[k] + b;
      }
    }
  }
  void* locked = nullptr;
  if (mesh->vertices_->lock(0, 0, &locked, 0) != S_OK) return D3DERR_INVALIDCALL;
  auto* out = static_cast<uint8_t*>(locked);
  for (uint32_t v = 0; v < count; ++v) {
    uint8_t* vertex = out + static_cast<size_t>(v) * stride;
    vec3 n = read3(vertex + l.normal);
    float nl = vec3_length(n);
    // A zero normal is replaced for this calculation only; the stored one stays as it is.
    n = nl > 0 ? n * (1.0f / nl) : vec3{0, 1, 0};
    vec3 t = orthogonal_unit(tangent[v], n);
    if (vec3_length_sq(t) == 0) t = perpendicular(n);
    // The tangent is settled first and the binormal gives way to it. As t is already perpendicular
    // to n, taking out the n part afterwards does not bring any of t back.
    vec3 b = orthogonal_unit(binormal[v] - t * vec3_dot(binormal[v], t), n);
    if (vec3_length_sq(b) == 0) {
      // Keep the handedness the texture gave, when it gave one.
      b = vec3_cross(n, t);
      if (vec3_dot(b, binormal[v]) < 0) b = -b;
    }
    write3(vertex + l.tex_offset[tangent_set], t);
    write3(vertex + l.tex_offset[binormal_set], b);
  }
  mesh->vertices_->unlock();
  return S_OK;
}
