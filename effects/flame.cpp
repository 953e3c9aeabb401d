// Flames and trails in least form: records, placement and ownership only.
#include "effects/flame.h"

#include "scene_graph/owned_frames.h"

flame::flame() {
  type = frame_type_flame;
  set_name("flame");
}

flame::~flame() { release(); }

bool flame::build() { return false; }

void flame::update_colours() {}

void flame::animate() {}

void flame::release() {
  // The own trail is not a child: the frame's release would not reach it.
  delete own_trail;
  own_trail = nullptr;
  frame::release();
}

trail::trail() {
  type = frame_type_trail;
  set_name("trail");
}

bool trail::build() { return false; }

void trail::extend(float) {}

void trail::set_colour(float r, float g, float b) {
  colour_r = r;
  colour_g = g;
  colour_b = b;
}

hresult create_flame(frame* parent, flame** out) {
  if (!out) return E_FAIL;
  hresult r = create_owned_frame(parent, out);
  if (r == S_OK && *out) (*out)->set_name("flame");
  return r;
}

hresult create_trail(frame* parent, trail** out) {
  if (!out) return E_FAIL;
  hresult r = create_owned_frame(parent, out);
  if (r == S_OK && *out) (*out)->set_name("trail");
  return r;
}

hresult delete_flame(flame*& f) { return delete_owned_frame(f); }

hresult delete_trail(trail*& t) { return delete_owned_frame(t); }
