#include "effects/smoke.h"

#include <algorithm>
#include <cstdio>

#include "app/globals.h"
#include "scene_graph/owned_frames.h"

smoke::smoke() {
  type = frame_type_smoke;
  set_name("smoke");
}

void smoke::init(smoke_look l, const char* texture_file) {
  look = l;
  std::snprintf(texture, sizeof texture, "%s", texture_file ? texture_file : "");
  emission_rate = 1;
}

bool smoke::init(const char* texture_file) {
  std::snprintf(texture, sizeof texture, "%s", texture_file ? texture_file : "");
  emission_rate = 1;
  return true;
}

void smoke::set_colour(float r, float g, float b) {
  colour_r = static_cast<int32_t>(r);
  colour_g = static_cast<int32_t>(g);
  colour_b = static_cast<int32_t>(b);
}

bool smoke::load_texture(const char*) { return false; }

void smoke::update() {
  emission_rate = std::max(0.0f, emission_rate - burn_out_rate * g_world.frame_time);
  frame::update();
}

hresult create_smoke(frame* parent, smoke** out) { return create_owned_frame(parent, out); }

void delete_smoke(smoke*& s) {
  if (!s) return;
  frame* f = s;
  delete_frame(f);
  s = nullptr;
}
