/*
 * Makes box meshes in memory and either writes one out as a text .x file or gathers several, each
 * under its own named frame, into a scene that a new hierarchy loads directly.
 */
#include "support_part_models.h"

#include <gtest/gtest.h>

#include "platform/math/math.h"
#include "platform/xfile/x_writer.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"

namespace {

x_mesh box_mesh(const char* name, vec3 lo, vec3 hi, uint32_t colour) {
  x_mesh m;
  m.name = name;
  // The bits of i choose the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is (hi.x,
  // lo.y, hi.z), and the face table relies on this order.
  for (int i = 0; i < 8; ++i)
    m.positions.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
  // Outward faces, clockwise seen from outside (the left-handed front).
  const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces) x_mesh_add_face(m, {f[0], f[1], f[2], f[3]});
  x_material mat;
  // Splits A8R8G8B8 into red, green, blue, alpha from 0 to 1; 0xFFC0C0C0 gives about 0.753 grey
  // with alpha 1.
  mat.diffuse = {static_cast<float>((colour >> 16) & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                 static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>(colour >> 24) / 255.0f};
  mat.specular = {0, 0, 0, 1};
  mat.emissive = {0, 0, 0, 1};
  m.materials.push_back(mat);
  return m;
}

}  // namespace

bool write_box_model(const std::string& path, vec3 lo, vec3 hi, uint32_t colour) {
  x_scene s;
  x_add_mesh(s, box_mesh("part", lo, hi, colour), x_none);
  return x_write_scene_file(path.c_str(), s, x_write_format::text);
}

hierarchy* named_parts_model(frame* parent, std::initializer_list<named_part> parts) {
  x_scene s;
  for (const named_part& p : parts) {
    const uint32_t f = x_add_frame(s, p.name, x_none, mat4_translation(p.position.x, p.position.y, p.position.z));
    x_add_mesh(s, box_mesh(p.name, {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f}, 0xFFC0C0C0u), f);
  }
  auto* h = new hierarchy;
  h->owned = true;
  EXPECT_TRUE(h->load_scene(s));
  // Without a parent the model stays loose and only the returned pointer reaches it.
  if (parent) parent->add_child(h);
  return h;
}
