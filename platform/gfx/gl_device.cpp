// GL side of the device: the context, capabilities, framebuffers of render
// targets, the swap chain, clear, present, readback and copies.
#include <SDL2/SDL.h>

#include <cstring>
#include <vector>

#include "platform/gfx/gfx_live_counts.h"
#include "platform/gfx/gfx_system.h"
#include "platform/gfx/gl_internal.h"
#include "platform/log.h"

namespace {

// The picture row 0 is the top everywhere on this side; only the window's
// own framebuffer has row 0 at the bottom, and present flips into it.
constexpr uint32_t stream_bytes = 8u << 20;
// The instance stream starts at this size too, so the three streams together begin at 8 + 2 + 2 =
// 12 MiB.
constexpr uint32_t index_stream_bytes = 2u << 20;

// Leaves the new buffer bound to `target`. For the index target that binding belongs to the vertex
// array, so a vertex array must be bound before the call. The bytes added to the live count come
// off again in shrink_stream and gl_backend_destroy.
void create_stream(gl_stream& s, GLenum target, uint32_t size) {
  glGenBuffers(1, &s.buffer);
  glBindBuffer(target, s.buffer);
  glBufferData(target, size, nullptr, GL_STREAM_DRAW);
  s.size = size;
  s.offset = 0;
  gfx_live().stream_bytes += size;
}

// A stream grown by a large draw back at `size`, with a fresh store: the
// old one goes once the draws that read it are done.
void shrink_stream(gl_stream& s, uint32_t size) {
  // A stream still at its starting size keeps its store and its offset.
  if (s.size <= size) return;
  // The copy binding point leaves the vertex array's bindings alone.
  glBindBuffer(GL_COPY_WRITE_BUFFER, s.buffer);
  glBufferData(GL_COPY_WRITE_BUFFER, size, nullptr, GL_STREAM_DRAW);
  // Must run while `s.size` still holds the old size: a stream grown to 32 MiB and cut back to 8
  // takes 24 MiB off the count.
  gfx_live().stream_bytes -= static_cast<int64_t>(s.size) - size;
  s.size = size;
  s.offset = 0;
}

// Object names the framebuffer cache keys on: the colour image and the depth.
void color_attachment_of(gfx_surface* s, GLuint* name, GLuint* level, GLuint* face, bool* renderbuffer) {
  // A surface with a container is one level of a texture; without one it owns its GL object. Cube
  // faces are stored plus one, so that 0 can mean "not a cube face": face 2 is kept as 3.
  if (s->container_) {
    *name = s->container_->gl_name_;
    *level = s->level_;
    *face = s->container_->type_ == RTYPE_CUBETEXTURE ? s->face_ + 1 : 0;
    *renderbuffer = false;
  } else {
    *name = s->gl_name_;
    *level = 0;
    *face = 0;
    *renderbuffer = s->gl_is_renderbuffer_;
  }
}

// Decides in gl_framebuffer_for whether the depth buffer is attached for stencil as well.
bool has_stencil(pixel_format f) { return f == FMT_D24S8; }

// Changes whichever framebuffer is bound at `target`, so the caller binds its own first. The
// stored face counts from one: 3 becomes GL_TEXTURE_CUBE_MAP_POSITIVE_X + 2, the third face.
void attach_color(GLenum target, gfx_surface* s) {
  GLuint name, level, face;
  bool rb;
  color_attachment_of(s, &name, &level, &face, &rb);
  if (rb)
    glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, name);
  else if (face)
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face - 1, name,
                           static_cast<GLint>(level));
  else
    glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, static_cast<GLint>(level));
}

}  // namespace

// Cheap to call before GL work, since a window that is already current returns early. Whether the
// window still exists is asked by its id, because the pointer of a destroyed window must not be
// handed to SDL.
void gl_make_current(gl_backend* gl, void* window) {
  // The program may destroy the device's window before it releases the
  // device and its resources (close, then shut down): the context then moves
  // to a hidden window of its own so that the releases still reach GL.
  if (window == gl->window && !SDL_GetWindowFromID(gl->window_id)) {
    SDL_Window* spare = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    gl->window = gl->spare_window = spare;
    // If no spare window can be made the id becomes 0, which no window has, so the next call for
    // `gl->window` tries again.
    gl->window_id = spare ? SDL_GetWindowID(spare) : 0;
    // SDL may give the new window the address of the destroyed one. Without this reset the
    // comparison below could then match and skip the switch.
    gl->current_window = nullptr;
    window = spare;
  }
  if (gl->current_window == window) return;
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window), static_cast<SDL_GLContext>(gl->context));
  gl->current_window = window;
}

