// The sea's worker thread and its hand-over with the main thread: device
// set-up and release, the per-frame update.
//
// The worker steps only when the main thread has handed it a step (cleared
// `step_ready`), and parks on a condition variable in between; the main
// thread hands out steps only from the per-frame update, which does not run
// in the start menu or while the window is minimised or closing, so the
// worker then stays parked. The main thread asks it to park (waves off,
// water settings page open); it parks after the step under way, never in
// the middle of one, and the main thread steps itself only once it has.
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <new>

#include "app/globals.h"
#include "ocean_sky/sea.h"
#include "platform/gfx/gfx.h"

bool sea::init_device_objects() {
  if (worker_running()) return true;
  g_sea.store(this, std::memory_order_release);
  {
    std::lock_guard<std::mutex> lock(worker_mutex);
    worker_run = true;
    park_requested = false;
  }
  step_ready.store(true);
  worker_suspended.store(false);
  sea_worker = std::thread([this] { worker_loop(); });
  g_app.log_message("Sea worker started");

  // One plan serves every build: the size never changes. It is made before
  // the first step is handed out, as the planner is not to be run beside a
  // transform.
  const size_t bytes = sizeof(double) * sea_size * sea_row_stride;
  height_field = static_cast<double*>(fftw_malloc(bytes));
  shift_x_field = static_cast<double*>(fftw_malloc(bytes));
  shift_z_field = static_cast<double*>(fftw_malloc(bytes));
  if (height_field && shift_x_field && shift_z_field)
    fft_plan = fftw_plan_dft_c2r_2d(sea_size, sea_size, reinterpret_cast<fftw_complex*>(height_field), height_field,
                                    FFTW_ESTIMATE);
  if (!fft_plan) {
    g_app.log_message("Failed to make the sea's transform buffers");
    stop_worker();
    free_fft();
    return false;
  }
  if (!create_mesh_buffers()) {
    stop_worker();
    free_fft();
    release_mesh_buffers();
    return false;
  }
  init_spectrum(true);
  reset_mesh();
  return true;
}

void sea::worker_loop() {
  std::unique_lock<std::mutex> lock(worker_mutex);
  while (worker_run) {
    if (park_requested) {
      worker_suspended.store(true);
      step_finished.notify_all();
      worker_wake.wait(lock, [this] { return !worker_run || !park_requested; });
      continue;
    }
    if (step_ready.load()) {
      worker_wake.wait(lock, [this] { return !worker_run || park_requested || !step_ready.load(); });
      continue;
    }
    const sea_step_inputs in = next_inputs;
    lock.unlock();
    run_step(in);
    lock.lock();
    step_ready.store(true);
    step_finished.notify_all();
  }
}

void sea::stop_worker() {
  if (!sea_worker.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(worker_mutex);
    worker_run = false;
  }
  worker_wake.notify_all();
  sea_worker.join();
  worker_suspended.store(false);
  g_app.log_message("Sea worker joined");
}

void sea::free_fft() {
  if (fft_plan) fftw_destroy_plan(fft_plan);
  fft_plan = nullptr;
  for (double** field : {&height_field, &shift_x_field, &shift_z_field}) {
    fftw_free(*field);
    *field = nullptr;
  }
}

bool sea::create_mesh_buffers() {
  gfx_device* d = g_app.device;
  if (!d) {
    g_app.log_message("No device for the sea's mesh buffers");
    return false;
  }
  vertex_x.reset(new (std::nothrow) int32_t[sea_mesh_vertex_capacity]);
  vertex_z.reset(new (std::nothrow) int32_t[sea_mesh_vertex_capacity]);
  vertex_detail.reset(new (std::nothrow) float[sea_mesh_vertex_capacity]);
  if (!vertex_x || !vertex_z || !vertex_detail) return false;
  constexpr uint32_t fvf = FVF_XYZ | FVF_NORMAL | FVF_TEX1 | fvf_texcoord_size1(0);
  constexpr uint32_t vertex = sizeof(sea_vertex);
  return g_app.check_hr(
             d->create_vertex_buffer(sea_mesh_vertex_capacity * vertex, 0, fvf, POOL_MANAGED, &mesh_vertices),
             "sea", __LINE__) &&
         g_app.check_hr(d->create_index_buffer(sea_mesh_index_capacity * 4, 0, FMT_INDEX32, POOL_MANAGED,
                                               &mesh_indices),
                        "sea", __LINE__) &&
         g_app.check_hr(
             d->create_vertex_buffer(sea_ring_vertex_capacity * vertex, 0, fvf, POOL_MANAGED, &ring_vertices),
             "sea", __LINE__) &&
         g_app.check_hr(d->create_index_buffer(sea_ring_index_capacity * 4, 0, FMT_INDEX32, POOL_MANAGED,
                                               &ring_indices),
                        "sea", __LINE__);
}

