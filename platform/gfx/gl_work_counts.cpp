// The GL side's own work counts: the vertex tally of the draws, and a
// samples-passed query on the one context for the pixel count.
#include "platform/gfx/gfx_work_counts.h"

#include "platform/gfx/gl_internal.h"

uint64_t gfx_vertices_drawn(const gfx_device* device) {
  return device && device->backend_ ? device->backend_->vertices : 0;
}

void gfx_begin_pixel_count(gfx_device* device) {
  gl_backend* gl = device ? device->backend_ : nullptr;
  if (!gl || gl->pixel_query_running) return;
  gl_make_current(gl, gl->window);
  if (!gl->pixel_query) glGenQueries(1, &gl->pixel_query);
  glBeginQuery(GL_SAMPLES_PASSED, gl->pixel_query);
  gl->pixel_query_running = true;
}

uint64_t gfx_end_pixel_count(gfx_device* device) {
  gl_backend* gl = device ? device->backend_ : nullptr;
  if (!gl || !gl->pixel_query_running) return 0;
  gl_make_current(gl, gl->window);
  glEndQuery(GL_SAMPLES_PASSED);
  gl->pixel_query_running = false;
  GLuint64 samples = 0;
  glGetQueryObjectui64v(gl->pixel_query, GL_QUERY_RESULT, &samples);
  return static_cast<uint64_t>(samples);
}