// The window must have been created with SDL_WINDOW_OPENGL. `caps` must not be null, while
// `result` may be. Both failure returns come before the backend is allocated, so there is nothing
// to free; on success the caller ends it with gl_backend_destroy.
gl_backend* gl_backend_create(void* sdl_window, const gfx_present_parameters& params, gfx_caps* caps,
                              hresult* result) {
  SDL_Window* window = static_cast<SDL_Window*>(sdl_window);
  if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) {
    if (result) *result = D3DERR_NOTAVAILABLE;
    return nullptr;
  }
  // SDL reads these attributes when a context is created, so they have to be set before
  // SDL_GL_CreateContext.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GLContext context = SDL_GL_CreateContext(window);
  if (!context) {
    platform_log("gfx: no OpenGL 3.3 context: %s", SDL_GetError());
    if (result) *result = D3DERR_NOTAVAILABLE;
    return nullptr;
  }
  auto* gl = new gl_backend();
  gl->window = sdl_window;
  gl->window_id = SDL_GetWindowID(window);
  gl->context = context;
  gl->current_window = sdl_window;
  SDL_GL_MakeCurrent(window, context);
  // Acts on the current context, hence after the switch above. Intervals other than the immediate
  // one wait for one vertical blank.
  SDL_GL_SetSwapInterval(params.presentation_interval == PRESENT_INTERVAL_IMMEDIATE ? 0 : 1);

  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  // glGetString can return null, which a std::string must not be built from.
  gl->renderer = renderer ? renderer : "";
  gl->software = gfx_is_software_renderer(gl->renderer);
  // The version comes as major times ten plus minor, so 4.5 is 45. Features that became core later
  // are accepted either by version or by extension name.
  int version = epoxy_gl_version();
  gl->clip_control = version >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control");
  gl->s3tc = epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc");
  gl->anisotropic = version >= 46 || epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                    epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");
  gl->mirror_clamp = version >= 44 || epoxy_has_gl_extension("GL_ARB_texture_mirror_clamp_to_edge");
  // Asking for this limit without the extension would raise a GL error, which a later glGetError
  // would report as its own.
  if (gl->anisotropic) glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &gl->max_anisotropy);
  glGetIntegerv(GL_MAX_SAMPLES, &gl->max_samples);
  if (epoxy_has_gl_extension("GL_NVX_gpu_memory_info")) {
    GLint kb = 0;
    glGetIntegerv(0x9048, &kb);  // total available memory, kilobytes
    if (kb > 0) gl->texture_memory_mb = static_cast<uint32_t>(kb / 1024);
    // Cleared so that a second query that writes nothing cannot pass the first figure off as video
    // memory.
    kb = 0;
    glGetIntegerv(0x9047, &kb);  // dedicated video memory, kilobytes
    if (kb > 0) gl->video_memory_mb = static_cast<uint32_t>(kb / 1024);
  }
  // GL's default puts the clip origin at the lower left with depth from -1 to 1. This switches to
  // the top-left origin and the 0 to 1 depth range that Direct3D uses.
  if (gl->clip_control) glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);

  GLint max_size = 0, max_3d = 0, max_clip = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
  glGetIntegerv(GL_MAX_3D_TEXTURE_SIZE, &max_3d);
  glGetIntegerv(GL_MAX_CLIP_DISTANCES, &max_clip);
  // The values stand if the query writes nothing; only the upper end goes into the capabilities.
  GLfloat point_range[2] = {1, 64};
  glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, point_range);
  caps->max_texture_width = caps->max_texture_height = static_cast<uint32_t>(max_size);
  caps->max_volume_extent = static_cast<uint32_t>(max_3d);
  caps->max_user_clip_planes = max_clip < static_cast<GLint>(max_clip_planes) ? static_cast<uint32_t>(max_clip)
                                                                               : max_clip_planes;
  caps->max_point_size = point_range[1];
  // The blend palette is a uniform array of the fixed-function program;
  // without room for it beside the program's other uniforms (about 130
  // vectors) indexed blending is not offered.
  GLint vertex_uniforms = 0;
  glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &vertex_uniforms);
  // Four components make a vector and a matrix takes four vectors. A driver with 4096 components
  // has 1024 vectors, which leaves room for (1024 - 160) / 4 = 216 matrices; the 160 covers the
  // other uniforms with some to spare.
  bool palette_fits = vertex_uniforms / 4 >= static_cast<GLint>(160 + 4 * gfx_blend_palette_size);
  caps->max_vertex_blend_matrices = 4;
  // The highest usable index, not a count; 0 tells the caller that indexed blending is not
  // offered.
  caps->max_vertex_blend_matrix_index = palette_fits ? gfx_blend_palette_size - 1 : 0;

  // A core profile context cannot draw without a vertex array, and the index stream's binding
  // below is recorded in it, so it comes before the streams.
  glGenVertexArrays(1, &gl->vao);
  glBindVertexArray(gl->vao);
  create_stream(gl->vertex_stream, GL_ARRAY_BUFFER, stream_bytes);
  create_stream(gl->index_stream, GL_ELEMENT_ARRAY_BUFFER, index_stream_bytes);
  create_stream(gl->instance_stream, GL_ARRAY_BUFFER, index_stream_bytes);
  glGenSamplers(static_cast<GLsizei>(gl->samplers.size()), gl->samplers.data());
  // Sampler i stays on texture unit i. A bound sampler object overrides the filter and wrap
  // settings of the texture on that unit.
  for (uint32_t i = 0; i < gl->samplers.size(); ++i) glBindSampler(i, gl->samplers[i]);
  // read_framebuffer gives `read_fbo` a new attachment at each use, while `resolve_fbo` gets the
  // resolve texture from gl_create_swap_chain.
  glGenFramebuffers(1, &gl->read_fbo);
  glGenFramebuffers(1, &gl->resolve_fbo);
  gl_scenes_create(gl);
  // GL's default of 4 would pad rows: three pixels of a 16-bit format take 6 bytes, but GL would
  // step 8 to the next row.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Direct3D's flat shading takes the first vertex's colour.
  glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
  // Makes GL take the point size from the vertex program instead of from glPointSize.
  glEnable(GL_PROGRAM_POINT_SIZE);
  // Point sprite coordinates start at the top of the sprite, as Direct3D's.
  glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, gl->clip_control ? GL_LOWER_LEFT : GL_UPPER_LEFT);
  // Direct3D's default attribute values where a vertex format leaves one out.
  glVertexAttrib4f(2, 1, 1, 1, 1);
  glVertexAttrib4f(3, 0, 0, 0, 0);
  // The calls above went past the state cache, so it starts out empty and the first draw sets what
  // it needs.
  gl_invalidate_state(gl);
  if (result) *result = S_OK;
  return gl;
}

