#pragma once
// Vertex and index buffers and textures alive on the graphics devices of
// this process (and the GL programs of the GL devices), for tests and benchmarks that check what a released model
// gives back: counted up when an object is made and down when it is
// destroyed (not by references), on the null device too.
#include <cstdint>

struct gfx_live_counts {
  int64_t vertex_buffers = 0;
  int64_t index_buffers = 0;
  int64_t buffer_bytes = 0;
  int64_t textures = 0;
  // Textures made in all (only ever counted up): beside `textures`, what
  // was made and dropped again.
  int64_t textures_made = 0;
  // GL programs the devices keep, one per shader state drawn with, and how
  // many were linked in all: each costs the software rasteriser a few MB of
  // compiled code, so a state that keeps coming new shows as memory growth.
  int64_t programs = 0;
  int64_t programs_linked = 0;
  // Bytes of the stores the GL driver holds for vertex and index buffers:
  // a buffer gets its store at its first draw.
  int64_t buffer_store_bytes = 0;
  // Bytes of the system-memory copies of vertex and index buffers (a drawn
  // buffer that is not dynamic gives its copy up).
  int64_t buffer_copy_bytes = 0;
  // Bytes of the GL devices' stream buffers, which draws from user memory
  // grow to the largest draw's size.
  int64_t stream_bytes = 0;
};

gfx_live_counts& gfx_live();
