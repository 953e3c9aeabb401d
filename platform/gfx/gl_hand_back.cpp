// The GL side's hand-back of what only the world's drawing needed.
#include "platform/gfx/gl_internal.h"

void gl_hand_back(gl_backend* gl, gfx_device* device) {
  gl_drop_programs(gl);
  gl_shrink_streams(gl);
  gfx_for_each_buffer([gl, device](gfx_buffer* b) {
    if (b->device_ == device) gl_drop_buffer_store(gl, b);
  });
  // Last, so that the kept scenes let go of the stores and targets dropped
  // before as well.
  gl_scenes_let_go(gl);
}