// Accepts null. GL objects are deleted while the context is still current, then the context is
// detached and deleted, and the spare window goes after it. The caller's own window is left alone;
// just the spare one belongs to the backend.
void gl_backend_destroy(gl_backend* gl) {
  if (!gl) return;
  gl_make_current(gl, gl->window);
  gl_drop_programs(gl);
  for (auto& f : gl->framebuffers) glDeleteFramebuffers(1, &f.fbo);
  gl_scenes_destroy(gl);
  glDeleteFramebuffers(1, &gl->read_fbo);
  if (gl->pixel_query) glDeleteQueries(1, &gl->pixel_query);
  glDeleteFramebuffers(1, &gl->resolve_fbo);
  if (gl->resolve_texture) glDeleteTextures(1, &gl->resolve_texture);
  glDeleteSamplers(static_cast<GLsizei>(gl->samplers.size()), gl->samplers.data());
  glDeleteBuffers(1, &gl->vertex_stream.buffer);
  glDeleteBuffers(1, &gl->index_stream.buffer);
  glDeleteBuffers(1, &gl->instance_stream.buffer);
  for (const gl_stream* s : {&gl->vertex_stream, &gl->index_stream, &gl->instance_stream})
    gfx_live().stream_bytes -= s->size;
  glDeleteVertexArrays(1, &gl->vao);
  SDL_GL_MakeCurrent(static_cast<SDL_Window*>(gl->window), nullptr);
  SDL_GL_DeleteContext(static_cast<SDL_GLContext>(gl->context));
  if (gl->spare_window) SDL_DestroyWindow(static_cast<SDL_Window*>(gl->spare_window));
  delete gl;
}

