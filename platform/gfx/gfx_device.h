#pragma once
// The graphics device: Direct3D 9's device semantics on OpenGL 3.3 core.
//
// Design decisions of this layer:
// - One device object (`gfx_device`) made by the system object
//   (`gfx_system`, the stand-in for the Direct3D object) on a window handle.
//   Operations return result codes (0 for success) with Direct3D's values;
//   nothing throws.
// - Null device: a device whose window has no system window (headless
//   windows), or created while the test hooks ask for it, or through
//   gfx_create_null_device, has no GL at all. It keeps every state, owns
//   resources in system memory, records draws, clears its targets' system
//   copies, and presents nothing. Tests of drawing code run on it without a
//   display.
// - Coordinates: Direct3D's clip space is used unchanged (GL clip control,
//   upper-left origin, depth 0..1). Every render target, the back buffer
//   included, is a GL texture whose row 0 is the top of the picture, as
//   Direct3D textures are, so passes into textures need no flips and
//   readback is a plain copy; present flips once while copying the back
//   buffer into the window. Cull modes keep Direct3D's meaning (a triangle
//   clockwise on screen is culled by CULL_CW) in every target.
// - Pixel centres follow Direct3D 9: geometry is shifted half a pixel against
//   GL's rules, so screen quads at -0.5 map texels onto pixels exactly and
//   pre-transformed (RHW) vertices land where Direct3D puts them.
// - The fixed-function pipeline is one uber-shader generated per state key
//   (vertex format, lights, fog, texture stages, alpha test, clip planes...);
//   programs are cached by key, uniforms are uploaded only when their group
//   changed since the program last saw it, and GL state is cached so
//   redundant GL calls are skipped.
// - Draws from user memory stream through one orphaned vertex buffer (and
//   one index buffer), written without synchronisation at offsets aligned
//   to the vertex size, so that attribute pointers stay put while the vertex
//   format does not change.
// - One GL context serves every window; present into another window makes
//   the context current on it, copies the back buffer and swaps; the context
//   stays there until the next GL work (all drawing goes to our own
//   framebuffers), so what a window shows can be read back right after.
// - Full-scene multisampling is offered only where the adapter draws it at
//   little cost. On a software rasteriser (Mesa's llvmpipe, softpipe or
//   swrast, told by the GL renderer's name) four samples a pixel cost about
//   four times the shading work of every frame on the processor, so the
//   system object answers there that 4-sample multisampling is not
//   available and creation refuses it: the application then makes its
//   device without it and its report reads "Cant do FullSceneAntiAliasing".
//   KORRIN_SOFTWARE_MSAA=1 in the environment offers it anyway.
// - On a software rasteriser the GL side paces the driver's scenes: a
//   scene goes to the rasteriser's threads every 150 k vertices (binning
//   waits while three such are queued), and the first draw that samples a
//   render target drawn since waits for it once and lets the driver's kept
//   scenes go, so that later draws sampling it do not wait for all the work
//   queued (gl_internal.h, gl_scene_pacing).
// - Full screen (windowed false) is the desktop's mode; present scales the
//   back buffer to the window.
// - A texture stage without a texture reads opaque white as its texture:
//   modulating keeps the lit or vertex colour, and vertex alpha survives
//   where the alpha operation modulates (as the application's default
//   states set it); Direct3D's own default, alpha = texture, is opaque.
// - V8U8 (format code 60) is a signed two-channel texture (GL RG8_SNORM):
//   programs read du in red and dv in green, each -1..1; the application's
//   bump-map loader turns an image's slopes (or its blue and red bytes)
//   into it.
// - Vertex and pixel programs, and effects, are GLSL among the resources;
//   their conventions are in gfx_resources.h (gfx_shader) and gfx_effect.h.
// - Instanced draws of our own (draw_primitive_up_instanced): one vertex
//   stream from user memory drawn once per entry of a per-instance stream
//   (gfx_instance: a world position, the second row of the world matrix,
//   an alpha factor and a fog density). Each instance's world matrix is the
//   device's world matrix with its second row and its translation replaced
//   by the instance's; the vertex alpha is multiplied by the instance's
//   alpha, and a fog density above 0 stands in for RS_FOGDENSITY (the
//   exponential fog modes). The fixed-function pipeline reads the stream
//   itself; vertex programs read it as a_inst0 (position, alpha) and
//   a_inst1 (second row, fog density) and tell an instanced draw by
//   u_instanced.x = 1. Instances are drawn in order, so blended ones stack
//   as they would drawn one by one. Recorded draws keep the instances.
// - The indexed instanced draw (draw_indexed_primitive_up_instanced) is
//   the plain one with its vertices named by 16-bit indices. Under the
//   fixed-function transform, the instances of a triangle list whose
//   vertices all lie beyond one side of the view (with a margin of 16
//   pixels and a thousandth of the depth range) are not sent; they would
//   leave no pixel, and the rasteriser sets up and shades each instance
//   sent as a draw of its own. Recorded draws keep every instance, in the
//   caller's order.
// - Reset refuses (D3DERR_INVALIDCALL) while default-pool resources other
//   than the device's own exist, as Direct3D does; managed resources survive.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/gfx/gfx_recording.h"
#include "platform/gfx/gfx_resources.h"
#include "platform/gfx/gfx_types.h"
#include "platform/result.h"

