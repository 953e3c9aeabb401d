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

#include <memory>
#include <vector>

#include "platform/math/math.h"
#include "platform/math/math_types.h"

struct fftw_plan_s;
class gfx_vertex_buffer;
class gfx_index_buffer;
class gfx_texture;
class sea_cover;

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
  // The amplitudes as the step reads them, made from h0 by each build
  // (sea_spectrum_prepare): for row j and column c < N/2 of the half
  // spectrum, the sum and the difference of h0[c][j] and h0[N-c][N-j], real
  // and imaginary parts apart, c running fastest like a transform row.
  double plus_re[sea_size][sea_size / 2];
  double plus_im[sea_size][sea_size / 2];
  double minus_re[sea_size][sea_size / 2];
  double minus_im[sea_size][sea_size / 2];
};

// Makes the step's sums and differences of a spectrum set from its h0.
void sea_spectrum_prepare(sea_spectrum& s);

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

// A vertex of the sea mesh (28 bytes; FVF position, normal and one texture
// coordinate of one float): metres from the sea origin, the unit normal (or
// its blend with straight up), texture 0 u = foam. The water's program reads
// nothing else, and every byte is uploaded again at each step.
struct sea_vertex {
  vec3 position;
  vec3 normal;
  float foam = 0;
};
static_assert(sizeof(sea_vertex) == 28, "the sea's vertex format is 28 bytes");

