#pragma once
// The trail a vessel leaves on the water: a ribbon of quads laid on the sea
// behind an emitter point. A new segment is added each time the vessel has
// travelled `segment_length`; the segments then spread sideways, drift with
// the current and fade. A frame of type 12 hung under a frame of its
// vehicle, which creates, sets and deletes it.
//
// Two kinds: the V wake (two ribbons whose outer edges spread at 0.63 of
// the speed: the diverging arms of a bow wave, "graphics\wakeb.jpg") and
// the trail (one ribbon spreading at a quarter of the speed, quickly
// settling: the turbulent strip behind the stern, "graphics\wakes.jpg").
//
// The vertices hold world positions (relative to the floating origin) and
// are drawn with the identity world transform; while the waves are on they
// are drawn only into the shore map, which the water effect samples.
// Units: metres, seconds, radians. Main thread only.
#include <array>
#include <cstdint>

#include "platform/result.h"
#include "scene_graph/frame.h"

class gfx_texture;
class gfx_vertex_buffer;
class gfx_index_buffer;

constexpr int32_t wake_segment_capacity = 25;

// Lateral velocity (m/s) and intensity of one segment, segment 0 at the
// emitter.
struct wake_segment {
  float vx = 0;
  float vz = 0;
  float intensity = 0;
};

// A ribbon vertex (24 bytes; FVF position, diffuse, one texture set): world
// position, white with the segment's alpha, texture (u across, v along).
struct wake_vertex {
  vec3 position;
  uint32_t diffuse = 0xFFFFFFFFu;
  float u = 0, v = 0;
};

class wake : public frame {
 public:
  // World position of the emitter, refreshed every update; the ribbon's
  // last vertex after the update.
  vec3 emit_point;
  vec3 tail_point;
  // Extra water velocity at the emitter (propeller or thruster wash), m/s;
  // the vehicle sets it every step.
  vec3 wash;
  // Kind: false the V wake, true the trail.
  bool single = false;
  // New segments are laid only while set; the vehicle sets it every step.
  bool emitting = true;
  float speed = 0;
  float heading = 0;
  // Height above the sea of the inner vertices, m.
  float lift = 0;
  int32_t vertex_count = 0;
  // Segments in use, 1 to 25; 0 while the frame is not drawn.
  int32_t segment_count = 1;
  // V wake: the inner edges move at this share of the outer edges' speed.
  float spread = 0.25f;
  // Half the width of a new segment, m (from the vehicle's beam).
  float half_width = 0;
  // Trail: factor on the emitter speed for the spreading.
  float speed_factor = 1.0f;
  // Distance travelled between two new segments, m: the vehicle sets
  // pi x sqrt(its length). While it is not above 0 the wake lays and draws
  // nothing.
  float segment_length = 0;
  // Distance of the emitter ahead of the frame along its forward axis, m.
  float forward_offset = 0;
  // Running texture coordinate along the ribbon, kept at 25 or below.
  float texture_v = 0;
  // Distance still to travel before the next segment, m.
  float countdown = 1.0f;
  std::array<wake_segment, wake_segment_capacity> segments{};
  gfx_texture* texture = nullptr;
  gfx_vertex_buffer* ribbon_vertices = nullptr;
  gfx_index_buffer* ribbon_indices = nullptr;

  wake();
  ~wake() override;
  void release() override;
  void render() override;
  void update() override;
  void shift_origin() override;

  // (Re)creates the device objects for the kind.
  void init(bool single_ribbon);
  // One step of the ribbon: spread, drift and fade, then the emitter and a
  // new segment when due.
  void step();
  // Vertices a segment takes in the buffer.
  int32_t vertices_per_segment() const { return single ? 2 : 4; }

 private:
  void move_segments(wake_vertex* v, float dt, float y0, float decay, float alpha_scale);
  void lay_emitter(wake_vertex* v, float y0);
  void add_segment(wake_vertex* v);
};

// Allocates a wake and attaches it to `parent` (owning) when given; S_OK, or
// E_FAIL when allocation fails.
hresult create_wake(frame* parent, wake** out);
// Detaches, releases and deletes the wake when not null, and nulls the
// pointer; returns 0.
hresult delete_wake(wake*& w);