struct gl_backend;
class gfx_system;

// Every state of the device that draws depend on.
struct gfx_state {
  std::array<uint32_t, render_state_count> render{};
  std::array<std::array<uint32_t, texture_stage_state_count>, max_texture_stages> stage{};
  std::array<std::array<uint32_t, sampler_state_count>, max_samplers> sampler{};
  mat4 world, view, projection;
  // World matrices 1 .. gfx_blend_palette_size - 1 of vertex blending.
  std::array<mat4, gfx_blend_palette_size - 1> blend_worlds;
  std::array<mat4, max_texture_stages> texture_transform;
  gfx_material material;
  std::array<vec4, max_clip_planes> clip_planes{};
  gfx_viewport viewport;
  win_rect scissor;
  uint32_t fvf = 0;
  std::array<gfx_base_texture*, max_samplers> textures{};
  gfx_vertex_buffer* stream = nullptr;
  uint32_t stream_offset = 0, stream_stride = 0;
  gfx_index_buffer* indices = nullptr;
  gfx_vertex_shader* vertex_shader = nullptr;
  gfx_pixel_shader* pixel_shader = nullptr;
  std::array<vec4, 256> vs_constants{};
  std::array<vec4, 32> ps_constants{};
  gfx_surface* render_target = nullptr;
  gfx_surface* depth_stencil = nullptr;
};

// Lights are stored by index up to this bound (Direct3D has no fixed one; the
// world's light table hands out indices up to 1023);
// at most max_active_lights of them can be enabled at a time.
constexpr uint32_t max_stored_lights = 1024;

class gfx_device : public gfx_object {
 public:
  // ------------------------------------------------------------ device
  hresult test_cooperative_level() const;
  uint32_t get_available_texture_mem() const;
  hresult get_direct3d(gfx_system** out) const;
  hresult get_device_caps(gfx_caps* out) const;
  hresult get_display_mode(uint32_t swap_chain, gfx_display_mode* out) const;
  hresult reset(gfx_present_parameters* params);
  // Presents the back buffer into its device window, or into `dest_window`
  // when given. Rectangles are accepted and ignored (the whole picture).
  hresult present(const win_rect* source, const win_rect* dest, hwnd dest_window, const void* dirty_region);
  // Presents into an SDL window directly (tests that make their own windows).
  hresult present_to_native(void* sdl_window);
  hresult get_back_buffer(uint32_t swap_chain, uint32_t index, uint32_t type, gfx_surface** out);
  // What a window shows (the device window when null) into an A8R8G8B8
  // system-memory surface, from the window's top left.
  hresult get_front_buffer_data(hwnd window, gfx_surface* dest);
  hresult get_front_buffer_data_native(void* sdl_window, gfx_surface* dest);
  hresult begin_scene();
  hresult end_scene();
  hresult clear(uint32_t rect_count, const win_rect* rects, uint32_t flags, uint32_t color, float z,
                uint32_t stencil);
  bool is_null() const { return backend_ == nullptr; }

