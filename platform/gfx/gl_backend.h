#pragma once
// The GL side of the graphics device, seen from the device files. Only the
// gl_*.cpp files of this folder include GL headers; this interface carries
// none. A null device has no backend and never calls these.
#include <cstdint>
#include <functional>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_resources.h"
#include "platform/result.h"

struct gl_backend;

// Makes the one GL context (the first call) on an SDL window, checks what the
// driver offers and fills the capability report. Null on failure.
gl_backend* gl_backend_create(void* sdl_window, const gfx_present_parameters& params, gfx_caps* caps,
                              hresult* result);
void gl_backend_destroy(gl_backend* gl);
uint32_t gl_texture_memory_mb(gl_backend* gl);
uint32_t gl_video_memory_mb(gl_backend* gl);
bool gl_has_s3tc(gl_backend* gl);
const char* gl_renderer_name(gl_backend* gl);
// The renderer name of whatever context is current (null when none is).
const char* gl_current_renderer_name();

// Back buffer and depth buffer of the swap chain (the device's own surfaces).
hresult gl_create_swap_chain(gl_backend* gl, gfx_device* device);
void gl_release_swap_chain(gl_backend* gl, gfx_device* device);

// GL objects of resources.
hresult gl_create_texture(gl_backend* gl, gfx_base_texture* texture);
hresult gl_create_surface(gl_backend* gl, gfx_surface* surface);
hresult gl_create_buffer(gl_backend* gl, gfx_buffer* buffer);
// Each resource kind lets go of its own GL object from its own destructor,
// while it is still of that kind.
void gl_delete_texture(gl_backend* gl, gfx_base_texture* texture);
void gl_delete_surface(gl_backend* gl, gfx_surface* surface);
void gl_delete_buffer(gl_backend* gl, gfx_buffer* buffer);
void gl_delete_shader(gl_backend* gl, gfx_shader* shader);
// Brings the GL copy of a texture or buffer up to its system-memory copy.
void gl_upload_texture(gl_backend* gl, gfx_base_texture* texture);
void gl_upload_buffer(gl_backend* gl, gfx_buffer* buffer);
void gl_generate_mips(gl_backend* gl, gfx_base_texture* texture);
// A drawn managed texture's system copy given up (when nothing of it is
// locked or waiting for upload and GL gives its texels back exactly), and
// brought back from the GL copy.
void gl_release_texture_copy(gl_backend* gl, gfx_base_texture* texture);
hresult gl_read_texture(gl_backend* gl, gfx_base_texture* texture);
// The same for a drawn vertex or index buffer that is not dynamic.
void gl_release_buffer_copy(gl_backend* gl, gfx_buffer* buffer);
hresult gl_read_buffer(gl_backend* gl, gfx_buffer* buffer);
// The driver's store of a buffer that keeps its system copy given up, as
// before the buffer's first draw (which makes it again from the copy);
// nothing for a buffer without a copy or locked.
void gl_drop_buffer_store(gl_backend* gl, gfx_buffer* buffer);
// Every vertex and index buffer alive, of every device, in no order; the
// visit neither makes nor destroys buffers.
void gfx_for_each_buffer(const std::function<void(gfx_buffer*)>& visit);
// The GL side of gfx_hand_back_memory (gfx_hand_back.h) for `device`.
void gl_hand_back(gl_backend* gl, gfx_device* device);

struct gl_draw_call {
  uint32_t primitive_type = 0;
  uint32_t vertex_count = 0;   // vertices (or indices) the GL draw takes
  uint32_t stride = 0;
  // Vertex source: user memory (first vertex at `user_vertices`) or the stream.
  const uint8_t* user_vertices = nullptr;
  uint32_t user_vertex_count = 0;
  gfx_vertex_buffer* buffer = nullptr;
  uint32_t buffer_offset = 0;
  int32_t first_vertex = 0;     // non-indexed: first vertex; indexed: base vertex
  // Index source.
  const void* user_indices = nullptr;
  gfx_index_buffer* index_buffer = nullptr;
  uint32_t index_offset = 0;    // bytes
  uint32_t index_size = 0;      // 0 for non-indexed draws
  uint32_t instance_count = 1;  // indexed draws from the stream, and user draws with instances
  // Per-instance stream from user memory (draw_primitive_up_instanced).
  const gfx_instance* user_instances = nullptr;
};

hresult gl_draw(gl_backend* gl, gfx_device* device, const gl_draw_call& call);
hresult gl_clear(gl_backend* gl, gfx_device* device, uint32_t rect_count, const win_rect* rects, uint32_t flags,
                 uint32_t color, float z, uint32_t stencil);
// Copies the back buffer into the window (an SDL_Window*) and swaps.
//
// Present sets no fence and waits for nothing more: on Mesa's software
// drivers the swap reads the picture back and so waits for the frame. A
// wait after each present (glFinish, or a fence on the frame before last)
// left the peak resident memory of the default scene where it was (466 to
// 470 MB against 467 to 473). What the rasteriser holds at the peak are
// scenes of binned triangles queued while the sea's tiles are drawn: a
// full scene goes to the rasteriser threads and binning goes on into the
// next. A wait for the rasteriser after each of the sea's instanced draws
// brought the peak to 407 to 411 MB, and a flush after each raised it to
// 516 to 521 MB. The wait is not taken up: it keeps binning and
// rasterising from overlapping, and its cost in frame rate is still to be
// measured on a quiet machine (these runs had load 30 to 70 on 8 cores).
hresult gl_present(gl_backend* gl, gfx_device* device, void* sdl_window);
// What a window shows, into A8R8G8B8 rows (top first).
hresult gl_read_window(gl_backend* gl, void* sdl_window, uint32_t width, uint32_t height, uint8_t* out,
                       uint32_t pitch);
// Reads a surface of the GL side (render target, back buffer, texture level)
// into memory laid out as its format (rows tight unless `pitch` says more).
hresult gl_read_surface(gl_backend* gl, gfx_surface* surface, const win_rect* rect, uint8_t* out, uint32_t pitch);
hresult gl_stretch_rect(gl_backend* gl, gfx_surface* source, const win_rect& source_rect, gfx_surface* dest,
                        const win_rect& dest_rect, uint32_t filter);
hresult gl_color_fill(gl_backend* gl, gfx_device* device, gfx_surface* surface, const win_rect& rect,
                      uint32_t color);
// Uploads a surface's system-memory contents (a rectangle of them) to its GL side.
hresult gl_write_surface(gl_backend* gl, gfx_surface* surface, const win_rect& rect, const uint8_t* bits,
                         uint32_t pitch);
