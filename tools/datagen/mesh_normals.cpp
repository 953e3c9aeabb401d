#include "tools/datagen/mesh_normals.h"

#include <cmath>
#include <vector>

#include "platform/math/math.h"

namespace {

float corner_angle(vec3 a, vec3 b) {
  float la = vec3_length(a), lb = vec3_length(b);
  if (la <= 0 || lb <= 0) return 0;
  return std::acos(std::fmax(-1.0f, std::fmin(1.0f, vec3_dot(a, b) / (la * lb))));
}

}  // namespace

void add_smooth_normals(x_mesh& m) {
  std::vector<vec3> sum(m.positions.size(), vec3{});
  // Each polygon as the fan of triangles the loader cuts it into.
  for (size_t f = 0; f < m.face_count(); ++f) {
    const uint32_t first = m.face_start[f], end = m.face_start[f + 1];
    for (uint32_t c = first + 1; c + 1 < end; ++c) {
      const uint32_t v[3] = {m.corner_vertices[first], m.corner_vertices[c], m.corner_vertices[c + 1]};
      const vec3 p[3] = {m.positions[v[0]], m.positions[v[1]], m.positions[v[2]]};
      const vec3 n = vec3_cross(p[1] - p[0], p[2] - p[0]);
      const float length = vec3_length(n);
      if (length <= 0) continue;
      for (int k = 0; k < 3; ++k)
        sum[v[k]] = sum[v[k]] + n * (corner_angle(p[(k + 1) % 3] - p[k], p[(k + 2) % 3] - p[k]) / length);
    }
  }
  m.normals.clear();
  for (const vec3& s : sum) {
    const float length = vec3_length(s);
    // A vertex no face uses still gets a unit normal, which nothing reads.
    m.normals.push_back(length > 0 ? s * (1.0f / length) : vec3{0, 1, 0});
  }
  m.corner_normals = m.corner_vertices;
}

void add_missing_normals(x_scene& s) {
  for (x_mesh& m : s.meshes)
    if (!m.has_normals()) add_smooth_normals(m);
}