  // ------------------------------------------------------------ targets
  hresult set_render_target(uint32_t index, gfx_surface* surface);
  hresult get_render_target(uint32_t index, gfx_surface** out);
  hresult set_depth_stencil_surface(gfx_surface* surface);
  hresult get_depth_stencil_surface(gfx_surface** out);

  // ------------------------------------------------------------ state
  hresult set_transform(uint32_t state, const mat4* matrix);
  hresult get_transform(uint32_t state, mat4* out) const;
  hresult multiply_transform(uint32_t state, const mat4* matrix);
  hresult set_viewport(const gfx_viewport* viewport);
  hresult get_viewport(gfx_viewport* out) const;
  hresult set_material(const gfx_material* material);
  hresult get_material(gfx_material* out) const;
  hresult set_light(uint32_t index, const gfx_light* light);
  hresult get_light(uint32_t index, gfx_light* out) const;
  hresult light_enable(uint32_t index, bool enable);
  hresult get_light_enable(uint32_t index, bool* out) const;
  // Planes a, b, c, d in world space (clip space while a vertex shader runs).
  hresult set_clip_plane(uint32_t index, const float* plane);
  hresult get_clip_plane(uint32_t index, float* out) const;
  hresult set_render_state(uint32_t state, uint32_t value);
  hresult get_render_state(uint32_t state, uint32_t* out) const;
  hresult set_texture_stage_state(uint32_t stage, uint32_t type, uint32_t value);
  hresult get_texture_stage_state(uint32_t stage, uint32_t type, uint32_t* out) const;
  hresult set_sampler_state(uint32_t sampler, uint32_t type, uint32_t value);
  hresult get_sampler_state(uint32_t sampler, uint32_t type, uint32_t* out) const;
  hresult set_scissor_rect(const win_rect* rect);
  hresult get_scissor_rect(win_rect* out) const;
  hresult set_texture(uint32_t stage, gfx_base_texture* texture);
  hresult get_texture(uint32_t stage, gfx_base_texture** out) const;

  // ------------------------------------------------------------ geometry
  hresult set_fvf(uint32_t fvf);
  hresult get_fvf(uint32_t* out) const;
  hresult set_stream_source(uint32_t stream, gfx_vertex_buffer* buffer, uint32_t offset, uint32_t stride);
  hresult get_stream_source(uint32_t stream, gfx_vertex_buffer** out, uint32_t* offset, uint32_t* stride) const;
  hresult set_indices(gfx_index_buffer* buffer);
  hresult get_indices(gfx_index_buffer** out) const;
  hresult draw_primitive(uint32_t type, uint32_t start_vertex, uint32_t primitive_count);
  hresult draw_indexed_primitive(uint32_t type, int32_t base_vertex, uint32_t min_index, uint32_t num_vertices,
                                 uint32_t start_index, uint32_t primitive_count);
  // The layer's stand-in for Direct3D 9's instancing by stream frequency:
  // the indexed draw made `instance_count` times in one call. The vertex
  // program tells the instances apart by gl_InstanceID and reads what
  // differs between them from its constants (vc[]).
  hresult draw_indexed_primitive_instanced(uint32_t type, int32_t base_vertex, uint32_t min_index,
                                           uint32_t num_vertices, uint32_t start_index, uint32_t primitive_count,
                                           uint32_t instance_count);
  hresult draw_primitive_up(uint32_t type, uint32_t primitive_count, const void* vertices, uint32_t stride);
  // The user-memory draw made once for each of `instance_count` instances
  // (see the design notes above).
  hresult draw_primitive_up_instanced(uint32_t type, uint32_t primitive_count, const void* vertices, uint32_t stride,
                                      const gfx_instance* instances, uint32_t instance_count);
  hresult draw_indexed_primitive_up(uint32_t type, uint32_t min_index, uint32_t num_vertices,
                                    uint32_t primitive_count, const void* indices, pixel_format index_format,
                                    const void* vertices, uint32_t stride);
  // The indexed user-memory draw (16-bit indices below `num_vertices`,
  // at most 65536 vertices) made once for each of `instance_count`
  // instances, as draw_primitive_up_instanced makes the plain one; those
  // wholly outside the view are left out (see the design notes above).
  hresult draw_indexed_primitive_up_instanced(uint32_t type, uint32_t num_vertices, uint32_t primitive_count,
                                              const uint16_t* indices, const void* vertices, uint32_t stride,
                                              const gfx_instance* instances, uint32_t instance_count);

