#pragma once
// The frame render's calls into the other subsystems (sky, clouds,
// precipitation, globe, land and water, vehicles, GUI) and its waits, as a
// table: the scene uses the real ones unless a test puts recorders in their
// place through `scene::draw_steps`.
#include <cstdint>

class frame;
struct vehicle;

enum class vehicle_draw : int32_t {
  model,
  edit_overlays,
  water_mask,
  helpers,
  last_pass,
  basic,
};

enum class emitter : int32_t { rain, hail, snow, bubbles };

struct world_draw_steps {
  void (*sky)(bool plain);
  void (*sky_shaded)();
  void (*lightning)();
  void (*clouds)();
  void (*precipitation)(emitter which);
  void (*globe_atmosphere)();
  void (*globe)();
  void (*terrain_shaded)();
  void (*terrain_textured)(bool include_outer);
  void (*water)();
  void (*sea_bottom)();
  void (*sea_surface)();
  void (*vehicle)(struct vehicle* v, vehicle_draw what, bool shadows_on);
  void (*gui)();
  void (*wait)(uint32_t ms);
};

// The steps that call the real subsystems.
const world_draw_steps& real_world_draw_steps();

// The order of the effects root: far children first. The key is the
// child's camera distance, 1,000,000 for an object array.
float effect_sort_key(const frame* f);
// True when `a` is drawn before `b`: b goes first only when its key is
// greater.
bool effect_drawn_before(const frame* a, const frame* b);

// Test and benchmark switch: the land under the sea's lowest trough drawn
// in the view from above the water all the same (off: clipped away).
extern bool g_land_under_sea_drawn;
// Test and benchmark switch: the sky drawn first in the view from above the
// water, untested (off: drawn after the land, and the sea unless a hull hides
// the water, where they left the far depth).
extern bool g_sky_drawn_first;
// Test and benchmark switch: with a hull that hides the water in the frame,
// all of the sky drawn after the land (off: only within the rectangle the
// water masks may cover, the rest after the sea).
extern bool g_sky_split_off;
