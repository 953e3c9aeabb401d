// The vertex/index form of a mesh: a vertex per distinct (vertex, normal)
// pair, as Direct3D's loader splits them. Texture coordinates and colours
// are per vertex in .x files, so only the per-corner normals can split.
#include "platform/xfile/xfile.h"

#include <cstring>

namespace {

uint32_t channel(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<uint32_t>(v * 255.0f + 0.5f);
}

bool same_normal(const vec3& a, const vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

uint32_t x_color_to_argb(color4 c) {
  return (channel(c.a) << 24) | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

void x_make_vertex_mesh(const x_mesh& mesh, x_vertex_mesh& out) {
  out = x_vertex_mesh{};
  size_t count = mesh.positions.size();
  out.has_normals = mesh.has_normals();
  out.has_texcoords = !mesh.texcoords.empty();
  out.has_colors = !mesh.colors.empty();
  out.vertices.resize(count);
  out.source_vertex.resize(count);
  for (size_t v = 0; v < count; ++v) {
    x_vertex& vertex = out.vertices[v];
    vertex.position = mesh.positions[v];
    if (out.has_texcoords) vertex.texcoord = mesh.texcoords[v];
    if (out.has_colors) vertex.color = x_color_to_argb(mesh.colors[v]);
    out.source_vertex[v] = static_cast<uint32_t>(v);
  }

  // Per vertex: whether a corner has given it its normal yet, and the next
  // copy made of it for another normal (a chain through the appended copies).
  std::vector<uint8_t> taken(out.has_normals ? count : 0, 0);
  std::vector<uint32_t> next_copy(out.has_normals ? count : 0, x_none);
  auto vertex_for_corner = [&](uint32_t corner) -> uint32_t {
    uint32_t v = mesh.corner_vertices[corner];
    if (!out.has_normals) return v;
    const vec3& normal = mesh.corner_normal(corner);
    if (!taken[v]) {
      taken[v] = 1;
      out.vertices[v].normal = normal;
      return v;
    }
    uint32_t at = v;
    for (;;) {
      if (same_normal(out.vertices[at].normal, normal)) return at;
      if (next_copy[at] == x_none) break;
      at = next_copy[at];
    }
    uint32_t copy = static_cast<uint32_t>(out.vertices.size());
    x_vertex vertex = out.vertices[v];
    vertex.normal = normal;
    out.vertices.push_back(vertex);
    out.source_vertex.push_back(v);
    next_copy.push_back(x_none);
    next_copy[at] = copy;
    return copy;
  };

  size_t triangles = mesh.triangle_count();
  out.indices.resize(triangles * 3);
  out.attributes.resize(triangles);
  for (size_t t = 0; t < triangles; ++t) {
    for (size_t k = 0; k < 3; ++k) out.indices[3 * t + k] = vertex_for_corner(mesh.triangle_corners[3 * t + k]);
    out.attributes[t] = mesh.face_material(mesh.triangle_faces[t]);
  }
}
