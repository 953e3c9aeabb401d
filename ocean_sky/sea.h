#pragma once
// The ocean wave model. It is the base part of the scene's terrain.
//
// A square, periodic field of 128 x 128 points built from a wind-wave
// spectrum and moved in time by an inverse 2D FFT, with horizontal (choppy)
// displacement, normals and foam per point. It answers surface-height
// queries and feeds the sea mesh.
//
// Units: metres, seconds, radians. Grid point (x, z) is column x (east) and
// row z (north); positions are relative to the floating origin.
//
// Threads: the steps run on `sea_worker`, or on the main thread while the
// worker is parked. Ownership of the step's buffers passes by `step_ready`:
// while it is clear the stepper writes them, while it is set the main thread
// reads them. A spectrum build on the main thread never touches the set a
// step reads: it fills the other set and whoever steps next swaps it in
// between steps. Queries read the last whole height table, published by an
// atomic index.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "platform/math/math_types.h"

struct fftw_plan_s;

constexpr int32_t sea_size = 128;                  // N
constexpr int32_t sea_row_stride = sea_size + 2;   // doubles a row of an in-place real transform
constexpr int32_t sea_spectrum_size = sea_size + 1;
constexpr int32_t sea_shaft_count = 24;

struct sea_complex {
  double re = 0;
  double im = 0;
};

// One built spectrum: what a step reads and a build writes.
struct sea_spectrum {
  float omega[sea_spectrum_size][sea_spectrum_size];       // rad/s per wave vector
  sea_complex h0[sea_spectrum_size][sea_spectrum_size];    // initial amplitudes
  float wave_cell = 1.0f;
  float wave_patch = sea_size * 1.0f;
};

// What a step reads from the world, taken on the main thread when the step
// is handed out, so that the stepper never reads fields the main thread
// writes meanwhile.
struct sea_step_inputs {
  float time = 0;            // s, the wave clock
  float wave_factor = 1.0f;  // sheltering of the waves
  float wind_speed = 0;      // m/s
  float wind_direction = 0;  // rad; the wind moves toward (sin, cos) in (east, north)
  float choppiness = 0.5f;
};

// The heights of one whole step, single precision, [z][x], with the grid
// spacing they were computed at.
struct sea_height_table {
  float heights[sea_size][sea_size];
  float wave_cell = 1.0f;
};

// The bow wave nearest to the camera, which raises the adaptive mesh.
struct sea_wave_source {
  int32_t expiry_ms = 0;
  float wave_scale = 1.0f;
  float length = 0;
  float distance = 0;
  vec3 position;
  vec3 velocity;
};

struct sea {
  // The four random tables of the spectrum, in this order: a build reads
  // them as one run of 4 N^2 numbers (see random_table_value).
  float gauss_a[sea_size][sea_size];
  float gauss_b[sea_size][sea_size];
  float uniform_a[sea_size][sea_size];
  float uniform_b[sea_size][sea_size];
  int32_t fft_size = sea_size;
  // Half-width, in patches, of the tiled sea.
  int32_t tile_radius = 8;
  int32_t fft_row_stride = 0;
  // Grid spacing and patch edge of the last build, m (main thread).
  float wave_cell = 1.0f;
  float wave_patch = sea_size * 1.0f;
  // Sea state, from weather and situations: the [wave_height] key.
  float wave_height = 1.0f;
  // sqrt(wave_height / 0.06) after a build; after every step half the
  // crest-to-trough range of the field (shown as the actual wave height).
  std::atomic<float> wave_amplitude{0.0f};
  float base_wave_cell = 0;
  // Share of the wind's waves, 0.25 to 1: lowered while land lies upwind.
  float wave_factor = 1.0f;
  // Swell length factor ([k_swell]): longer cells and a gentler spectrum.
  float k_swell = 0;
  float mesh_log_height = 0;
  float mesh_height = 0;
  // Strength of the horizontal displacement; 0 or less turns it off.
  float choppiness = 0.5f;
  float k_bump = 1.0f;
  float texture_repeat = 4.0f;
  float phillips_constant = 1.0f;
  float water_brightness = 0.5f;
  // Settings [use_tiles] (the tiled regular sea instead of the view-adaptive
  // mesh) and [use_displacement] (bow waves displace the adaptive mesh).
  uint8_t use_tiles = 1;
  uint8_t use_displacement = 0;
  // Set while a finished step waits for the main thread; clearing it hands
  // the next step to the worker.
  std::atomic<bool> step_ready{true};
  // Clear while the water settings page is open: every step then runs on
  // the main thread (main thread only).
  bool worker_allowed = true;
  // Set while the worker is parked between steps.
  std::atomic<bool> worker_suspended{false};
  sea_wave_source wave_source;
  // Distance from the camera of the bow wave chosen to raise the sea, m;
  // set far before the vehicles offer theirs each frame.
  float wave_source_distance = 1000000.0f;
  // The two spectrum sets; the stepper reads `spectra[stepping_spectrum]`.
  sea_spectrum spectra[2];
  sea_complex hkt[sea_spectrum_size][sea_spectrum_size];
  // In-place transform buffers of 128 rows of 130 doubles (fftw_malloc'd at
  // device set-up): complex spectrum before a transform, field after it;
  // grid point (x, z) is element z x 130 + x.
  double* height_field = nullptr;
  double* shift_x_field = nullptr;
  double* shift_z_field = nullptr;
  fftw_plan_s* fft_plan = nullptr;
  vec3 wave_normals[sea_size * sea_row_stride];
  // Foam per grid point, -0.5 to 1.
  float foam[sea_size * sea_row_stride];
  float swell_factor = 1.0f;
  // Underwater sun shafts: their number, the half edge of their box (m) and
  // their positions.
  int32_t shaft_count = sea_shaft_count;
  float shaft_half_box = 10.0f;
  float shaft_x[sea_shaft_count];
  float shaft_z[sea_shaft_count];
  // s, advanced by the frame step.
  float sea_time = 0;
  // World position of grid point (0, 0) of the patch.
  float sea_origin_x = 0;
  float sea_origin_z = 0;
  // Two whole height tables: the stepper fills the one not published, then
  // publishes it; queries read the published one.
  sea_height_table wave_heights[2];
  std::atomic<int32_t> published_heights{0};
  // Steps finished since construction, on either thread.
  std::atomic<uint32_t> step_count{0};