// Puts the streams back to the sizes gl_backend_create gave them. Those that shrink start again at
// offset 0 in their new store.
void gl_shrink_streams(gl_backend* gl) {
  gl_make_current(gl, gl->window);
  shrink_stream(gl->vertex_stream, stream_bytes);
  shrink_stream(gl->index_stream, index_stream_bytes);
  shrink_stream(gl->instance_stream, index_stream_bytes);
}

uint32_t gl_texture_memory_mb(gl_backend* gl) { return gl->texture_memory_mb; }
uint32_t gl_video_memory_mb(gl_backend* gl) { return gl->video_memory_mb; }
bool gl_has_s3tc(gl_backend* gl) { return gl->s3tc; }
// The pointer leads into the backend's own string and is good until gl_backend_destroy.
const char* gl_renderer_name(gl_backend* gl) { return gl->renderer.c_str(); }

const char* gl_current_renderer_name() { return reinterpret_cast<const char*>(glGetString(GL_RENDERER)); }

// Makes no GL calls: it only forgets what is believed to be set, so that later code sets it again.
// Use it after GL work that bypasses the cache or deletes bound objects. The sampler objects stay;
// their remembered settings are marked stale.
void gl_invalidate_state(gl_backend* gl) {
  gl->cache = gl_state_cache{};
  gl->applied_state_serial = 0;
  gl->applied_device = nullptr;
  gl->current_program = nullptr;
  for (auto& s : gl->sampler_cache) s.valid = false;
}

// ---------------------------------------------------------------- framebuffers

void gl_bind_draw_framebuffer(gl_backend* gl, GLuint fbo) {
  // Works only while the cache tells the truth, so code that binds a draw framebuffer directly
  // must store its name, or 0xFFFFFFFF to force the next bind.
  if (gl->cache.draw_framebuffer == fbo) return;
  // Comes before the bind, while the old target is still the one bound.
  gl_scenes_leave_target(gl);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  gl->cache.draw_framebuffer = fbo;
}

// Finds a framebuffer by its attachments or makes one. A new one is left bound for drawing, but
// one found in the list is not, so callers pass the result to gl_bind_draw_framebuffer. Entries
// stay until gl_forget_framebuffers drops them.
GLuint gl_framebuffer_for(gl_backend* gl, gfx_surface* color, gfx_surface* depth) {
  gl_framebuffer key;
  if (color) color_attachment_of(color, &key.color, &key.color_level, &key.color_face, &key.color_renderbuffer);
  if (depth) key.depth = depth->container_ ? depth->container_->gl_name_ : depth->gl_name_;
  // Textures and renderbuffers are named separately, so texture 5 and renderbuffer 5 can both
  // exist. This flag, like the one for colour, keeps their entries apart.
  key.depth_texture = depth && depth->container_;
  for (const gl_framebuffer& f : gl->framebuffers)
    if (f.color == key.color && f.color_level == key.color_level && f.color_face == key.color_face &&
        f.depth == key.depth && f.color_renderbuffer == key.color_renderbuffer &&
        f.depth_texture == key.depth_texture)
      return f.fbo;
  glGenFramebuffers(1, &key.fbo);
  // The bind below does not go through gl_bind_draw_framebuffer, so the scene pacing has to be
  // told here.
  gl_scenes_leave_target(gl);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, key.fbo);
  gl->cache.draw_framebuffer = key.fbo;
  if (color) attach_color(GL_DRAW_FRAMEBUFFER, color);
  if (depth) {
    // The combined point attaches the depth and stencil parts of the one buffer together.
    GLenum point = has_stencil(depth->format()) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    if (depth->container_)
      glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, point, GL_TEXTURE_2D, key.depth, 0);
    else
      glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, point, GL_RENDERBUFFER, key.depth);
  }
  GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
  // An incomplete framebuffer is still stored and returned, so a given set of attachments is
  // logged once while its entry lasts, not at each draw.
  if (status != GL_FRAMEBUFFER_COMPLETE) platform_log("gfx: render target incomplete (0x%x)", status);
  gl->framebuffers.push_back(key);
  return key.fbo;
}