// The adaptive mesh: vertices and indices the buffers hold, and the limits
// the builder stays under (room for the last split's vertex and triangle).
constexpr uint32_t sea_mesh_vertex_capacity = 133128;
constexpr uint32_t sea_mesh_index_capacity = 399384;
constexpr uint32_t sea_mesh_vertex_limit = 133125;
constexpr uint32_t sea_mesh_index_limit = 399378;
// The tile patch and the outer ring: 129 x 129 vertices, vertex (x, z) is
// x x 129 + z; the ring buffer has room for 130 x 130.
constexpr uint32_t sea_grid_side = sea_size + 1;
constexpr uint32_t sea_grid_vertices = sea_grid_side * sea_grid_side;
constexpr uint32_t sea_ring_vertex_capacity = 16900;
constexpr uint32_t sea_ring_index_capacity = 101400;
constexpr int32_t sea_tile_levels = 6;
// The finest tile levels are also laid out block by block, this many
// blocks a side (each a square of sea_size / sea_tile_blocks grid cells),
// so that a draw can leave out the blocks of a tile outside the view.
constexpr int32_t sea_block_levels = 3;
constexpr int32_t sea_tile_blocks = 4;
constexpr int32_t sea_blocks_per_tile = sea_tile_blocks * sea_tile_blocks;
// The outer ring's index set is laid out block by block, this many blocks
// a side (each a square of sea_size / sea_ring_blocks ring cells), so that
// a draw can leave out the blocks outside the view.
constexpr int32_t sea_ring_blocks = 8;
constexpr int32_t sea_ring_block_count = sea_ring_blocks * sea_ring_blocks;
// The bow-wave pictures: 1024 rows of 1024 bytes, height = byte - 127.
constexpr int32_t bow_wave_side = 1024;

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
  // Set while the frame clock runs in fixed steps (tests): a frame that
  // hands the worker a step waits for it, so that the next frame's bodies
  // meet the waves of this frame's wave clock whatever the machine's pace,
  // as they do when the worker keeps up. Clear, the main thread never
  // waits on the worker (main thread only).
  bool steps_awaited = false;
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
  // The mesh: the adaptive mesh's vertices and indices, the outer ring's,
  // the indices of the last tiled draw (shown as polygons by the water
  // settings page), the tile patch's vertices, and the first index and
  // index count of each tile level in `mesh_indices`.
  uint32_t mesh_vertex_count = 0;
  uint32_t mesh_index_count = 0;
  uint32_t ring_vertex_count = 0;
  uint32_t ring_index_count = 0;
  uint32_t tile_indices_drawn = 0;
  uint32_t tile_vertex_count = 0;
  int32_t level_first[sea_tile_levels] = {};
  int32_t level_count[sea_tile_levels] = {};
  // The first index and index count of each block of the ring (block
  // bx x sea_ring_blocks + bz holds the cells from ring cell (bx, bz) x
  // sea_size / sea_ring_blocks); the blocks follow each other, so the whole
  // ring is one range.
  // Edge of one ring cell at the last ring fill, m.
  float ring_cell_span = 0;
  int32_t ring_block_first[sea_ring_block_count] = {};
  int32_t ring_block_count[sea_ring_block_count] = {};
  // After the whole levels in `mesh_indices`: the first index and index
  // count of each block of the finest levels (block bx x sea_tile_blocks +
  // bz holds the cells from grid point (bx, bz) x sea_size / sea_tile_blocks),
  // then of the level's border triangles that close the cracks.
  int32_t block_first[sea_block_levels][sea_blocks_per_tile] = {};
  int32_t block_count[sea_block_levels][sea_blocks_per_tile] = {};
  int32_t border_first[sea_block_levels] = {};
  int32_t border_count[sea_block_levels] = {};
  // Then the border triangles of each edge of each block of those levels
  // (edge 0 at the block's low x, 1 at its high x, 2 at its low z, 3 at its
  // high z), for a block drawn coarser than the piece beyond that edge;
  // none at level 0.
  int32_t edge_first[sea_block_levels][sea_blocks_per_tile][4] = {};
  int32_t edge_count[sea_block_levels][sea_blocks_per_tile][4] = {};
  // The level of each tile and of each block of the last tiled draw (kept
  // to spare the allocations).
  std::vector<int8_t> tile_levels;
  std::vector<int8_t> block_level_grid;
  // The buffers' memory while the builder has them locked.
  sea_vertex* locked_vertices = nullptr;
  uint32_t* locked_indices = nullptr;
  // Whole-cell x and z and the detail weight of each adaptive-mesh vertex
  // (0 where the finest triangles meet).
  std::unique_ptr<int32_t[]> vertex_x;
  std::unique_ptr<int32_t[]> vertex_z;
  std::unique_ptr<float[]> vertex_detail;
  // Refinement constant of the adaptive mesh, 0 to 16500 (the settings
  // page's slider x 64); the distance factor of the refinement rule; how
  // far ahead of the camera the adaptive mesh is centred, cells.
  float detail = 15000.0f;
  float detail_slope = 5.0f;
  float lead_cells = 40.0f;
  // Adaptive mesh, or the tile patch and the level index ranges in tiled
  // mode; the outer ring. Managed pool; 32-bit indices.
  gfx_vertex_buffer* mesh_vertices = nullptr;
  gfx_index_buffer* mesh_indices = nullptr;
  gfx_vertex_buffer* ring_vertices = nullptr;
  gfx_index_buffer* ring_indices = nullptr;
  // The 44-byte copies of the mesh's and the ring's vertices drawn while
  // g_sea_wide_vertices is set (made at the first such draw).
  gfx_vertex_buffer* wide_vertices[2] = {};
  // World transform of the sea draw under way.
  mat4 world_matrix = mat4_identity();
  float swell_factor = 1.0f;
  // Drift of the caustic pattern with the wind, m.
  float caustic_offset_x = 0;
  float caustic_offset_z = 0;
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
  // Behind a loading screen, before the first frame of a new sea state: the
  // waves are stepped at once and their vertices filled, so that the first
  // frame draws the near sea (a patch never filled is left out of the draw)
  // with its waves lit, while the worker takes its first step. Only while no
  // step is under way; a step under way gives its waves to the next frame.
  // `waves_used` is the waves setting: the frame's own flag
  // (g_world.waves_on) is planned by the first frame's update only after
  // the sea's step there, so before it the flag still holds the previous
  // view's (off after a start with the camera high or on the start screen).
  // Nothing with the setting off.
  void ready_waves(bool waves_used);
  // Stops and joins the worker, then releases the buffers, the plan and the
  // mesh.
  void release();
  // Returns once no step is under way: at once while the worker is parked,
  // absent or holding a finished step, else when it finishes the one it has.
  void await_step();

  // True while no step can be writing the fields the fills read.
  bool main_thread_owns_step() const;
  // An origin shift came while a step was under way: the vertices are
  // refilled at the next hand-over.
  bool refill_pending = false;

  // Element k of the four random tables seen as one run.
  float random_table_value(int32_t k) const;
  // True while the worker thread exists.
  bool worker_running() const { return sea_worker.joinable(); }

  // ---- The sea mesh and its drawing (sea_mesh*.cpp).

  // Rebuilds the mesh of the current mode (the ring and the tile index sets,
  // or the adaptive mesh around the camera).
  void reset_mesh();
  void add_vertex(float x, float y, float z);
  // Splits the right triangle (a, b, c) (a to c the hypotenuse) while it is
  // large for its distance from the camera.
  void subdivide(uint32_t a, uint32_t b, uint32_t c);
  void fill_ring_vertices();
  void build_tile_indices();
  // Refill the vertices of the tile patch or of the adaptive mesh from the
  // last finished step.
  void fill_tile_vertices();
  void fill_mesh_vertices();
  // A floating-origin shift, m.
  void shift_origin(float dx, float dz);
  void set_use_tiles(bool on);
  // The draws, inside a pass of the water effect.
  // `cover`, when given, is the land drawn before the sea in this view:
  // the tiles and blocks it hides are left out.
  void render_tiles(const sea_cover* cover = nullptr);
  void render_adaptive();
  // The caustic frame index and texture matrix of the world.
  void update_caustics();
  // The underwater sun shafts (sea_shafts.cpp).
  void render_sun_shafts();
  // The level of detail of a tile whose centre lies `patches` patches from
  // the camera, and its bump scale.
  static int32_t tile_level(float patches);
  // The bow-wave pictures' bytes, taken once from each texture the world
  // loaded; null for a picture that is missing or not 1024 x 1024 with one
  // byte a texel.
  const uint8_t* bow_wave_picture(int32_t index);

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
  bool create_mesh_buffers();
  void release_mesh_buffers();
  // Sets the world matrix and the effect's transforms for a draw.
  void set_draw_transform(float x, float y, float z);
  // Sets the first `count` vertices of a mesh buffer as the stream, in the
  // wide layout (in wide_vertices[slot]) while g_sea_wide_vertices is set.
  void bind_vertices(gfx_vertex_buffer* vertices, uint32_t count, size_t slot);

  std::thread sea_worker;
  std::mutex worker_mutex;
  std::condition_variable worker_wake;
  // The worker has finished a step or parked (await_step waits on it).
  std::condition_variable step_finished;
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
  // The bow-wave pictures' bytes and the textures they were taken from,
  // with their size and format (which also stand for a picture refused
  // once, so that it is logged once).
  std::vector<uint8_t> bow_wave_bytes[2];
  const gfx_texture* bow_wave_seen[2] = {};
  uint32_t bow_wave_seen_shape[2][3] = {};
};

// Sine and cosine of the phases omega[j] x time (single precision, as the
// step takes them) for j below count, each within a float's rounding of
// std::sin and std::cos of the same phase.
void sea_phase_sincos(const float* omega, float time, int32_t count, float* sines, float* cosines);

// The sea that the worker and the surface-height queries reach; set by
// init_device_objects, cleared by release.
extern std::atomic<sea*> g_sea;
// The sun shafts' box centre (x, z) at their last draw, m; 0 at start.
extern float sun_shaft_previous_x;
extern float sun_shaft_previous_z;
