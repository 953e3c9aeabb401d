#pragma once
// Work of the GL side beyond `gfx_device::work_counters`, for benchmarks
// that tell what each pass costs the rasteriser: vertices handed to the
// vertex stage (indices of indexed draws, times their instances; only
// ever counted up, take differences) and samples that pass the depth and
// stencil tests between a begin and an end (what the pixel stage writes).
// A null device counts nothing and gives 0; one pixel count runs at a
// time, and its end waits for the GL work in it.
#include <cstdint>

class gfx_device;

uint64_t gfx_vertices_drawn(const gfx_device* device);
void gfx_begin_pixel_count(gfx_device* device);
uint64_t gfx_end_pixel_count(gfx_device* device);
// Settles of the scene pacing on a software rasteriser (gl_internal.h,
// gl_scene_pacing): draws that first waited for the render targets they
// sample and let the rasteriser's kept scenes go. Only counted up.
uint64_t gfx_scene_settles(const gfx_device* device);
// Chunks the scene pacing handed to the rasteriser's threads part-way
// through a target's draws. Only counted up.
uint64_t gfx_scene_chunks(const gfx_device* device);
// Test and benchmark switch: the scene pacing on a software rasteriser (on).
extern bool g_gfx_scene_pacing;