  // ------------------------------------------------------------ shaders
  hresult set_vertex_shader(gfx_vertex_shader* shader);
  hresult get_vertex_shader(gfx_vertex_shader** out) const;
  hresult set_pixel_shader(gfx_pixel_shader* shader);
  hresult get_pixel_shader(gfx_pixel_shader** out) const;
  hresult set_vertex_shader_constant_f(uint32_t start, const float* data, uint32_t vec4_count);
  hresult get_vertex_shader_constant_f(uint32_t start, float* out, uint32_t vec4_count) const;
  hresult set_pixel_shader_constant_f(uint32_t start, const float* data, uint32_t vec4_count);
  hresult get_pixel_shader_constant_f(uint32_t start, float* out, uint32_t vec4_count) const;
  // Programs from the resources compiled into the program (type "SHADER").
  hresult create_vertex_shader_from_resource(int id, gfx_vertex_shader** out);
  hresult create_pixel_shader_from_resource(int id, gfx_pixel_shader** out);
  hresult create_vertex_shader_from_source(const char* source, gfx_vertex_shader** out);
  hresult create_pixel_shader_from_source(const char* source, gfx_pixel_shader** out);

  // ------------------------------------------------------------ resources
  hresult create_texture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, pixel_format format,
                         uint32_t pool, gfx_texture** out);
  hresult create_cube_texture(uint32_t edge, uint32_t levels, uint32_t usage, pixel_format format, uint32_t pool,
                              gfx_cube_texture** out);
  hresult create_volume_texture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage,
                                pixel_format format, uint32_t pool, gfx_volume_texture** out);
  hresult create_vertex_buffer(uint32_t size, uint32_t usage, uint32_t fvf, uint32_t pool, gfx_vertex_buffer** out);
  hresult create_index_buffer(uint32_t size, uint32_t usage, pixel_format format, uint32_t pool,
                              gfx_index_buffer** out);
  hresult create_render_target(uint32_t width, uint32_t height, pixel_format format, uint32_t multisample,
                               uint32_t quality, bool lockable, gfx_surface** out);
  hresult create_depth_stencil_surface(uint32_t width, uint32_t height, pixel_format format, uint32_t multisample,
                                       uint32_t quality, bool discard, gfx_surface** out);
  hresult create_offscreen_plain_surface(uint32_t width, uint32_t height, pixel_format format, uint32_t pool,
                                         gfx_surface** out);
  // Copies a render target's contents into a system-memory surface of the
  // same size and format.
  hresult get_render_target_data(gfx_surface* render_target, gfx_surface* dest);
  // Copies a rectangle between surfaces, scaling with the filter
  // (TEXF_NONE/POINT/LINEAR); the destination is a render target or a
  // render-target texture level.
  hresult stretch_rect(gfx_surface* source, const win_rect* source_rect, gfx_surface* dest,
                       const win_rect* dest_rect, uint32_t filter);
  // Copies system-memory surface contents into a default-pool surface.
  hresult update_surface(gfx_surface* source, const win_rect* source_rect, gfx_surface* dest,
                         const win_point* dest_point);
  hresult update_texture(gfx_base_texture* source, gfx_base_texture* dest);
  hresult color_fill(gfx_surface* surface, const win_rect* rect, uint32_t color);
  hresult evict_managed_resources();

  // ------------------------------------------------------------ recording
  void set_recording(bool on);
  bool recording() const { return recording_; }
  const std::vector<gfx_recorded_draw>& recorded_draws() const { return recorded_; }
  // Draws seen while recording, kept or not (the list stops at max_recorded_draws).
  uint32_t recorded_draw_count() const { return recorded_count_; }
  void clear_recording();

  // ------------------------------------------------------------ layer internals
  const gfx_state& state() const { return state_; }
  gfx_state state_;
  std::array<gfx_light, max_stored_lights> lights_{};
  std::array<bool, max_stored_lights> light_set_{};
  std::array<bool, max_stored_lights> light_enabled_{};
  gfx_system* system_ = nullptr;
  gl_backend* backend_ = nullptr;
  gfx_present_parameters params_;
  gfx_caps caps_;
  uint32_t behaviour_flags_ = 0;
  hwnd focus_window_ = nullptr;
  void* native_window_ = nullptr;  // SDL_Window* of the device window, null for a null device
  gfx_surface* back_buffer_ = nullptr;
  gfx_surface* auto_depth_ = nullptr;
  bool in_scene_ = false;
  bool recording_ = false;
  bool lost_ = false;
  std::vector<gfx_recorded_draw> recorded_;
  uint32_t recorded_count_ = 0;
  uint32_t default_pool_objects_ = 0;  // default-pool resources the caller holds
  // Change counters the GL side compares with what it last applied.
  uint32_t state_serial_ = 1;
  uint32_t transform_serial_ = 1, light_serial_ = 1, material_serial_ = 1, clip_serial_ = 1;
  uint32_t texture_matrix_serial_ = 1, vs_const_serial_ = 1, ps_const_serial_ = 1;
  // Work the GL side did, for benchmarks that tell draws and state changes
  // per pass: only ever counted up (take differences). State changes that
  // reach a draw are the draws that found `state_serial_` moved since the
  // draw before; uniform uploads count groups (transforms, lights,
  // material, clip planes, texture matrices, constants, effect
  // parameters), not single uniforms. A null device counts nothing.
  struct work_counters {
    uint64_t draws = 0;
    uint64_t state_changes = 0;
    uint64_t program_switches = 0;
    uint64_t uniform_uploads = 0;
    uint64_t buffer_upload_bytes = 0;
  };
  work_counters counters_;
  // The instances of an indexed instanced draw left after the view test
  // (kept, so its room stays).
  std::vector<gfx_instance> instances_in_view_;

  gfx_device();
  ~gfx_device() override;
  hresult init_swap_chain();
  void release_swap_chain();
  void set_default_state();
  void unbind_all();
  void record_draw(gfx_draw_kind kind, uint32_t type, uint32_t count, const uint8_t* vertices, uint32_t first,
                   uint32_t vertex_count, uint32_t stride, const void* indices, uint32_t index_size,
                   uint32_t index_count, int32_t base_vertex, uint32_t start_vertex, uint32_t min_index,
                   uint32_t num_vertices, uint32_t start_index);
};

// A device without window and GL: recording, state and system-memory
// resources only. Back buffer of the given size, X8R8G8B8, D24S8 depth.
hresult gfx_create_null_device(uint32_t width, uint32_t height, gfx_device** out);
