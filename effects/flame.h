#pragma once
// Hot exhaust and what it leaves behind: a `flame` is the glowing,
// flickering, additively blended cone behind an engine, afterburner, rocket
// or burner, coloured by a temperature its owner gives; a `trail` is the
// camera-facing ribbon of 256 sections laid down behind a moving frame,
// whose sections fade in, hold, fade out and widen as they age. A smoking
// flame drags a trail of its own. Both are frames that their owner (a
// vehicle's "smoke_frame", a weapon) holds as owned children; they keep
// their geometry in fixed arrays and draw it from user memory.
#include <array>
#include <cstdint>

#include "effects/coloured_vertex.h"
#include "platform/gfx/gfx_types.h"
#include "platform/result.h"
#include "scene_graph/frame.h"

class gfx_texture;
struct trail;

constexpr int32_t flame_vertex_capacity = 720;
// Eight head rings of twelve cells and twelve tail cells, six vertices each.
constexpr int32_t flame_mesh_vertices = 648;
constexpr int32_t trail_section_count = 256;
constexpr int32_t trail_vertex_capacity = 516;
// Intensity of a new section: 765 to 510 fading in, 510 to 255 holding,
// below 255 fading out (the alpha itself).
constexpr float trail_full_intensity = 765;

struct flame : frame {
  // The trail of a smoking flame, made by its build; owned, not a child.
  trail* own_trail = nullptr;
  // Set by the owner before the build; read only there.
  bool smokes = false;
  int32_t vertex_count = 0;
  // Micrometres: owners store 0.5 x 2898 / the temperature in kelvin.
  float peak_wavelength = 0.4f;
  // The cone is moved by this much along its local -z before scaling.
  float cone_offset = 1;
  // Relative random size change at each drawing.
  float flicker = 0.05f;
  // Texture v per unit of local z, and v added a second while visible.
  float texture_v_scale = 0.25f;
  float texture_scroll = 3;
  // Scale of the local axes at drawing: widths and length, set each step.
  float size_x = 1, size_y = 1, size_z = 5;
  // The owner's base diameter, m; the flame itself does not read it.
  float diameter = 1;
  gfx_texture* texture = nullptr;
  std::array<coloured_vertex, flame_vertex_capacity> vertices{};
  // The v the scrolling has added, less whole units (0..1).
  float scrolled_v = 0;

  flame();
  ~flame() override;
  // Releases, makes the own trail when `smokes` is set, builds the mesh with
  // black vertices and loads the texture; true.
  bool build();
  // Colours the vertices from `peak_wavelength`.
  void update_colours();
  // One step: the own trail's newest section and the texture's scrolling.
  void animate();
  void release() override;
  void render() override;
  void update() override;
  void shift_origin() override;
};

struct trail : frame {
  // Per section: the velocity (m/s, world axes) at which its edges drift
  // apart, and the value its alpha is drawn from (0..765).
  std::array<vec3, trail_section_count> spread{};
  std::array<float, trail_section_count> intensity{};
  // Two vertices a section, section k at 2k and 2k + 1.
  int32_t vertex_count = 0;
  int32_t last_shift_ms = 0;
  // Base half-width, m, for the trail's own update.
  float half_width = 1;
  // Intensity lost a second after the fade-in, as a fraction.
  float decay = 0.1f;
  gfx_material material{{1, 1, 1, 1}, {1, 1, 1, 1}, {}, {}, 0};
  gfx_texture* texture = nullptr;
  // World coordinates.
  std::array<coloured_vertex, trail_vertex_capacity> vertices{};

  trail();
  ~trail() override;
  // Releases, lays out 256 collapsed sections at the origin and loads the
  // texture; true.
  bool build();
  // Lays the newest section at the frame's world position with half-width
  // `h` (0 or less: invisible, collapsed) and ages all sections.
  void extend(float h);
  // Red, green and blue of the material's diffuse and ambient, 0..1.
  void set_colour(float r, float g, float b);
  void release() override;
  void render() override;
  void update() override;
  void shift_origin() override;
};

// A new effect with its defaults, nothing built, attached to `parent` as an
// owned child when one is given. S_OK, or E_FAIL with *out null.
hresult create_flame(frame* parent, flame** out);
hresult create_trail(frame* parent, trail** out);
// Detach, release and destroy; the pointer becomes null. Nothing for a null
// pointer. S_OK always.
hresult delete_flame(flame*& f);
hresult delete_trail(trail*& t);
