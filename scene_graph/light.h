#pragma once
// A frame that owns one light of the device: the sun and the moon, lamps of
// the sceneries, vehicle lights, muzzle and explosion flashes. The frame's
// world matrix places the light (its translation) and aims it (its forward
// row). Each light keeps one entry of a process-wide table of 1024, whose
// index is its device light index for its whole life.
//
// The device enables only a few lights at a time, so each light switches
// itself on during the render pass only while the camera is near enough:
// within min(max(range, 1000 m), light_distance), where the process-wide
// light_distance (1000 to 5000 m) shrinks by 50 m each view while more
// lights were enabled than the device allows and grows again while fewer
// were. Lights set always-on (sun, moon) shine at any distance while active.
//
// Main thread only; the table and the distance state are unguarded.
#include <array>
#include <cstdint>

#include "platform/gfx/gfx_types.h"
#include "platform/result.h"
#include "scene_graph/frame.h"

constexpr int32_t light_table_size = 1024;
constexpr float light_distance_max = 5000.0f;  // m
constexpr float light_distance_min = 1000.0f;  // m
constexpr float light_distance_step = 50.0f;   // m per view

struct light_entry {
  uint8_t used = 0;
  uint8_t always_on = 0;
};

extern std::array<light_entry, light_table_size> light_table;

// The adaptive enabling distance and what the current view has enabled.
struct light_view_state {
  float light_distance = light_distance_max;
  int32_t enabled_count = 0;
  int32_t view_count = 0;  // the world's view counter when last adjusted
};
extern light_view_state light_view;

// The first free entry, marked used; -1 when all are used.
int32_t take_light_entry();
void free_light_entry(int32_t index);
// Frees every entry and puts the distance state back (tests).
void reset_light_table();

struct light : frame {
  float ambient_factor = 0.5f;
  float diffuse_factor = 0.8f;
  float specular_factor = 0.5f;
  gfx_light d3d_light;
  // Entry in the light table and device light index; -1 without one (the
  // table was full, or the light was released).
  int32_t table_index = -1;

  light();
  ~light() override;

  // Colours scaled by the light's factors; set_color sets alpha 1, the
  // others keep it.
  void set_color(float r, float g, float b);
  void set_ambient(float r, float g, float b);
  void set_diffuse(float r, float g, float b);
  void set_specular(float r, float g, float b);
  // Range in m; the light falls to a tenth of its strength over it.
  void set_range(float range);
  // Always on, whatever the distance.
  void set_enabled(bool flag);

  void release() override;
  void render() override;
  void update_world() override;
  bool intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) override;
};

// Allocation: 0, or E_FAIL when out of memory or the table is full (out
// null).
hresult new_light(light** out);
hresult create_light(frame* parent, light** out);
hresult delete_light(light*& l);
