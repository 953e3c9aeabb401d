// The indexed instanced draw: checks, recording, the view test of the
// fixed-function transform, then the instances left to GL's instancing.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl_backend.h"
#include "platform/math/math.h"

namespace {

// Beyond the view by this many pixels: the half-pixel shift of the
// Direct3D convention and the rasteriser's rounding stay well inside it.
constexpr float view_margin_pixels = 16.0f;
// A thousandth of the depth range before the near and beyond the far plane.
constexpr float depth_margin = 0.001f;

struct clip_point {
  float x, y, z, w;
};

clip_point add(clip_point a, clip_point b) { return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w}; }
clip_point scaled(clip_point a, float s) { return {a.x * s, a.y * s, a.z * s, a.w * s}; }
clip_point row_of(const mat4& m, int r) { return {m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]}; }
// (x, y, z, w) times m, as Direct3D's row vectors.
clip_point times(clip_point v, const mat4& m) {
  return add(add(scaled(row_of(m, 0), v.x), scaled(row_of(m, 1), v.y)),
             add(scaled(row_of(m, 2), v.z), scaled(row_of(m, 3), v.w)));
}

// The sides of the view a clip-space point lies beyond, one bit each.
uint32_t outside(clip_point c, float kx, float ky) {
  uint32_t bits = 0;
  if (c.x > kx * c.w) bits |= 1;
  if (c.x < -kx * c.w) bits |= 2;
  if (c.y > ky * c.w) bits |= 4;
  if (c.y < -ky * c.w) bits |= 8;
  if (c.z < -depth_margin * c.w) bits |= 16;
  if (c.z > (1.0f + depth_margin) * c.w) bits |= 32;
  return bits;
}

}  // namespace

hresult gfx_device::draw_indexed_primitive_up_instanced(uint32_t type, uint32_t num_vertices, uint32_t count,
                                                        const uint16_t* indices, const void* vertices, uint32_t stride,
                                                        const gfx_instance* instances, uint32_t instance_count) {
  if (type < PT_POINTLIST || type > PT_TRIANGLEFAN || count == 0) return D3DERR_INVALIDCALL;
  if (num_vertices == 0 || num_vertices > 65536u || !indices || !vertices || stride == 0) return D3DERR_INVALIDCALL;
  if (!instances || instance_count == 0) return D3DERR_INVALIDCALL;
  if (state_.fvf == 0 && !state_.vertex_shader) return D3DERR_INVALIDCALL;
  const uint32_t n = primitive_vertex_count(type, count);
  for (uint32_t k = 0; k < n; ++k)
    if (indices[k] >= num_vertices) return D3DERR_INVALIDCALL;
  const uint8_t* bytes = static_cast<const uint8_t*>(vertices);
  if (recording_) {
    record_draw(gfx_draw_kind::indexed_up, type, count, bytes, 0, num_vertices, stride, indices, 2, n, 0, 0, 0,
                num_vertices, 0);
    if (!recorded_.empty() && recorded_count_ == recorded_.size()) {
      recorded_.back().instance_count = instance_count;
      recorded_.back().instances.assign(instances, instances + instance_count);
    }
  }
  set_stream_source(0, nullptr, 0, 0);
  set_indices(nullptr);
  if (!backend_) return S_OK;

  const gfx_instance* sent = instances;
  uint32_t sent_count = instance_count;
  const fvf_layout layout = fvf_decode(state_.fvf);
  const gfx_viewport& port = state_.viewport;
  if (type == PT_TRIANGLELIST && !state_.vertex_shader && !layout.rhw && port.width > 0 && port.height > 0) {
    // Each instance's world matrix is the device's with its second row and
    // its translation replaced: the parts of every corner the instance does
    // not change are worked out once.
    const mat4 view_projection = state_.view * state_.projection;
    const float kx = 1.0f + 2.0f * view_margin_pixels / static_cast<float>(port.width);
    const float ky = 1.0f + 2.0f * view_margin_pixels / static_cast<float>(port.height);
    std::vector<clip_point> fixed(num_vertices);
    std::vector<float> lift(num_vertices);
    const clip_point r0 = row_of(state_.world, 0), r2 = row_of(state_.world, 2);
    for (uint32_t v = 0; v < num_vertices; ++v) {
      float p[3];
      std::memcpy(p, bytes + static_cast<size_t>(v) * stride, sizeof p);
      fixed[v] = times(add(scaled(r0, p[0]), scaled(r2, p[2])), view_projection);
      lift[v] = p[1];
    }
    instances_in_view_.clear();
    for (uint32_t i = 0; i < instance_count; ++i) {
      const gfx_instance& in = instances[i];
      const clip_point up = times({in.up_x, in.up_y, in.up_z, 0}, view_projection);
      const clip_point at = times({in.x, in.y, in.z, 1}, view_projection);
      uint32_t beyond = 63;
      for (uint32_t v = 0; v < num_vertices && beyond; ++v)
        beyond &= outside(add(add(fixed[v], scaled(up, lift[v])), at), kx, ky);
      if (!beyond) instances_in_view_.push_back(in);
    }
    sent = instances_in_view_.data();
    sent_count = static_cast<uint32_t>(instances_in_view_.size());
  }

  if (sent_count == 0) return S_OK;
  // GL's instancing draws the vertices as a list: the indices resolved.
  std::vector<uint8_t> listed(static_cast<size_t>(n) * stride);
  for (uint32_t k = 0; k < n; ++k)
    std::memcpy(listed.data() + static_cast<size_t>(k) * stride, bytes + static_cast<size_t>(indices[k]) * stride,
                stride);
  gl_draw_call call;
  call.primitive_type = type;
  call.vertex_count = n;
  call.stride = stride;
  call.user_vertices = listed.data();
  call.user_vertex_count = n;
  call.instance_count = sent_count;
  call.user_instances = sent;
  return gl_draw(backend_, this, call);
}
