#pragma once
// A particle system of up to 512 particles: fiery bursts and blasts, splash
// bursts and falling water, a gun's tracer stream with its impact splashes
// and blasts, the spray thrown sideways at a boat's bow, and the drops of
// water cannons and water bombs. The kind chosen at init picks the
// geometry, the textures, the drawing (sprinkle.cpp) and the motion
// (sprinkle_motion.cpp). Bursts start with an emit operation and end by
// themselves; streams and sprays run while their owner sets `emitting`.
//
// Owners set `count`, `splash_count` and the sizes at any time, so every
// use bounds the counts to the arrays: 0..512, the bow spray 0..256.
// Main thread only.
#include <array>
#include <cstdint>

#include "effects/coloured_vertex.h"
#include "platform/result.h"
#include "scene_graph/frame.h"

class gfx_texture;
class gfx_vertex_buffer;
struct light;

constexpr int32_t sprinkle_kind_fire = 0;
constexpr int32_t sprinkle_kind_splash = 1;
constexpr int32_t sprinkle_kind_tracer = 2;
constexpr int32_t sprinkle_kind_bow_spray = 3;
constexpr int32_t sprinkle_kind_drops = 5;
constexpr int32_t sprinkle_kind_jet = 6;
constexpr int32_t sprinkle_kind_none = 7;
// The fire burst is also the smoke puff and the blast.
constexpr int32_t sprinkle_kind_smoke = sprinkle_kind_fire;

constexpr int32_t sprinkle_capacity = 512;
constexpr int32_t sprinkle_spray_capacity = 256;
// A stream of drops keeps one slot free for the shot that arrives.
constexpr int32_t sprinkle_drop_capacity = 511;
constexpr int32_t sprinkle_shell_capacity = 63;
// The intensity a burst starts with; it ends below 1.
constexpr float sprinkle_full_intensity = 768;
// The tracer geometry: shell quads, then 16 splash and 16 blast cells.
constexpr uint32_t sprinkle_tracer_vertex_count = 210;
constexpr uint32_t sprinkle_tracer_first_splash = 18;
constexpr uint32_t sprinkle_tracer_first_blast = 114;

// Tracer impact states.
constexpr int32_t tracer_in_flight = 0;
constexpr int32_t tracer_water_splash = 1;
constexpr int32_t tracer_ground_splash = 2;
constexpr int32_t tracer_blast = 3;

// A point of kinds 0, 1, 5 and 6: position and colour, 16 bytes.
struct sprinkle_point {
  vec3 position;
  uint32_t colour = 0;
};
static_assert(sizeof(sprinkle_point) == 16);
constexpr uint32_t sprinkle_point_fvf = FVF_XYZ | FVF_DIFFUSE;

// The tracer geometry's vertex: position and one texture pair, 20 bytes.
struct tracer_vertex {
  vec3 position;
  float u = 0, v = 0;
};
static_assert(sizeof(tracer_vertex) == 20);
constexpr uint32_t tracer_vertex_fvf = FVF_XYZ | FVF_TEX1;