// To be called when a GL object goes away: GL may hand its name out again, and a lookup would then
// find a framebuffer built on the old object. The name is compared without its kind, so a
// renderbuffer may also drop the entry of a texture with the same number, which merely gets
// rebuilt at its next use.
void gl_forget_framebuffers(gl_backend* gl, GLuint object) {
  gl_scenes_forget(gl, object);
  for (size_t i = 0; i < gl->framebuffers.size();) {
    gl_framebuffer& f = gl->framebuffers[i];
    if (f.color == object || f.depth == object) {
      // Deleting the bound framebuffer makes GL fall back to framebuffer 0, so the cached name is
      // replaced by one that matches no framebuffer.
      if (gl->cache.draw_framebuffer == f.fbo) gl->cache.draw_framebuffer = 0xFFFFFFFFu;
      glDeleteFramebuffers(1, &f.fbo);
      // The last entry fills the gap and `i` stays, so the moved entry is tested next: dropping a
      // from [a, b, c] leaves [c, b], and c is looked at in the same slot.
      f = gl->framebuffers.back();
      gl->framebuffers.pop_back();
    } else {
      ++i;
    }
  }
}

// ---------------------------------------------------------------- swap chain

hresult gl_create_swap_chain(gl_backend* gl, gfx_device* device) {
  gl_make_current(gl, gl->window);
  hresult r = gl_create_surface(gl, device->back_buffer_);
  if (failed(r)) return r;
  if (device->auto_depth_) {
    r = gl_create_surface(gl, device->auto_depth_);
    if (failed(r)) return r;
  }
  if (device->back_buffer_->gl_is_renderbuffer_) {
    // Multisampled: present and readback go through a resolved copy.
    glGenTextures(1, &gl->resolve_texture);
    glBindTexture(GL_TEXTURE_2D, gl->resolve_texture);
    gl_format resolved;
    gl_format_of(gl, FMT_A8R8G8B8, &resolved);
    glTexImage2D(GL_TEXTURE_2D, 0, gl_texture_internal_format(gl, resolved),
                 static_cast<GLsizei>(device->back_buffer_->width_), static_cast<GLsizei>(device->back_buffer_->height_),
                 0, resolved.format, resolved.type, nullptr);
    // The texture has just level 0; without this limit GL would expect a full mip chain and treat
    // it as incomplete when sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    // The binds above bypassed the cache, so what it remembers of the texture units is reset.
    gl->cache.bound_texture.fill(0);
    glBindFramebuffer(GL_FRAMEBUFFER, gl->resolve_fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, gl->resolve_texture, 0);
    // GL_FRAMEBUFFER sets the read and the draw binding at once, so the next draw target must be
    // bound afresh.
    gl->cache.draw_framebuffer = 0xFFFFFFFFu;
  }
  return S_OK;
}

void gl_release_swap_chain(gl_backend* gl, gfx_device* device) {
  gl_make_current(gl, gl->window);
  if (device->back_buffer_) gl_delete_surface(gl, device->back_buffer_);
  if (device->auto_depth_) gl_delete_surface(gl, device->auto_depth_);
  if (gl->resolve_texture) {
    glDeleteTextures(1, &gl->resolve_texture);
    // With the name at 0, read_framebuffer stops resolving and gl_backend_destroy does not delete
    // the texture again. `resolve_fbo` itself is kept for the next swap chain.
    gl->resolve_texture = 0;
  }
  // The cache may still name the objects just deleted, and GL can give those names to new ones.
  gl_invalidate_state(gl);
}

namespace {

// A framebuffer to read a surface's colour from, multisampled pictures
// resolved first. Returns 0 when the surface has no GL picture.
GLuint read_framebuffer(gl_backend* gl, gfx_surface* s) {
  // A texture level can be read as it is; renderbuffers are the case that may need resolving.
  bool rb = !s->container_ && s->gl_is_renderbuffer_;
  GLuint name = s->container_ ? s->container_->gl_name_ : s->gl_name_;
  if (!name) return 0;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->read_fbo);
  attach_color(GL_READ_FRAMEBUFFER, s);
  if (!rb || !gl->resolve_texture || s->width_ == 0) return gl->read_fbo;
  // Resolve the multisampled back buffer into its copy.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, gl->resolve_fbo);
  // The resolve leaves its own target bound for drawing, so callers must bind theirs after this
  // function returns, as gl_present and gl_stretch_rect do.
  gl->cache.draw_framebuffer = gl->resolve_fbo;
  // Blits obey the scissor test, and a box left by a draw or a clear would cut the copy short.
  glDisable(GL_SCISSOR_TEST);
  gl->cache.scissor = 0;
  GLint w = static_cast<GLint>(s->width_), h = static_cast<GLint>(s->height_);
  // A multisample resolve needs source and destination rectangles of equal size, so any scaling is
  // left to the caller's second blit.
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl->resolve_fbo);
  return gl->resolve_fbo;
}

}  // namespace

