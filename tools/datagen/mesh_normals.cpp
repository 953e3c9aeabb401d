#include "tools/datagen/mesh_normals.h"

#include "platform/gfx/gfx_mesh.h"

void add_smooth_normals(x_mesh& m) {
  // The polygons as the fans of triangles the loader cuts them into.
  x_mesh_triangulate(m);
  m.normals = angle_weighted_normals(m.positions, m.triangles);
  // A vertex no face uses still gets a unit normal, which nothing reads.
  for (vec3& n : m.normals)
    if (n.x == 0 && n.y == 0 && n.z == 0) n = vec3{0, 1, 0};
  m.corner_normals = m.corner_vertices;
}

void add_missing_normals(x_scene& s) {
  for (x_mesh& m : s.meshes)
    if (!m.has_normals()) add_smooth_normals(m);
}
