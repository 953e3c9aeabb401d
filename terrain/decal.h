#pragma once
// A decal: one upright quad or one .x model as a frame — a billboard plant
// or sign, a coloured light sprite, or a blinking light ("[Blink]": 1 s
// lit, 2 s dark). The one-element sibling of the array, sharing its quad,
// sway oscillator, light sprites and look loading. Main thread only.
#include <cstdint>

#include "platform/gfx/gfx_types.h"
#include "platform/math/math.h"
#include "platform/result.h"
#include "scene_graph/frame.h"
#include "terrain/array.h"

class gfx_texture;
struct mesh;

// A blinking decal is lit this long, then dark that long, ms.
constexpr int32_t decal_blink_on_ms = 1000;
constexpr int32_t decal_blink_off_ms = 2000;

struct decal : frame {
  bool has_night_texture = false;
  bool sways = true;
  bool light_mode = false;
  bool blinks = false;
  bool blink_on = false;
  int32_t next_blink_time = 0;
  int32_t next_impostor_time = 0;
  float width = 10.0f;
  float height = 10.0f;
  float sway_rate = 1.0f;
  float sway_sin = 0;
  float sway_cos = 0;
  gfx_material material{{1, 1, 1, 1}, {1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0};
  gfx_texture* day_texture = nullptr;
  gfx_texture* night_texture = nullptr;
  quad_vertex quad[6] = {};
  mesh* model = nullptr;
  int32_t alpha_reference = 128;
  mat4 model_scale;

  decal();
  ~decal() override;

  bool load(const char* path);
  void build_quad();
  void set_color(int32_t r, int32_t g, int32_t b, int32_t a);

  void release() override;
  void render() override;
  void update() override;
  bool intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) override;

  // The light sprite's world matrix (scaled with distance, facing the
  // camera, pulled towards it by half its height).
  mat4 light_sprite_matrix() const;

 private:
  void release_look();
  void draw_light_sprite();
  void draw_model();
  void draw_billboard();
};

// A new owned decal attached to `parent` (when given); E_FAIL when
// allocation fails (*out null). delete_array deletes decals too.
hresult create_decal(frame* parent, decal** out);