hresult gl_present(gl_backend* gl, gfx_device* device, void* sdl_window) {
  gfx_surface* back = device->back_buffer_;
  if (!back) return D3DERR_INVALIDCALL;
  gl_make_current(gl, sdl_window);
  // Has to come before the window's framebuffer is bound, since a resolve changes the draw
  // binding.
  GLuint source = read_framebuffer(gl, back);
  if (!source) return D3DERR_INVALIDCALL;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(sdl_window), &w, &h);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl->cache.draw_framebuffer = 0;
  glDisable(GL_SCISSOR_TEST);
  gl->cache.scissor = 0;
  // The destination's y runs from h down to 0, which puts source row 0 at the window's top. An 800
  // x 600 picture in a 1600 x 1200 window is stretched with linear filtering; at equal size the
  // pixels are copied exactly.
  GLint bw = static_cast<GLint>(back->width_), bh = static_cast<GLint>(back->height_);
  // The window's row 0 is its bottom: flip while copying.
  glBlitFramebuffer(0, 0, bw, bh, 0, h, w, 0, GL_COLOR_BUFFER_BIT, (bw == w && bh == h) ? GL_NEAREST : GL_LINEAR);
  // GL keeps an error until it is asked for, so the one logged may come from an earlier call. It
  // does not stop the swap.
  if (GLenum e = glGetError(); e != GL_NO_ERROR) platform_log("gfx: present blit error 0x%x", e);
  SDL_GL_SwapWindow(static_cast<SDL_Window*>(sdl_window));
  gl_scenes_presented(gl);
  // The context stays on that window until the next GL work: drawing goes to
  // framebuffers of our own, and what the window shows stays readable.
  return S_OK;
}

// ---------------------------------------------------------------- clear and copies

namespace {

// Takes the box with y counted from the picture's top row and skips GL calls that would change
// nothing. The test stays on afterwards, so gl_clear and gl_color_fill reset
// `applied_state_serial` for the next draw.
void set_scissor(gl_backend* gl, int x, int y, int w, int h) {
  if (gl->cache.scissor != 1) {
    glEnable(GL_SCISSOR_TEST);
    gl->cache.scissor = 1;
  }
  std::array<int, 4> box{x, y, w, h};
  if (gl->cache.scissor_box != box) {
    glScissor(x, y, w, h);
    gl->cache.scissor_box = box;
  }
}

// Colour clears write every channel of the ARGB colour.
void clear_colour_to(gl_backend* gl, uint32_t color) {
  // glClear obeys the colour write mask, so one left by a draw would keep channels from being
  // cleared.
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl->cache.color_mask = 0xF;
  vec4 c = gl_argb_vec(color);
  glClearColor(c.x, c.y, c.z, c.w);
}

}  // namespace

hresult gl_clear(gl_backend* gl, gfx_device* device, uint32_t rect_count, const win_rect* rects, uint32_t flags,
                 uint32_t color, float z, uint32_t stencil) {
  gl_make_current(gl, gl->window);
  const gfx_state& st = device->state_;
  gl_bind_draw_framebuffer(gl, gl_framebuffer_for(gl, st.render_target, st.depth_stencil));
  GLbitfield mask = 0;
  if (flags & CLEAR_TARGET) {
    mask |= GL_COLOR_BUFFER_BIT;
    clear_colour_to(gl, color);
  }
  if (flags & CLEAR_ZBUFFER) {
    mask |= GL_DEPTH_BUFFER_BIT;
    // glClear leaves the depth alone while depth writes are off, as they may be after a draw. The
    // stencil mask below is opened for the same reason.
    glDepthMask(GL_TRUE);
    gl->cache.depth_write = 1;
    glClearDepth(z);
  }
  if (flags & CLEAR_STENCIL) {
    mask |= GL_STENCIL_BUFFER_BIT;
    glStencilMask(0xFFFFFFFFu);
    gl->cache.stencil_write_mask = 0xFFFFFFFFu;
    glClearStencil(static_cast<GLint>(stencil));
  }
  // Direct3D clears inside the viewport only.
  const gfx_viewport& vp = st.viewport;
  int vx0 = static_cast<int>(vp.x), vy0 = static_cast<int>(vp.y);
  int vx1 = vx0 + static_cast<int>(vp.width), vy1 = vy0 + static_cast<int>(vp.height);
  // No rectangles means the whole viewport.
  if (rect_count == 0) {
    set_scissor(gl, vx0, vy0, vx1 - vx0, vy1 - vy0);
    glClear(mask);
  }
  for (uint32_t i = 0; i < rect_count; ++i) {
    // Cuts the rectangle to the viewport: with a viewport from (100, 100) to (300, 300), a
    // rectangle from (50, 50) to (150, 400) clears (100, 100) to (150, 300).
    int x0 = rects[i].left > vx0 ? rects[i].left : vx0, y0 = rects[i].top > vy0 ? rects[i].top : vy0;
    int x1 = rects[i].right < vx1 ? rects[i].right : vx1, y1 = rects[i].bottom < vy1 ? rects[i].bottom : vy1;
    // Rectangles outside the viewport, or empty ones, are skipped; their negative sizes would be
    // an error to glScissor.
    if (x1 <= x0 || y1 <= y0) continue;
    set_scissor(gl, x0, y0, x1 - x0, y1 - y0);
    glClear(mask);
  }
  gl->applied_state_serial = 0;  // masks and scissor follow the render states again at the next draw
  // The level just written no longer matches the smaller ones made from it, so the texture is
  // marked for new mips.
  if (st.render_target && st.render_target->container_) st.render_target->container_->gl_mips_dirty_ = true;
  return S_OK;
}