void sea::release_mesh_buffers() {
  auto drop = [](auto*& buffer) {
    if (buffer) buffer->release();
    buffer = nullptr;
  };
  drop(mesh_vertices);
  drop(mesh_indices);
  drop(ring_vertices);
  drop(ring_indices);
  drop(wide_vertices[0]);
  drop(wide_vertices[1]);
  vertex_x.reset();
  vertex_z.reset();
  vertex_detail.reset();
  mesh_vertex_count = mesh_index_count = 0;
  ring_vertex_count = ring_index_count = tile_vertex_count = 0;
}

void sea::release() {
  stop_worker();
  free_fft();
  release_mesh_buffers();
  sea* self = this;
  g_sea.compare_exchange_strong(self, nullptr);
}

sea_step_inputs sea::current_step_inputs() const {
  sea_step_inputs in;
  in.time = sea_time;
  in.wave_factor = wave_factor;
  in.wind_speed = g_world.wind_speed;
  in.wind_direction = g_world.wind_direction;
  in.choppiness = choppiness;
  return in;
}

void sea::await_step() {
  if (!worker_running()) return;
  std::unique_lock<std::mutex> lock(worker_mutex);
  step_finished.wait(lock, [this] { return main_thread_owns_step(); });
}

void sea::step_waves() { run_step(current_step_inputs()); }

void sea::ready_waves(bool waves_used) {
  if (!waves_used || !main_thread_owns_step()) return;
  step_waves();
  fill_vertices();
  refill_pending = false;
}

void sea::fill_vertices() {
  if (use_tiles)
    fill_tile_vertices();
  else
    fill_mesh_vertices();
}

void sea::update() {
  if (!g_app.paused) {
    sea_time += g_world.real_frame_time;
    // Surge: the waves move the water below them, less with depth.
    const float depth = -g_world.camera_height_above_sea;
    const float f = std::min(wave_height / std::max(depth, 1.0f), 1.0f);
    const float beta = g_world.wind_direction;
    const float swing = f * std::sin(sea_time);
    g_world.surge_current_x = swing * std::cos(beta) + g_world.current_x;
    g_world.surge_current_z = swing * std::sin(beta) + g_world.current_z;
  }

  const bool waves = g_world.waves_on != 0;
  const bool has_worker = worker_running();
  bool handed_out = false;
  const bool want_worker = has_worker && worker_allowed && waves;
  bool parked_asked = false;
  if (has_worker) {
    std::lock_guard<std::mutex> lock(worker_mutex);
    if (want_worker && park_requested) {
      // A step the worker did not take before it parked goes at today's
      // clock, not at the one it was handed with.
      next_inputs = current_step_inputs();
      park_requested = false;
      worker_suspended.store(false);
    } else if (!want_worker) {
      park_requested = true;
    }
    parked_asked = park_requested;
  }

  if (waves) {
    if (has_worker && !parked_asked) {
      if (step_ready.load()) {
        fill_vertices();
        refill_pending = false;
        std::lock_guard<std::mutex> lock(worker_mutex);
        next_inputs = current_step_inputs();
        step_ready.store(false);
        handed_out = true;
      }
      // No step ready: the previous vertices stay.
    } else if (!has_worker || worker_suspended.load()) {
      step_waves();
      fill_vertices();
      refill_pending = false;
    }
    // Parking asked but the worker is still finishing its step: the frame
    // keeps its vertices and does not step beside it.
  }
  // Once, after the frame's decisions: a worker woken by a resume before
  // the frame has taken the ready step would step twice for one frame.
  // An origin shift that met a running step refills as soon as the fields
  // are the main thread's again.
  if (refill_pending && main_thread_owns_step()) {
    fill_vertices();
    refill_pending = false;
  }
  if (has_worker) worker_wake.notify_all();
  if (handed_out && steps_awaited) await_step();
  if (g_world.caustics_on) update_caustics();
}