  sea();
  ~sea();
  sea(const sea&) = delete;
  sea& operator=(const sea&) = delete;

  // The transform buffers and plan, the worker, the spectrum and the mesh;
  // false when something could not be made (nothing is left running then).
  bool init_device_objects();
  // Rebuilds the spectrum from wave_height and k_swell into the set not
  // being stepped; `clear` zeroes every table and buffer first (only before
  // the worker steps). Negative sea states become 0 and non-finite ones
  // keep the previous values.
  void init_spectrum(bool clear);
  // The spectrum function at a wave vector (rad/m), single precision.
  float phillips(float kx, float kz) const;
  // One step at the current sea_time on the calling thread. Only while no
  // worker can step: in tests and benchmarks, or with the worker parked.
  void step_waves();
  // Surface altitude at world (x, z), relative to the floating origin.
  void surface_height(float x, float z, float* height) const;
  // The per-frame step on the main thread.
  void update();
  // Stops and joins the worker, then releases the buffers, the plan and the
  // mesh.
  void release();

  // Element k of the four random tables seen as one run.
  float random_table_value(int32_t k) const;
  // True while the worker thread exists.
  bool worker_running() const { return sea_worker.joinable(); }

  // The sea mesh and its drawing.
  void render();
  void reset_mesh();
  void fill_ring_vertices();
  void build_tile_indices();
  void fill_tile_vertices();
  void fill_mesh_vertices();
  void update_caustics();

 private:
  // The step proper with the inputs it was handed.
  void run_step(const sea_step_inputs& in);
  void finish_step(const sea_step_inputs& in, const sea_spectrum& s);
  sea_step_inputs current_step_inputs() const;
  // Swaps in a spectrum built since the last step (under the worker lock).
  void take_built_spectrum();
  void worker_loop();
  void stop_worker();
  void free_fft();
  void fill_vertices();

  std::thread sea_worker;
  std::mutex worker_mutex;
  std::condition_variable worker_wake;
  // Guarded by worker_mutex.
  bool worker_run = false;
  bool park_requested = false;
  bool spectrum_built = false;
  int32_t stepping_spectrum = 0;
  sea_step_inputs next_inputs;
  // The sea state of the last build, kept in place of non-finite values.
  float built_wave_height = 1.0f;
  float built_k_swell = 0;
  // When the previous step finished, for the foam's decay.
  std::chrono::steady_clock::time_point last_finish;
  bool finished_once = false;
};

// Sine and cosine of the phases omega[j] x time (single precision, as the
// step takes them) for j below count, each within a float's rounding of
// std::sin and std::cos of the same phase.
void sea_phase_sincos(const float* omega, float time, int32_t count, float* sines, float* cosines);

// The sea that the worker and the surface-height queries reach; set by
// init_device_objects, cleared by release.
extern std::atomic<sea*> g_sea;
