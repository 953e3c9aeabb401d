// Vertex blending in the fixed-function vertex program: each vertex is put
// into the world by up to four world matrices, weighted by the weights it
// carries, before the view and projection.
//
// Blending happens in world space: the blended position and normal are sums
// of the vertex through each matrix times its weight (normals through the
// matrices' upper 3 x 3, which holds for rotations and uniform scales; the
// normalising state takes the scale out again). The last matrix takes
// 1 minus the sum of the other weights, as the device's blend states say.
//
// Non-indexed blending uses world matrices 0 .. n in order; indexed blending
// takes matrix k from the vertex's index byte k, read from a palette of
// gfx_blend_palette_size matrices (an index past the palette reads its last
// matrix).
#include <algorithm>
#include <array>

#include "platform/gfx/gl_internal.h"

namespace {

// Matrices the program declares: the four of plain blending, or the palette.
constexpr uint32_t plain_blend_matrices = 4;

}  // namespace

uint32_t uber_blend_palette_size(const ff_vertex_key& k) {
  if (!k.blend_matrices) return 0;
  return k.blend_indexed ? gfx_blend_palette_size : plain_blend_matrices;
}

std::string uber_blend_declarations(const ff_vertex_key& k) {
  if (!k.blend_matrices) return {};
  std::string s = "layout(location = 13) in vec4 a_blend_weights;\nlayout(location = 14) in vec4 a_blend_indices;\n";
  s += "uniform mat4 u_palette[" + std::to_string(uber_blend_palette_size(k)) + "];\n";
  s += "uniform mat4 u_view;\nuniform mat4 u_vp;\n";
  return s;
}

std::string uber_blend_transform(const ff_vertex_key& k) {
  std::string s = "  vec4 pos = vec4(a_position.xyz, 1.0);\n";
  s += "  vec4 blended_world = vec4(0.0);\n  vec3 blended_normal = vec3(0.0);\n  float rest = 1.0;\n";
  std::string last = std::to_string(uber_blend_palette_size(k) - 1);
  for (uint32_t i = 0; i < k.blend_matrices; ++i) {
    std::string index = std::to_string(i);
    std::string matrix = k.blend_indexed ? "u_palette[min(int(a_blend_indices[" + index + "] + 0.5), " + last + ")]"
                                         : "u_palette[" + index + "]";
    s += "  {\n    mat4 m = " + matrix + ";\n";
    if (i + 1 < k.blend_matrices)
      s += "    float w = a_blend_weights[" + index + "];\n    rest -= w;\n";
    else
      s += "    float w = rest;\n";
    s += "    blended_world += w * (m * pos);\n";
    if (k.has_normal) s += "    blended_normal += w * (mat3(m) * a_normal);\n";
    s += "  }\n";
  }
  s += "  blended_world = vec4(blended_world.xyz, 1.0);\n";
  s += "  gl_Position = u_vp * blended_world;\n";
  s += "  vec3 eye = (u_view * blended_world).xyz;\n";
  s += "  vec3 n = mat3(u_view) * blended_normal;\n";
  return s;
}

void gl_upload_blend_palette(GLint location, const gfx_state& state, uint32_t count) {
  if (location < 0 || count == 0) return;
  count = std::min(count, gfx_blend_palette_size);
  std::array<mat4, gfx_blend_palette_size> palette;
  palette[0] = state.world;
  for (uint32_t i = 1; i < count; ++i) palette[i] = state.blend_worlds[i - 1];
  // Row-major matrices read as column-major: GLSL's m * v is the device's v * m.
  glUniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE, &palette[0].m[0][0]);
}
