#pragma once
// Hot exhaust and what it leaves behind: a `flame` is the glowing cone
// behind an engine, afterburner, rocket or burner, a `trail` the ribbon of
// vapour laid down behind a wing tip, an engine or a smoking flame. Both
// are frames that their owner (a vehicle's "smoke_frame", a weapon) holds
// as owned children and sets up through the fields below.
//
// Least form until the effects are drawn: the records, their creation and
// deletion and their placement exist; building the meshes, the colours and
// the ageing of the trail do nothing yet, and a build says so by its
// result.
#include "platform/result.h"
#include "scene_graph/frame.h"

struct trail;

struct flame : frame {
  // The trail of a smoking flame, made by its build; owned, not a child.
  trail* own_trail = nullptr;
  // Set by the owner before the build.
  bool smokes = false;
  // Micrometres: owners store 0.5 x 2898 / the temperature in kelvin.
  float peak_wavelength = 0.4f;
  // The cone is moved by this much along its local -z before scaling.
  float cone_offset = 1;
  // Scale of the local axes at drawing: widths and length, set each step.
  float size_x = 1, size_y = 1, size_z = 5;
  // The owner's base diameter, m; the flame itself does not read it.
  float diameter = 1;

  flame();
  ~flame() override;
  // False: no mesh is built yet.
  bool build();
  void update_colours();
  // One step of the flicker at the sizes set; nothing yet.
  void animate();
  void release() override;
};

struct trail : frame {
  // Base half-width, m.
  float half_width = 1;
  // Red, green and blue of the ribbon's material, 0..1.
  float colour_r = 1, colour_g = 1, colour_b = 1;

  trail();
  // False: no ribbon is laid out yet.
  bool build();
  // Lays the newest section at the frame's position; nothing yet.
  void extend(float half_width_now);
  void set_colour(float r, float g, float b);
};

// A new effect with its defaults, nothing built, attached to `parent` as an
// owned child when one is given. S_OK, or E_FAIL with *out null.
hresult create_flame(frame* parent, flame** out);
hresult create_trail(frame* parent, trail** out);
// Detach, release and destroy; the pointer becomes null. Nothing for a null
// pointer. S_OK always.
hresult delete_flame(flame*& f);
hresult delete_trail(trail*& t);
