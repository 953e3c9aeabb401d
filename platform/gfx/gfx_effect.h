#pragma once
// Effects and the render-to-surface helper.
//
// An effect is a text resource (type "EFFECT", looked up by id or by name)
// holding parameters, techniques with passes, and GLSL:
//
//   // comment
//   parameter matrix g_mWorldViewProjection
//   parameter vector MaterialColor
//   parameter float bump_scale
//   parameter bool use_shadow
//   parameter texture g_MeshTexture 2d        (2d, cube or volume)
//   technique MeshUseShadow
//     pass vertex=mesh_vs pixel=mesh_ps
//     state 22 1                               (render state id and value, set at begin_pass)
//   @common                                    (GLSL for both stages)
//   @vertex                                    (GLSL of the vertex stage: void mesh_vs() {...})
//   @pixel                                     (GLSL of the pixel stage: vec4 mesh_ps() {...})
//
// Parameters become GLSL uniforms of the same name, declared by the effect;
// textures take texture units 0, 1, ... in the order declared and are bound
// at begin_pass and commit_changes. Matrices go up as the device holds them,
// so Direct3D's mul(v, M) is `M * v` in the GLSL. The stage programs see the
// shared declarations of user programs (attributes a_position, a_normal,
// a_diffuse, a_specular, a_tex0..7; varyings v_color0, v_color1, v_tex0..7,
// v_fog). Parameter and technique handles are small numbers, 0 for none;
// every setter also takes the name.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/gfx/gfx_device.h"

struct gfx_handle {
  uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
};

constexpr uint32_t max_effect_passes = 4;
constexpr uint32_t max_effect_states = 16;

struct gfx_effect_pass {
  gfx_vertex_shader* vertex = nullptr;
  gfx_pixel_shader* pixel = nullptr;
  uint32_t state_count = 0;
  std::array<std::array<uint32_t, 2>, max_effect_states> states{};
};

struct gfx_effect_technique {
  char name[64] = {};
  uint32_t pass_count = 0;
  std::array<gfx_effect_pass, max_effect_passes> passes{};
};

class gfx_effect : public gfx_object {
 public:
  gfx_handle get_parameter_by_name(gfx_handle parent, const char* name) const;
  gfx_handle get_technique_by_name(const char* name) const;
  gfx_handle get_technique(uint32_t index) const;
  gfx_handle get_current_technique() const { return gfx_handle{technique_ + 1}; }
  hresult set_technique(gfx_handle technique);
  hresult set_technique(const char* name) { return set_technique(get_technique_by_name(name)); }
  hresult validate_technique(gfx_handle technique) const;

  hresult set_matrix(gfx_handle p, const mat4* m);
  hresult set_vector(gfx_handle p, const vec4* v);
  hresult set_float(gfx_handle p, float f);
  hresult set_bool(gfx_handle p, bool b);
  hresult set_int(gfx_handle p, int32_t i);
  hresult set_texture(gfx_handle p, gfx_base_texture* t);
  // Raw floats (a vector of 1..4, a matrix of 16).
  hresult set_value(gfx_handle p, const void* data, uint32_t bytes);
  hresult get_float(gfx_handle p, float* out) const;
  hresult set_matrix(const char* n, const mat4* m) { return set_matrix(by_name(n), m); }
  hresult set_vector(const char* n, const vec4* v) { return set_vector(by_name(n), v); }
  hresult set_float(const char* n, float f) { return set_float(by_name(n), f); }
  hresult set_bool(const char* n, bool b) { return set_bool(by_name(n), b); }
  hresult set_int(const char* n, int32_t i) { return set_int(by_name(n), i); }
  hresult set_texture(const char* n, gfx_base_texture* t) { return set_texture(by_name(n), t); }
  hresult set_value(const char* n, const void* d, uint32_t bytes) { return set_value(by_name(n), d, bytes); }

  // Begin saves the shaders and the states the passes change (flags 0) and
  // end restores them.
  hresult begin(uint32_t* passes, uint32_t flags);
  hresult begin_pass(uint32_t pass);
  hresult commit_changes();
  hresult end_pass();
  hresult end();
  hresult on_lost_device() { return S_OK; }
  hresult on_reset_device() { return S_OK; }

  // Layer internals.
  gfx_device* device_ = nullptr;
  gfx_param_block params_;
  std::vector<gfx_effect_technique> techniques_;
  std::vector<gfx_base_texture*> textures_;  // per parameter, bound references
  uint32_t technique_ = 0;
  bool begun_ = false;
  int32_t pass_ = -1;
  gfx_vertex_shader* saved_vs_ = nullptr;
  gfx_pixel_shader* saved_ps_ = nullptr;
  std::vector<std::array<uint32_t, 2>> saved_states_;
  gfx_effect(gfx_device* device);
  ~gfx_effect() override;
  gfx_handle by_name(const char* name) const { return get_parameter_by_name(gfx_handle{}, name); }
  gfx_param* param(gfx_handle p, uint32_t kind);
  void bind_textures();
};

// Effects among the program's resources (type "EFFECT"), or from text.
hresult gfx_create_effect_from_resource(gfx_device* device, int id, gfx_effect** out);
hresult gfx_create_effect_from_resource_name(gfx_device* device, const char* name, gfx_effect** out);
hresult gfx_create_effect_from_text(gfx_device* device, const char* text, size_t size, gfx_effect** out);

// Drawing into a surface with a depth buffer of its own: begin_scene saves the
// device's render target, depth buffer and viewport, end_scene restores them
// (and rebuilds the mip chain of a texture's top level unless the filter is
// D3DX_FILTER_NONE).
class gfx_render_to_surface : public gfx_object {
 public:
  hresult begin_scene(gfx_surface* surface, const gfx_viewport* viewport);
  hresult end_scene(uint32_t mip_filter);
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  pixel_format format() const { return format_; }
  // The depth buffer is a default-pool object: it goes before a reset and
  // comes back after it.
  hresult on_lost_device();
  hresult on_reset_device();

  gfx_device* device_ = nullptr;
  uint32_t width_ = 0, height_ = 0;
  pixel_format format_ = FMT_UNKNOWN;
  bool depth_enable_ = false;
  pixel_format depth_format_ = FMT_UNKNOWN;
  gfx_surface* depth_ = nullptr;
  gfx_surface* target_ = nullptr;
  gfx_surface* saved_target_ = nullptr;
  gfx_surface* saved_depth_ = nullptr;
  gfx_viewport saved_viewport_;
  bool in_scene_ = false;
  ~gfx_render_to_surface() override;
};

hresult gfx_create_render_to_surface(gfx_device* device, uint32_t width, uint32_t height, pixel_format format,
                                     bool depth_stencil, pixel_format depth_format, gfx_render_to_surface** out);
