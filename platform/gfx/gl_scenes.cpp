// Pacing of a software rasteriser's scenes: why and how in gl_internal.h
// (gl_scene_pacing).
#include <algorithm>

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_resources.h"
#include "platform/gfx/gfx_work_counts.h"
#include "platform/gfx/gl_internal.h"

bool g_gfx_scene_pacing = true;

namespace {

// A scene goes to the rasteriser's threads after this many vertices.
// Between 30 k and 400 k the default scene and the fleet drew at about the
// same rate: smaller chunks cost the binning thread more scenes, larger
// ones leave the rasteriser's threads idle for longer.
constexpr uint64_t chunk_vertices = 150000;
// The first chunk after a present is smaller: until it goes, the threads
// have nothing to do. With the land and the sea binned first, a whole
// chunk kept them idle for the frame's first 3 to 4 ms.
constexpr uint64_t first_chunk_vertices = 20000;
// Chunks handed over and not yet rasterised, at most: binning waits for
// the oldest beyond that, so that a slow rasteriser (two cores) does not
// gather a frame's binned triangles in memory.
constexpr size_t max_chunks_in_flight = 3;
// Spare scenes a settle hands over beyond the scenes closed since the last
// settle or present: room for kept scenes those did not take up.
constexpr uint32_t spare_margin = 4;
// The driver keeps at most 64 scenes.
constexpr uint32_t max_spare_scenes = 32;
// What a let-go takes up: every scene the driver may keep.
constexpr uint32_t max_kept_scenes = 64;
// The target whose clear the spare clears of a let-go queue behind: a
// clear of 2048 x 2048 texels kept the rasteriser busy longer than the
// binning of 64 one-pixel clears took in every run measured (without a
// front, clears often took up a scene just done again and left kept ones
// untouched); the front's fence tells when it did not, and the let-go
// tries again.
constexpr GLsizei let_go_front_size = 2048;
constexpr int let_go_attempts = 3;

bool pacing(const gl_backend* gl) { return gl->pacing.on && g_gfx_scene_pacing; }

void make_spare_target(gl_scene_pacing& s) {
  GLint kept = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &kept);
  glGenTextures(1, &s.spare_texture);
  glBindTexture(GL_TEXTURE_2D, s.spare_texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(kept));
  glGenFramebuffers(1, &s.spare_fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.spare_fbo);
  glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.spare_texture, 0);
}

bool written(const gl_scene_pacing& s, GLuint texture) {
  return std::find(s.written.begin(), s.written.end(), texture) != s.written.end();
}

void settle(gl_backend* gl) {
  gl_scene_pacing& s = gl->pacing;
  // The open scene goes to the threads behind the written ones, so that
  // the spare scenes queue behind work still to do.
  glFlush();
  if (s.written_done) {
    glClientWaitSync(s.written_done, 0, GL_TIMEOUT_IGNORED);
    glDeleteSync(s.written_done);
    s.written_done = nullptr;
  }
  if (!s.spare_fbo) make_spare_target(s);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.spare_fbo);
  if (gl->cache.scissor != 0) {
    glDisable(GL_SCISSOR_TEST);
    gl->cache.scissor = 0;
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl->cache.color_mask = 0xF;
  glClearColor(0, 0, 0, 0);
  const uint32_t n = std::min(s.scenes + spare_margin, max_spare_scenes);
  for (uint32_t i = 0; i < n; ++i) {
    glClear(GL_COLOR_BUFFER_BIT);
    glFlush();
  }
  // The draw binds its own target again.
  gl->cache.draw_framebuffer = s.spare_fbo;
  s.written.clear();
  s.scenes = 0;
  s.open_vertices = 0;
  ++s.settles;
}

}  // namespace

void gl_scenes_create(gl_backend* gl) {
  gl->pacing = gl_scene_pacing{};
  gl->pacing.on = gl->software;
}

void gl_scenes_destroy(gl_backend* gl) {
  gl_scene_pacing& s = gl->pacing;
  if (s.written_done) glDeleteSync(s.written_done);
  for (GLsync chunk : s.chunks) glDeleteSync(chunk);
  if (s.spare_fbo) glDeleteFramebuffers(1, &s.spare_fbo);
  if (s.spare_texture) glDeleteTextures(1, &s.spare_texture);
  s = gl_scene_pacing{};
}