// Refuses depth surfaces, compressed formats and those flagged `decode_dxt`. A null `rect` reads
// the whole surface, and a `pitch` of 0 packs the rows tightly.
hresult gl_read_surface(gl_backend* gl, gfx_surface* surface, const win_rect* rect, uint8_t* out, uint32_t pitch) {
  gl_format f;
  if (!gl_format_of(gl, surface->format(), &f) || f.compressed || f.decode_dxt || surface->depth_)
    return D3DERR_INVALIDCALL;
  gl_make_current(gl, gl->window);
  GLuint fbo = read_framebuffer(gl, surface);
  if (!fbo) return D3DERR_INVALIDCALL;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  win_rect r = rect ? *rect : win_rect{0, 0, static_cast<int32_t>(surface->width()),
                                       static_cast<int32_t>(surface->height())};
  // GL counts the row length in pixels and `pitch` is in bytes: 1024 bytes of a 4-byte format are
  // 256 pixels. A length of 0 means the width being read.
  glPixelStorei(GL_PACK_ROW_LENGTH, pitch ? static_cast<GLint>(pitch / f.bytes) : 0);
  glReadPixels(r.left, r.top, r.right - r.left, r.bottom - r.top, f.format, f.type, out);
  // GL keeps this setting, and gl_read_window counts on tight rows.
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  pixel_format pf = surface->format();
  if (pf == FMT_X8R8G8B8 || pf == FMT_X1R5G5B5 || pf == FMT_X4R4G4B4) {
    // Formats without alpha read back as opaque.
    uint32_t row_pitch = pitch ? pitch : static_cast<uint32_t>(r.right - r.left) * f.bytes;
    for (int32_t y = 0; y < r.bottom - r.top; ++y) {
      uint8_t* row = out + static_cast<size_t>(y) * row_pitch;
      for (int32_t x = 0; x < r.right - r.left; ++x) {
        // The unused bits sit at the top of a little-endian pixel: byte 3 of four, or in byte 1 of
        // two the highest bit (0x80) or the upper four (0xF0).
        if (pf == FMT_X8R8G8B8) row[x * 4 + 3] = 0xFF;
        else if (pf == FMT_X1R5G5B5) row[x * 2 + 1] |= 0x80;
        else row[x * 2 + 1] |= 0xF0;
      }
    }
  }
  return glGetError() == GL_NO_ERROR ? S_OK : D3DERR_INVALIDCALL;
}

hresult gl_stretch_rect(gl_backend* gl, gfx_surface* source, const win_rect& sr, gfx_surface* dest,
                        const win_rect& dr, uint32_t filter) {
  gl_make_current(gl, gl->window);
  GLuint src = read_framebuffer(gl, source);
  if (!src) return D3DERR_INVALIDCALL;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, src);
  // Bound after read_framebuffer, which may have left the resolve target bound for drawing.
  gl_bind_draw_framebuffer(gl, gl_framebuffer_for(gl, dest, nullptr));
  glDisable(GL_SCISSOR_TEST);
  gl->cache.scissor = 0;
  // Both pictures have row 0 at the top, so the corners pass straight through without a flip.
  // Rectangles of different sizes scale, and filters other than TEXF_LINEAR take the nearest
  // pixel.
  glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom, GL_COLOR_BUFFER_BIT,
                    filter == TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
  if (dest->container_) dest->container_->gl_mips_dirty_ = true;
  return glGetError() == GL_NO_ERROR ? S_OK : D3DERR_INVALIDCALL;
}

