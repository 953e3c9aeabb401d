#pragma once
// State of the GL side of the device, shared by the gl_*.cpp files and the
// uber-shader generator. Not for use outside platform/gfx.
#include <epoxy/gl.h>

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/gl_backend.h"

// ---------------------------------------------------------------- shader keys

// The fixed-function vertex stage as the state asks for it. Plain bytes, zeroed
// before filling, so that keys compare and hash as memory.
struct ff_vertex_key {
  uint8_t rhw, has_normal, has_diffuse, has_specular, has_psize, tex_count;
  std::array<uint8_t, 8> tex_size;
  uint8_t lighting, specular_enable, local_viewer, normalize, color_vertex;
  uint8_t diffuse_source, ambient_source, specular_source, emissive_source;
  std::array<uint8_t, 8> light_type;  // enabled lights in index order, 0 after the last
  uint8_t fog;          // 0 none, 1 vertex factor, 2 table (pass the distance)
  uint8_t vertex_fog_mode;
  uint8_t range_fog, fog_uses_w;
  std::array<uint8_t, 8> tex_source;     // coordinate set of each stage
  std::array<uint8_t, 8> tex_gen;        // TCI high bits >> 16
  std::array<uint8_t, 8> tex_transform;  // count | 8 when projected
  uint8_t stage_count;                   // stages whose coordinates are written
  uint8_t clip_mask;
  uint8_t point_scale;
  uint8_t flat;
  // Vertex blending: matrices blended per vertex (0 off), and whether the
  // vertex's index bytes pick them from the palette.
  uint8_t blend_matrices;
  uint8_t blend_indexed;
  // The draw reads the per-instance stream; its fog density scales the fog
  // distance (exponential modes only).
  uint8_t instanced;
  uint8_t instance_fog;
};

struct ff_stage_key {
  uint8_t color_op, color_arg0, color_arg1, color_arg2;
  uint8_t alpha_op, alpha_arg0, alpha_arg1, alpha_arg2;
  uint8_t result_temp;
  uint8_t texture_kind;  // 0 none, 1 2D, 2 cube, 3 volume
  uint8_t projected;
  uint8_t coord_count;
};

struct ff_pixel_key {
  uint8_t stage_count;
  std::array<ff_stage_key, 8> stages;
  uint8_t specular_add;
  uint8_t fog_mode;  // 0 none, 1 vertex factor, 2 exp, 3 exp2, 4 linear (table fog per pixel)
  uint8_t alpha_func;  // 0 off
  uint8_t point_sprite;
  uint8_t flat;
};

struct program_key {
  const void* vertex_shader;  // user or effect program, or null for the fixed-function stage
  const void* pixel_shader;
  ff_vertex_key vs;
  ff_pixel_key ps;
  uint8_t alpha_func;  // for user pixel programs
  uint8_t clip_mask;   // for user vertex programs
  uint8_t pad[6];
};

struct program_key_hash {
  size_t operator()(const program_key& k) const;
};
struct program_key_equal {
  bool operator()(const program_key& a, const program_key& b) const;
};

// GLSL sources of a fixed-function program.
std::string uber_vertex_source(const ff_vertex_key& key, bool clip_control);
std::string uber_pixel_source(const ff_pixel_key& key);
// The declarations in front of user and effect programs, and the mains after.
std::string user_vertex_prefix();
std::string user_vertex_suffix(uint8_t clip_mask, bool clip_control, const char* entry);
std::string user_pixel_prefix();
std::string user_pixel_suffix(uint8_t alpha_func, const char* entry);

// ---------------------------------------------------------------- programs

struct gl_program {
  GLuint program = 0;
  // Uniform locations (-1 when the program does not use them).
  GLint wvp = -1, wv = -1, normal_matrix = -1, world = -1, pos_fixup = -1, viewport = -1;
  GLint tex_matrix = -1, clip_planes = -1;
  GLint light_position = -1, light_direction = -1, light_diffuse = -1, light_specular = -1, light_ambient = -1;
  GLint light_attenuation = -1, light_spot = -1;
  GLint material_diffuse = -1, material_ambient = -1, material_specular = -1, material_emissive = -1;
  GLint material_power = -1, global_ambient = -1;
  GLint fog_params = -1, fog_color = -1, texture_factor = -1, alpha_ref = -1, point_params = -1;
  GLint bump_matrix = -1, stage_constant = -1;
  GLint vs_constants = -1, ps_constants = -1;
  GLint palette = -1, view = -1, view_projection = -1, instanced = -1;
  uint32_t palette_size = 0;  // matrices of u_palette, 0 without blending
  // Named parameters of the effect whose pass made this program.
  const gfx_param_block* params = nullptr;
  std::vector<GLint> param_locations;
  uint32_t params_serial = 0;
  // Change counters of the device this program last saw.
  uint32_t transform = 0, light = 0, material = 0, clip = 0, texmat = 0, vs_const = 0, ps_const = 0;
  uint32_t sampler_units = 0;  // bit per texture unit the program samples
  bool ok = false;
};

// ---------------------------------------------------------------- GL state cache

