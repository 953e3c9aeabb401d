// The sonar records, the source, the echo-target samplers and the echo
// picture's columns.
#include "navigation/naval_sonar.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/globals.h"
#include "gui/gui.h"
#include "navigation/own_source.h"
#include "platform/gfx/gfx_device.h"
#include "platform/random.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

naval_sonar& sonar_of(const gui_window* window) { return g_sonars[window && window->parent ? 1 : 0]; }

float sonar_source_x() { return own_source_position().x; }
float sonar_source_y() { return own_source_position().y; }
float sonar_source_z() { return own_source_position().z; }

// Heading, speed and geographic position belong to the source, but view depth and altitude are
// taken at the camera, so aboard a vehicle the two groups can describe different places.
sonar_readings take_sonar_readings() {
  const own_source_fix f = own_source();
  sonar_readings r;
  r.ship = f.own != nullptr;
  // The free camera's drift is no speed through the water.
  r.speed = f.own ? f.speed : 0.0f;
  r.heading = f.heading;
  r.north = f.north;
  r.east = f.east;
  const vec3 eye = g_scene.world_position();
  float surface = 0, ground = 0;
  g_world.sea_surface_height(eye.x, eye.z, &surface);
  g_world.ground_altitude(eye.x, eye.z, &ground);
  r.view_depth = surface - eye.y;
  r.view_altitude = eye.y - ground;
  return r;
}

void panel_texts::add(float x, float y, uint32_t colour, const char* format, ...) {
  // A full list drops the text silently, and vsnprintf cuts a long one to 31 characters plus the
  // terminator.
  if (count >= static_cast<int>(items.size())) return;
  panel_text& t = items[static_cast<size_t>(count++)];
  t.x = x;
  t.y = y;
  t.colour = colour;
  va_list args;
  va_start(args, format);
  std::vsnprintf(t.text, sizeof t.text, format, args);
  va_end(args);
}

const panel_text* panel_texts::find(const char* text) const {
  for (int i = 0; i < count; ++i)
    if (std::strcmp(items[static_cast<size_t>(i)].text, text) == 0) return &items[static_cast<size_t>(i)];
  return nullptr;
}

// ---------------------------------------------------------------- samplers

void naval_sonar::sample_hard_echoes(int* count, float* heights) const {
  *count = 0;
  const vec3 origin = own_source_position();
  const vec3 down{0, -1, 0};
  // Each call makes one pick and adds at most one height, so the whole anchors tree gives a single
  // echo at best. The count is checked before the write, which keeps heights within
  // echo_list_size. A hit 12 m under a source at y = -3 comes back as -12 and is stored as -15.
  auto test = [&](frame* f) {
    if (!f || *count >= echo_list_size) return;
    frame* hit = nullptr;
    float distance = 0;
    // The pick reports the negated distance down to the hit.
    if (f->intersect_ray(down, origin, &hit, &distance)) heights[(*count)++] = origin.y + distance;
  };
  test(g_scene.anchors);
  // The own vehicle is left out because the ray starts at its frame and could hit its own model.
  for (vehicle* v : g_scene.vehicles)
    if (v && v != g_scene.own_vehicle) test(v->model_frame);
}

void naval_sonar::sample_soft_echoes(int* count, float* heights) const {
  *count = 0;
  frame* root = g_scene.objects;
  if (!root) return;
  const vec3 origin = own_source_position();
  for (int32_t i = 0; i < root->child_count && *count < echo_list_size; ++i) {
    const frame* c = root->children[i];
    if (!c || c->type != frame_type_animal) continue;
    const vec3 d = c->world_position() - origin;
    // An animal echoes when it is below the source and its horizontal distance is under its
    // radius: offsets of 3 and 4 m give 5 m, so a radius of 6 counts and one of 5 does not.
    if (d.y < 0 && std::sqrt(d.x * d.x + d.z * d.z) < c->radius)
      heights[(*count)++] = origin.y + d.y + random_signed_unit();
  }
}

// ---------------------------------------------------------------- echo picture

uint32_t echo_palette(int i) {
  // Green runs out at entry 32, and entry 63 leaves red at 3. Without the clamp, entry 64 would
  // make red -1, which as an unsigned value would spill over the other channels.
  i = std::clamp(i, 0, 63);
  const auto red = static_cast<uint32_t>(255 - 4 * i);
  const auto green = static_cast<uint32_t>(std::max(255 - 8 * i, 0));
  return 0xFF000000u | red << 16 | green << 8;
}