// Unlike gl_clear this ignores the viewport: the rectangle is filled as given.
hresult gl_color_fill(gl_backend* gl, gfx_device*, gfx_surface* surface, const win_rect& r, uint32_t color) {
  gl_make_current(gl, gl->window);
  gl_bind_draw_framebuffer(gl, gl_framebuffer_for(gl, surface, nullptr));
  clear_colour_to(gl, color);
  set_scissor(gl, r.left, r.top, r.right - r.left, r.bottom - r.top);
  glClear(GL_COLOR_BUFFER_BIT);
  // The colour mask and scissor set here are not the device's render states, so the next draw has
  // to apply those again.
  gl->applied_state_serial = 0;
  if (surface->container_) surface->container_->gl_mips_dirty_ = true;
  return S_OK;
}

hresult gl_write_surface(gl_backend* gl, gfx_surface* surface, const win_rect& r, const uint8_t* bits,
                         uint32_t pitch) {
  gl_format f;
  if (!gl_format_of(gl, surface->format(), &f) || f.compressed || f.decode_dxt) return D3DERR_INVALIDCALL;
  // GL has no call that uploads pixels into a renderbuffer.
  if (!surface->container_ && surface->gl_is_renderbuffer_) return D3DERR_INVALIDCALL;
  GLuint name = surface->container_ ? surface->container_->gl_name_ : surface->gl_name_;
  if (!name) return D3DERR_INVALIDCALL;
  gl_make_current(gl, gl->window);
  GLenum target = GL_TEXTURE_2D;
  GLint level = 0;
  GLenum image_target = GL_TEXTURE_2D;
  if (surface->container_) {
    target = gl_texture_target(surface->container_);
    level = static_cast<GLint>(surface->level_);
    // A cube map is bound as a whole but uploaded one face at a time. `face_` counts from 0 here,
    // without the extra one that color_attachment_of adds.
    if (target == GL_TEXTURE_CUBE_MAP) image_target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + surface->face_;
  }
  gl_bind_texture(gl, 0, target, name);
  // The cache may have found it bound while another unit is active.
  glActiveTexture(GL_TEXTURE0);
  // Bytes to pixels again: a pitch of 512 in a 2-byte format is 256 pixels. This lets `bits` point
  // into a wider picture. It is set back to 0 below because GL keeps it for later uploads.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(pitch / f.bytes));
  glTexSubImage2D(image_target, level, r.left, r.top, r.right - r.left, r.bottom - r.top, f.format, f.type, bits);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  return S_OK;
}

hresult gl_read_window(gl_backend* gl, void* sdl_window, uint32_t width, uint32_t height, uint8_t* out,
                       uint32_t pitch) {
  gl_make_current(gl, sdl_window);
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(static_cast<SDL_Window*>(sdl_window), &w, &h);
  // Pixels outside the window have no defined contents, so a larger request is refused and the
  // context goes back to the backend's own window.
  if (static_cast<int>(width) > w || static_cast<int>(height) > h) {
    gl_make_current(gl, gl->window);
    return D3DERR_INVALIDCALL;
  }
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  // The picture just presented. Swapping copies on the drivers this runs on
  // (Mesa's software ones), so the back buffer still holds it until the
  // context moves to another window; the front buffer of an X window reads
  // back empty there.
  glReadBuffer(GL_BACK);
  // The rows arrive bottom first, so they go through a buffer of their own. Reading starts at h -
  // height to get the top of the window: at h = 600 and height = 480, GL rows 120 to 599.
  std::vector<uint8_t> rows(static_cast<size_t>(width) * height * 4);
  // The window's row 0 is its bottom.
  glReadPixels(0, h - static_cast<GLint>(height), static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA,
               GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
  // Turns the rows over while copying: with a height of 480, output row 0 comes from buffer row
  // 479. `pitch` is used as given and must hold at least width * 4 bytes.
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(out + static_cast<size_t>(y) * pitch, &rows[static_cast<size_t>(height - 1 - y) * width * 4], width * 4);
  return glGetError() == GL_NO_ERROR ? S_OK : D3DERR_INVALIDCALL;
}