struct gl_state_cache {
  int blend = -1;
  GLenum blend_src = 0, blend_dst = 0, blend_src_alpha = 0, blend_dst_alpha = 0;
  GLenum blend_eq = 0, blend_eq_alpha = 0;
  uint32_t blend_color = 0xFFFFFFFFu;
  int depth_test = -1, depth_write = -1;
  GLenum depth_func = 0;
  int cull = -1;
  GLenum cull_face = 0;
  GLenum polygon_mode = 0;
  int scissor = -1;
  int stencil = -1;
  GLenum stencil_func = 0;
  GLint stencil_ref = -1;
  GLuint stencil_mask = 0, stencil_write_mask = 0;
  GLenum stencil_fail = 0, stencil_zfail = 0, stencil_pass = 0;
  uint32_t color_mask = 0xFFFFFFFFu;
  int multisample = -1;
  float depth_bias = 0, slope_bias = 0;
  int polygon_offset = -1;
  uint32_t clip_enabled = 0xFFFFFFFFu;
  std::array<int, 4> viewport{-1, -1, -1, -1};
  float depth_near = -1, depth_far = -1;
  std::array<int, 4> scissor_box{-1, -1, -1, -1};
  GLuint program = 0;
  GLuint draw_framebuffer = 0xFFFFFFFFu;
  std::array<GLuint, 16> bound_texture{};
  std::array<GLenum, 16> bound_target{};
  GLuint array_buffer = 0xFFFFFFFFu;
  GLuint element_buffer = 0xFFFFFFFFu;
  // Vertex attribute set-up: buffer, base offset, format and stride.
  GLuint attrib_buffer = 0xFFFFFFFFu;
  uintptr_t attrib_offset = 0;
  uint32_t attrib_fvf = 0xFFFFFFFFu, attrib_stride = 0;
  uint32_t attrib_enabled = 0;
};

// Sampler state of one unit as GL was last told it.
struct gl_sampler_cache {
  std::array<uint32_t, sampler_state_count> values{};
  bool valid = false;
  bool had_mips = false;
};

struct gl_framebuffer {
  GLuint color = 0, color_level = 0, color_face = 0, depth = 0;
  bool color_renderbuffer = false;
  bool depth_texture = false;
  GLuint fbo = 0;
};

// Pacing of a software rasteriser's scenes (gl_scenes.cpp).
//
// Mesa's software rasteriser bins draws into a scene and hands the scene to
// its threads when it is flushed (at a change of draw framebuffer, a
// flush, or when the scene is full), binning on into the next. A finished
// scene keeps the render targets it drew into until the driver takes it up
// again for new work, the lowest-numbered free scene first; and a draw
// that samples a texture any kept or queued scene drew into first waits
// for all the work queued so far. The shadow maps and the water's maps,
// drawn before the frame, were such textures at every draw that sampled
// them: the default scene waited four to six times a frame, and binning
// and rasterising hardly overlapped.
//
// So on a software rasteriser, before the first draw whose program samples
// a texture drawn into since the last settle, the layer settles: it
// flushes the open scene, waits for the fence set when the last of those
// textures was left (work the draw needs done anyway), then flushes a few
// one-pixel clears of a spare target, one scene each. Queued behind the
// open scene, each takes up the lowest-numbered finished scene, and with
// it that scene lets go of what it drew into; the draws after sample
// without waiting. Between settles a scene is also flushed every so many
// vertices, so that the threads rasterise it while the next is binned, with
// a few such chunks at most queued; the first chunk after a present is
// smaller, so that the threads start on the frame sooner.
struct gl_scene_pacing {
  bool on = false;                // the renderer is a software one
  std::vector<GLuint> written;    // textures drawn into since the last settle
  GLsync written_done = nullptr;  // set when the last of them was left
  uint32_t scenes = 0;            // scenes closed since the last settle or present
  uint64_t open_vertices = 0;     // vertices binned into the open scene
  std::deque<GLsync> chunks;      // fences of the chunks handed over, oldest first
  GLuint spare_texture = 0, spare_fbo = 0;
  uint64_t settles = 0;
  uint64_t handed_over = 0;  // chunks, only counted up
};

struct gl_stream {
  GLuint buffer = 0;
  uint32_t size = 0;
  uint32_t offset = 0;
};

