// Animated frame hierarchies: drawing by pass and transparency round, and
// picking by two upright rectangles crossing in the box.
#include <cmath>

#include "app/globals.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"
#include "scene_graph/caustics_pass.h"
#include "scene_graph/mesh.h"
#include "scene_graph/pass_setup.h"
#include "scene_graph/sframe.h"

namespace {

// The render pass without shadows (the reflection pass among others), in
// which models also draw the caustics of the sea floor.
constexpr int32_t no_shadow_pass = 2;

// Yellow, as every frame's box.
constexpr uint32_t box_colour = 0xFFFFFF00u;

}  // namespace

caustics_pass& model_caustics() {
  static caustics_pass caustics{mat4_identity()};
  return caustics;
}

void SHierarchy::render() {
  bool was_visible = visible;
  frame::render();
  // The node matrices are kept only while visible: bring them up to date
  // as the object comes back into view.
  if (!was_visible && visible) update_world();
  gfx_device* d = g_app.device;
  if (!d) return;
  if (current_model && visible && camera_distance > min_draw_distance) {
    d->set_render_state(RS_NORMALIZENORMALS, 1);
    if (unlit) d->set_render_state(RS_LIGHTING, 0);
    for (shierarchy_model* m = models; m; m = m->next) draw_node(m->root);
    d->set_render_state(RS_NORMALIZENORMALS, 0);
    if (unlit) d->set_render_state(RS_LIGHTING, 1);
  }
  if (show_box && !g_app.no_culling) {
    // The loader measures the box along the world axes about the frame's
    // position, so it is drawn moved there and not turned.
    const mat4 at = mat4_translation(world.m[3][0], world.m[3][1], world.m[3][2]);
    d->set_transform(TS_WORLD, &at);
    d->set_render_state(RS_LIGHTING, 0);
    g_world.draw_box_3d(box_min, box_max, world_y() + g_world.origin_offset.y, box_colour);
    d->set_render_state(RS_LIGHTING, 1);
  }
}

void SHierarchy::draw_node(const shierarchy_node* node) {
  gfx_device* d = g_app.device;
  for (; node; node = node->sibling) {
    if (node->meshes) {
      d->set_transform(TS_WORLD, &node->combined);
      for (const shierarchy_mesh* m = node->meshes; m; m = m->next) draw_mesh(m);
    }
    draw_node(node->first_child);
  }
}

void SHierarchy::draw_mesh(const shierarchy_mesh* m) {
  gfx_device* d = g_app.device;
  if (!m->mesh) return;
  for (uint32_t i = 0; i < m->material_count; ++i) {
    const gfx_material& material = m->materials[i];
    gfx_texture* texture = m->textures[i];
    float alpha = material.diffuse.a;
    if (!in_transparency_round(alpha)) continue;
    if (g_app.shadow_mode == no_shadow_pass) {
      d->set_material(&material);
      d->set_texture(0, texture);
      m->mesh->draw_subset(i);
      const caustics_pass& caustics = model_caustics();
      if (!caustics.picture) continue;
      // Again as the caustics: the wave picture projected from the camera
      // space position, added onto what is there.
      d->set_texture_stage_state(0, TSS_TEXCOORDINDEX, TSS_TCI_CAMERASPACEPOSITION);
      d->set_texture_stage_state(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_COUNT3 | TTFF_PROJECTED);
      d->set_transform(TS_TEXTURE0, &caustics.texture_matrix);
      d->set_render_state(RS_SRCBLEND, BLEND_SRCCOLOR);
      d->set_render_state(RS_DESTBLEND, BLEND_ONE);
      d->set_render_state(RS_FOGCOLOR, 0);
      d->set_material(&caustics.material);
      d->set_texture(0, caustics.picture);
      m->mesh->draw_subset(i);
      const mat4 identity = mat4_identity();
      d->set_texture_stage_state(0, TSS_TEXTURETRANSFORMFLAGS, TTFF_DISABLE);
      d->set_texture_stage_state(0, TSS_TEXCOORDINDEX, 0);
      d->set_transform(TS_TEXTURE0, &identity);
      d->set_render_state(RS_SRCBLEND, BLEND_SRCALPHA);
      d->set_render_state(RS_DESTBLEND, BLEND_INVSRCALPHA);
      d->set_render_state(RS_FOGCOLOR, g_app.fog_colour);
    } else if (!texture && alpha <= glass_alpha_limit && g_app.above_water) {
      draw_glass_subset(d, m->mesh, i, material, alpha);
    } else {
      d->set_material(&material);
      d->set_texture(0, texture);
      m->mesh->draw_subset(i);
    }
  }
}

bool SHierarchy::intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) {
  if (active && pickable) {
    vec3 at = world_position();
    if (vec3_length(vec3_cross(at - origin, direction)) > radius) return false;
    const float x0 = box_min.x, y0 = box_min.y, z0 = box_min.z;
    const float x1 = box_max.x, y1 = box_max.y, z1 = box_max.z;
    const float xm = 0.5f * (x0 + x1), zm = 0.5f * (z0 + z1);
    // Two upright rectangles crossing at the box centre, each in both
    // windings, so the one-sided test hits from every side.
    const vec3 corners[8][3] = {
        {{x0, y0, zm}, {x0, y1, zm}, {x1, y0, zm}}, {{x1, y0, zm}, {x0, y1, zm}, {x1, y1, zm}},
        {{xm, y0, z0}, {xm, y1, z0}, {xm, y0, z1}}, {{xm, y0, z1}, {xm, y1, z0}, {xm, y1, z1}},
        {{x0, y0, zm}, {x1, y0, zm}, {x0, y1, zm}}, {{x0, y1, zm}, {x1, y0, zm}, {x1, y1, zm}},
        {{xm, y0, z0}, {xm, y0, z1}, {xm, y1, z0}}, {{xm, y1, z0}, {xm, y0, z1}, {xm, y1, z1}},
    };
    for (const auto& tri : corners) {
      float t = 0;
      if (!intersect_ray_triangle(origin, direction, tri[0] + at, tri[1] + at, tri[2] + at, &t) || !(t < 0))
        continue;
      vec3 a = local_to_world_direction(tri[0]), b = local_to_world_direction(tri[1]),
           c = local_to_world_direction(tri[2]);
      vec3 normal = vec3_normalize(vec3_cross(b - a, c - a));
      if (g_world.pick_nearest) {
        if (-t < g_world.nearest_distance) {
          g_world.nearest_distance = -t;
          g_world.hit_normal = normal;
          *out = this;
        }
        continue;
      }
      g_world.hit_normal = normal;
      *out = this;
      *distance = t;
      return true;
    }
  }
  return frame::intersect_ray(direction, origin, out, distance);
}