void gl_scenes_leave_target(gl_backend* gl) {
  if (!pacing(gl)) return;
  gl_scene_pacing& s = gl->pacing;
  ++s.scenes;
  s.open_vertices = 0;
  const GLuint fbo = gl->cache.draw_framebuffer;
  for (const gl_framebuffer& f : gl->framebuffers) {
    if (f.fbo != fbo) continue;
    bool any = false;
    auto add = [&](GLuint texture) {
      if (!written(s, texture)) s.written.push_back(texture);
      any = true;
    };
    if (f.color && !f.color_renderbuffer) add(f.color);
    if (f.depth && f.depth_texture) add(f.depth);
    if (any) {
      if (s.written_done) glDeleteSync(s.written_done);
      s.written_done = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    }
    return;
  }
}

void gl_scenes_forget(gl_backend* gl, GLuint texture) {
  std::vector<GLuint>& w = gl->pacing.written;
  w.erase(std::remove(w.begin(), w.end(), texture), w.end());
}

void gl_scenes_presented(gl_backend* gl) {
  // The swap waited for every scene: the next take up the kept ones from
  // the lowest-numbered again.
  gl_scene_pacing& s = gl->pacing;
  s.scenes = 0;
  s.open_vertices = 0;
  for (GLsync chunk : s.chunks) glDeleteSync(chunk);
  s.chunks.clear();
}

bool gl_scenes_settle_for(gl_backend* gl, gfx_device* device, uint32_t sampler_units) {
  if (!pacing(gl) || gl->pacing.written.empty()) return false;
  for (uint32_t unit = 0; unit < max_samplers; ++unit) {
    if (!(sampler_units & (1u << unit))) continue;
    const gfx_base_texture* t = device->state_.textures[unit];
    if (t && t->gl_name_ && written(gl->pacing, t->gl_name_)) {
      settle(gl);
      return true;
    }
  }
  return false;
}

void gl_scenes_count_vertices(gl_backend* gl, uint64_t vertices) {
  if (!pacing(gl)) return;
  gl_scene_pacing& s = gl->pacing;
  s.open_vertices += vertices;
  if (s.open_vertices < (s.chunks.empty() ? first_chunk_vertices : chunk_vertices)) return;
  if (s.chunks.size() >= max_chunks_in_flight) {
    glClientWaitSync(s.chunks.front(), 0, GL_TIMEOUT_IGNORED);
    glDeleteSync(s.chunks.front());
    s.chunks.pop_front();
  }
  // The fence flushes the scene.
  s.chunks.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
  ++s.scenes;
  ++s.handed_over;
  s.open_vertices = 0;
}

void gl_scenes_let_go(gl_backend* gl) {
  if (!pacing(gl)) return;
  gl_scene_pacing& s = gl->pacing;
  glFinish();
  if (!s.spare_fbo) make_spare_target(s);
  GLint kept = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &kept);
  glDisable(GL_SCISSOR_TEST);
  gl->cache.scissor = 0;
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl->cache.color_mask = 0xF;
  glClearColor(0, 0, 0, 0);
  for (int attempt = 0; attempt < let_go_attempts; ++attempt) {
    // The front target's clear keeps the rasteriser's threads busy while
    // the spare clears queue behind it: none of them is done when the next
    // is binned, so each takes up a kept scene of its own (and, once there
    // are no more, a new, empty one).
    GLuint front = 0, front_fbo = 0;
    glGenTextures(1, &front);
    glBindTexture(GL_TEXTURE_2D, front);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, let_go_front_size, let_go_front_size, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenFramebuffers(1, &front_fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, front_fbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, front, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // The fence flushes the front's scene.
    GLsync front_done = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.spare_fbo);
    for (uint32_t i = 0; i < max_kept_scenes; ++i) {
      glClear(GL_COLOR_BUFFER_BIT);
      glFlush();
    }
    // Still busy with the front: every spare clear was binned behind it.
    const bool behind = glClientWaitSync(front_done, 0, 0) == GL_TIMEOUT_EXPIRED;
    glDeleteSync(front_done);
    glFinish();
    glDeleteFramebuffers(1, &front_fbo);
    glDeleteTextures(1, &front);
    if (behind) break;
  }
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(kept));
  gl->cache.draw_framebuffer = s.spare_fbo;
  s.written.clear();
  if (s.written_done) glDeleteSync(s.written_done);
  s.written_done = nullptr;
  gl_scenes_presented(gl);
}

uint64_t gfx_scene_settles(const gfx_device* device) {
  return device && device->backend_ ? device->backend_->pacing.settles : 0;
}

uint64_t gfx_scene_chunks(const gfx_device* device) {
  return device && device->backend_ ? device->backend_->pacing.handed_over : 0;
}