struct gl_backend {
  void* window = nullptr;     // SDL_Window* the context was made on
  uint32_t window_id = 0;     // its SDL id, to notice that it was destroyed
  void* spare_window = nullptr;  // hidden SDL window that carries the context after that
  void* context = nullptr;    // SDL_GLContext
  void* current_window = nullptr;
  bool clip_control = false;
  bool s3tc = false;
  bool anisotropic = false;
  bool mirror_clamp = false;
  float max_anisotropy = 1;
  GLint max_samples = 0;
  uint32_t texture_memory_mb = 256;
  uint32_t video_memory_mb = 0;  // dedicated video memory, 0 when the driver does not say
  std::string renderer;
  bool software = false;  // the renderer is a software rasteriser
  GLuint vao = 0;
  gl_stream vertex_stream;
  gl_stream index_stream;
  gl_stream instance_stream;
  std::array<GLuint, max_samplers> samplers{};
  std::array<gl_sampler_cache, max_samplers> sampler_cache{};
  gl_state_cache cache;
  std::vector<gl_framebuffer> framebuffers;
  GLuint read_fbo = 0;
  // Back buffer: the picture (texture, or multisampled renderbuffer with a
  // resolve texture), drawn into as any render target.
  GLuint resolve_texture = 0;
  GLuint resolve_fbo = 0;
  // Programs.
  std::unordered_map<program_key, std::unique_ptr<gl_program>, program_key_hash, program_key_equal> programs;
  gl_program* current_program = nullptr;
  uint32_t applied_state_serial = 0;
  gfx_device* applied_device = nullptr;
  program_key current_key{};
  // Derived transforms, recomputed when the device's transform counter moves.
  uint32_t derived_transform_serial = 0;
  mat4 wvp, wv, vp;
  std::array<float, 9> normal_matrix{};
  // The samples-passed query of the pixel count (0 until first used) and
  // whether it runs; the vertices the draws handed to the vertex stage
  // (gfx_work_counts.h).
  GLuint pixel_query = 0;
  bool pixel_query_running = false;
  uint64_t vertices = 0;
  gl_scene_pacing pacing;
};

// Helpers shared by the GL files.

// An ARGB colour word as red, green, blue, alpha in 0..1.
inline vec4 gl_argb_vec(uint32_t c) {
  return vec4{((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f, (c >> 24) / 255.0f};
}

struct gl_format {
  GLenum internal_format = 0, format = 0, type = 0;
  std::array<GLint, 4> swizzle{GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
  bool compressed = false;
  bool decode_dxt = false;  // compressed data decoded on the CPU
  uint32_t bytes = 0;       // per texel, 0 for compressed formats
};
bool gl_format_of(gl_backend* gl, pixel_format format, gl_format* out);
// The internal format a texture of that format is made with. On a software
// rasteriser the 8-bit BGRA pictures take an unsized one, so that the
// driver keeps their texels in the order they are handed over, the order
// of the window's own picture: Mesa's llvmpipe keeps a sized GL_RGBA8 as
// RGBA, and a copy between that and the window (stored BGRA) is then a
// drawn blit, 6 to 8 ms of its threads for a 1280 x 720 present, where
// between pictures stored alike it is a plain copy of about 0.2 ms.
// Renderbuffers keep the sized format.
GLint gl_texture_internal_format(const gl_backend* gl, const gl_format& f);
GLenum gl_texture_target(const gfx_base_texture* t);
// Framebuffer drawing into a surface with a depth buffer (either may be null).
GLuint gl_framebuffer_for(gl_backend* gl, gfx_surface* color, gfx_surface* depth);
void gl_forget_framebuffers(gl_backend* gl, GLuint object);
void gl_bind_draw_framebuffer(gl_backend* gl, GLuint fbo);
// Scene pacing on a software rasteriser (no-ops elsewhere): set up and
// released with the backend; told when a draw framebuffer is left (before
// the next is bound), when a texture goes and when a frame was presented;
// asked before a draw whether the textures on the units its program
// samples need a settle (true when it settled: the draw's states are then
// to be applied again); told the vertices of each draw before it is binned.
void gl_scenes_create(gl_backend* gl);
void gl_scenes_destroy(gl_backend* gl);
void gl_scenes_leave_target(gl_backend* gl);
void gl_scenes_forget(gl_backend* gl, GLuint texture);
void gl_scenes_presented(gl_backend* gl);
bool gl_scenes_settle_for(gl_backend* gl, gfx_device* device, uint32_t sampler_units);
void gl_scenes_count_vertices(gl_backend* gl, uint64_t vertices);
// Every scene the software rasteriser keeps lets go of the draws binned
// into it and the targets and textures it used (a finished scene holds
// them until it is taken up for new work, and a start screen after the
// world takes up only the first few): the work so far waited for, then
// one-pixel clears, one scene each, as many as the driver keeps.
void gl_scenes_let_go(gl_backend* gl);
void gl_bind_texture(gl_backend* gl, uint32_t unit, GLenum target, GLuint texture);
void gl_invalidate_state(gl_backend* gl);
gl_program* gl_program_for(gl_backend* gl, gfx_device* device, const program_key& key);
// Every linked program deleted; draws link what they use again.
void gl_drop_programs(gl_backend* gl);
// The stream buffers back at the sizes the backend made them with.
void gl_shrink_streams(gl_backend* gl);
void gl_upload_uniforms(gl_backend* gl, gfx_device* device, gl_program* p);
// Vertex blending in the fixed-function vertex program (gl_blend.cpp): the
// declarations and the blended position, eye position and normal that take
// the place of the plain transform, and the palette upload.
uint32_t uber_blend_palette_size(const ff_vertex_key& key);
std::string uber_blend_declarations(const ff_vertex_key& key);
std::string uber_blend_transform(const ff_vertex_key& key);
void gl_upload_blend_palette(GLint location, const gfx_state& state, uint32_t count);
void gl_apply_samplers(gl_backend* gl, gfx_device* device);
void gl_make_current(gl_backend* gl, void* window);