namespace {

void paint_echo(uint32_t* texels, int pitch, float row, int rows, int palette_step) {
  if (!(row > 0 && row < echo_picture_size)) return;
  const int first = static_cast<int>(row);
  const int last = std::min(first + rows, echo_picture_size - 1);
  for (int j = first; j < last; ++j)
    texels[j * pitch + echo_picture_size - 1] = echo_palette((j - first) * palette_step);
}

}  // namespace

void fill_echo_column(uint32_t* texels, int pitch, float rows_per_metre, float source_y, float bottom_altitude,
                      const float* hard, int hard_count, const float* soft, int soft_count) {
  for (int row = 0; row < echo_picture_size; ++row) {
    uint32_t* line = texels + row * pitch;
    // Source and destination overlap, hence memmove; the last texel keeps its old value until the
    // loop below refills it.
    std::memmove(line, line + 1, sizeof(uint32_t) * (echo_picture_size - 1));
  }
  // With the source at -10 m, the bottom at -90 m and 1.27 rows per metre this is 101.6: rows 0 to
  // 101 become dark speckle and the bottom starts at row 102.
  const float bottom_row = rows_per_metre * (source_y - bottom_altitude);
  int p = 0;
  for (int row = 0; row < echo_picture_size; ++row) {
    const int r = random_next() % 4;
    uint32_t& texel = texels[row * pitch + echo_picture_size - 1];
    if (bottom_row > static_cast<float>(row)) {
      texel = echo_palette(63 - r);
    } else {
      texel = echo_palette(p);
      p = std::min(63 - r, p + r);
    }
  }
  // Echoes go over the finished background, soft ones last, so a soft echo covers a hard one in
  // the same rows. Both fade similarly: 8 rows reach palette entry 56, 4 rows entry 48.
  for (int i = 0; i < std::min(hard_count, echo_list_size); ++i)
    paint_echo(texels, pitch, rows_per_metre * (source_y - hard[i]), 8, 8);
  for (int i = 0; i < std::min(soft_count, echo_list_size); ++i)
    paint_echo(texels, pitch, rows_per_metre * (source_y - soft[i]), 4, 16);
}

float naval_sonar::auto_range() {
  const float y = sonar_source_y();
  g_world.ground_altitude(sonar_source_x(), sonar_source_z(), &bottom_altitude);
  bottom_measured = 1;
  // A bottom 80 m down gives a range of 100 m and a zoom of 0.01. The floor of 1 m keeps the
  // division valid when the source is at or below the ground.
  const float s = std::max(1.25f * (y - bottom_altitude), 1.0f);
  zoom = 1.0f / s;
  return s;
}

void naval_sonar::sample_echo_column() {
  if (g_world.now_ms < next_sample_ms) return;
  next_sample_ms = g_world.now_ms + sample_interval_ms;
  if (!echo_texture && !g_app.create_filled_texture(&echo_texture, echo_picture_size, echo_picture_size, true,
                                                     0xFF000000u))
    echo_texture = nullptr;
  float hard[echo_list_size], soft[echo_list_size];
  int hard_count = 0, soft_count = 0;
  sample_hard_echoes(&hard_count, hard);
  sample_soft_echoes(&soft_count, soft);
  const float y = sonar_source_y();
  // Only the first sample fits the zoom here; later ones refresh the altitude alone, so
  // neighbouring columns keep one scale.
  if (!bottom_measured)
    auto_range();
  else
    g_world.ground_altitude(sonar_source_x(), sonar_source_z(), &bottom_altitude);
  if (!echo_texture) return;
  gfx_locked_rect locked{};
  if (echo_texture->lock_rect(0, &locked, nullptr, 0) != S_OK || !locked.bits) return;
  // The pitch comes in bytes, four to a texel; 127 x zoom puts a depth of 1 / zoom on the last
  // row.
  fill_echo_column(static_cast<uint32_t*>(locked.bits), locked.pitch / 4, 127.0f * zoom, y, bottom_altitude, hard,
                   hard_count, soft, soft_count);
  echo_texture->unlock_rect(0);
}