struct sprinkle : frame {
  int32_t kind = sprinkle_kind_none;
  // The flash of a blast, a child of the sprinkle, made by the first blast
  // and reused by the next.
  light* flash_light = nullptr;
  // Particles in use, and impact splashes in use (drops and jets).
  int32_t count = 0;
  int32_t splash_count = 0;
  // Drag of the bursts: speed lost a second per unit of √`burst_size`.
  float drag = 10;
  // Bow spray: alpha lost a second times `sprite_size` (0..255), the start
  // alpha as a multiple of it, and the spacing factor of its sub-steps.
  float fade_rate = 128;
  float spacing = 0.1f;
  // Speed scale and damping of the bursts, the jet's speed, m/s, and the
  // half-edge of the cube the points start in, m.
  float burst_size = 1;
  // Sprite or quad size, m.
  float sprite_size = 0.2f;
  // Energy of a burst: 768 at emission, decaying; over below 1.
  float intensity = 0;
  // Muzzle speed of the streams; the bow spray's speed over water, m/s.
  float speed = 300;
  float alpha_life = 2;
  // Bow spray: distance between its two emission points and of the spray
  // point ahead of the frame, m.
  float spray_width = 0;
  float forward_offset = 0;
  // Streams: ms between two shots, and the clock time of the next.
  int32_t interval_ms = 100;
  int32_t next_emit_ms = 0;
  // Set and cleared by the owner: a stream fires, a spray sprays.
  bool emitting = false;
  // Set by each shot of a stream; the owner reads and clears it.
  bool emitted = false;
  // A particle reached the ground or the water (kinds 1, 5, 6).
  bool hit = false;
  // A finished burst flags itself for removal; when clear it only goes
  // inactive and can be emitted again (a vehicle's splash).
  bool remove_when_done = true;
  // Tracer impact states (0 in flight, 1 water, 2 ground, 3 blast).
  std::array<int32_t, sprinkle_capacity> state{};
  // Particle velocities, m/s; for an impacting tracer the y component is
  // its animation frame counter.
  std::array<vec3, sprinkle_capacity> velocity{};
  // Falling drops (kind 5), world.
  std::array<vec3, sprinkle_capacity> drop_position{};
  // Tracers and spray (kinds 2, 3) and the impact splashes (5, 6), world.
  std::array<vec3, sprinkle_capacity> world_position{};
  std::array<vec3, sprinkle_capacity> splash_velocity{};
  // Bow spray alpha, 0..255, and quad sizes (kinds 3, 5), m.
  std::array<float, sprinkle_capacity> alpha{};
  std::array<float, sprinkle_capacity> size{};
  // The bow spray's quad: a strip of four corners.
  std::array<coloured_vertex, 6> quad{};
  // Points (kinds 0, 1, 5, 6) or the tracer geometry (kind 2).
  gfx_vertex_buffer* vertex_buffer = nullptr;
  // 0 primary, 1 and 2 splash, 3 blast.
  std::array<gfx_texture*, 4> textures{};
  // The last drop that reached the surface, at the surface height.
  vec3 impact_point;
  // Per-axis scale of burst directions: an upward hemisphere flattened.
  vec3 spread{0.35f, 0.7f, 0.35f};

  sprinkle();
  ~sprinkle() override;
  // The kind's buffer and textures; false when the buffer cannot be made.
  bool init(const char* texture_path, int32_t particle_kind);
  void release() override;
  void render() override;
  void update() override;
  // Moves the tracers, spray, drops, jet points and splashes, all held in
  // world coordinates, by the origin shift.
  void shift_origin() override;

  // Emit operations (the owner sets `count` first): each fills the
  // velocities of the particles and puts their points at the origin.
  void emit_burst();
  void emit_blast();
  void emit_drop();
  void emit_jet(vec3 direction);

  // `count` bounded to the kind's arrays, `splash_count` to 0..512.
  int32_t particles() const;
  int32_t splashes() const;

 private:
  void update_burst(float dt, float dt_sim);
  void update_tracer(float dt, float dt_sim);
  void update_spray(float dt_sim);
  void update_drops(float dt, float dt_sim);
  void add_splash(vec3 drop, float surface);
  void move_splashes(float dt, float dt_sim);
  void end_or_light_burst();
  // Velocities of the first particles along the directions `direction`
  // gives, then the points back at the origin with colour 0.
  template <class direction_of>
  void emit(direction_of direction);
  void render_points(float point_size);
  void render_tracers();
  void render_spray();
  void render_drops();
  void render_splashes(float half_size);
};

// A new sprinkle, owned, attached to `parent` when given; S_OK, or E_FAIL
// with *out null.
hresult create_sprinkle(frame* parent, sprinkle** out);
// Detaches, releases and deletes it and nulls the pointer; nothing for null.
hresult delete_sprinkle(sprinkle*& s);
