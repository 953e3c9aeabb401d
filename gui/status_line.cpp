// The status line. Units are the overlay's (one unit is 320 pixels across
// and 240 up, origin at the centre); bx and by are the half-width and
// half-height of the view in those units.
#include "gui/status_line.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/d3d_font.h"
#include "app/globals.h"
#include "platform/math/math.h"
#include "scene_graph/frame.h"
#include "vehicle/vehicle.h"

namespace {

constexpr int message_size = 256;
// A message stays on the line this long, ms of the frame clock.
constexpr int32_t message_show_ms = 5000;
constexpr int console_lines_shown = 10;
constexpr uint32_t background_colour = 0x400040FFu;  // a quarter-opaque blue
constexpr uint32_t outline_colour = 0x80FFFFFFu;     // half-opaque white
constexpr uint32_t white = 0xFFFFFFFFu;
constexpr int32_t bold_font = 1;
constexpr int32_t console_font = 4;
constexpr float band_height = 0.08f;
constexpr float degrees_per_radian = 57.29578f;
constexpr float knots_per_mps = 1.945f;

struct message_line {
  char text[message_size] = {};
  int32_t until_ms = 0;
};
message_line message;

// A finite value, 0 for NaN or infinity.
float finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// An int from a float, clamped first so that no conversion overflows.
int to_int(float v, float lo, float hi) { return static_cast<int>(std::clamp(finite(v), lo, hi)); }

// Degrees as whole degrees, minutes and thousandths of a minute, with the
// hemisphere letter.
void format_angle(char* out, size_t size, float degrees, char positive, char negative) {
  degrees = finite(degrees);
  const float a = std::min(std::fabs(degrees), 1.0e6f);
  const int whole = static_cast<int>(a);
  const float minutes = 60.0f * (a - static_cast<float>(whole));
  const int whole_minutes = std::clamp(static_cast<int>(minutes), 0, 59);
  const int thousandths = std::clamp(static_cast<int>(1000.0f * (minutes - static_cast<float>(whole_minutes))), 0, 999);
  std::snprintf(out, size, "%02d:%02d.%03d%c", whole, whole_minutes, thousandths,
                degrees >= 0.0f ? positive : negative);
}

// With `shown`, the text goes to the message line even where the verbose
// setting sends it to the console (which the full-screen pages do not show);
// the console keeps it too.
void take_status_text(bool shown) {
  // The text may fill all its bytes without a terminator.
  char text[status_text_size + 1];
  const size_t n = strnlen(g_world.status_text, sizeof g_world.status_text);
  if (n == 0) return;
  std::memcpy(text, g_world.status_text, n);
  text[n] = 0;
  // A status the console already shows as its newest line (a key held at
  // a lever's end repeats it) takes no second line: the console's few
  // lines keep what came before it.
  const auto& newest = g_world.messages[0];
  if (g_app.use_verbose && std::strncmp(newest.data(), text, newest.size() - 1) != 0) g_world.push_message(text);
  if (shown || !g_app.use_verbose) {
    std::snprintf(message.text, sizeof message.text, "%s", text);
    message.until_ms = g_world.now_ms + message_show_ms;
  }
  std::memset(g_world.status_text, 0, sizeof g_world.status_text);
}

void draw_band(float x1, float y1, float x2, float y2) {
  g_overlay.fill_rect(x1, y1, x2, y2, background_colour);
  g_overlay.draw_rect(x1, y1, x2, y2, outline_colour);
}

void draw_console(float bx, float by) {
  const int32_t count = std::clamp(g_world.message_count, 0, console_line_count);
  if (count == 0 || !g_app.use_console) return;
  g_overlay.begin_text(console_font);
  const float x = -0.98f * bx;
  const float first_y = -0.99f * by;
  float y = first_y;
  float right = x;
  for (int32_t i = 0; i < std::min(count, console_lines_shown); ++i) {
    g_overlay.batch_text(x, y, g_world.messages[static_cast<size_t>(i)].data(), white, 1.0f, 1.0f, console_font);
    right = std::max(right, g_last_batched_text.end_x);
    y += 0.1f;
  }
  draw_band(x - 0.05f, first_y, right + 0.05f, y);
  g_overlay.flush_text(console_font);
}

}  // namespace

void status_readout(int mode, char* out, int size) {
  if (!out || size <= 0) return;
  out[0] = 0;
  if (mode == 1) {
    std::snprintf(out, static_cast<size_t>(size), "%d fps", g_world.frame_rate);
    return;
  }
  if (mode != 2) return;
  const float t = std::clamp(finite(g_world.time_of_day), 0.0f, 24.0f);
  const int hours = static_cast<int>(t);
  const float minutes = 60.0f * (t - static_cast<float>(hours));
  const int whole_minutes = std::clamp(static_cast<int>(minutes), 0, 59);
  const int seconds = std::clamp(static_cast<int>(60.0f * (minutes - static_cast<float>(whole_minutes))), 0, 59);
  char clock[16], east[24], north[24];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", hours, whole_minutes, seconds);
  format_angle(east, sizeof east, g_world.camera_east, 'E', 'W');
  format_angle(north, sizeof north, g_world.camera_north, 'N', 'S');
  // Height above the sea: the camera's world height made absolute.
  const float altitude = g_scene.world_position().y + g_world.origin_offset.y - g_world.water_level;
  const int height = to_int(altitude, -1.0e9f, 1.0e9f);
  const vehicle* own = g_scene.own_vehicle;
  // The camera frame's heading is the compass direction it faces: the
  // negated yaw of its look angles.
  const float heading_rad = own ? own->heading : g_scene.heading;
  int heading = to_int(heading_rad * degrees_per_radian, -360.0f, 360.0f);
  if (heading < 0) heading += 360;
  float speed = 0;
  if (own) {
    speed = own->speed;
  } else if (g_world.frame_time > 0) {
    speed = vec3_length(g_scene.displacement) / g_world.frame_time;
  }
  const float knots = std::clamp(finite(speed * knots_per_mps), -1.0e9f, 1.0e9f);
  std::snprintf(out, static_cast<size_t>(size), "%s  %s  %s  %d m  %03d deg  %3.1f kts  %d fps", clock, east, north,
                height, heading, static_cast<double>(knots), g_world.frame_rate);
}

void status_message_box(float x1, float y1, float x2, float y2) {
  take_status_text(true);
  if (g_world.now_ms >= message.until_ms || !message.text[0]) return;
  g_overlay.begin_text(bold_font);
  g_overlay.batch_text_box(x1 + 0.05f, y1, x2, y2, message.text, 1, 1, 0, 1, true, 0);
  draw_band(x1, y1, x2, y2);
  g_overlay.flush_text(bold_font);
}

void status_line(gui*) {
  take_status_text(false);
  if (g_world.now_ms < g_world.status_line_hold_until) return;
  const float bx = g_overlay.base_text_scale_x, by = g_overlay.base_text_scale_y;
  const float x1 = 0.02f - bx, y1 = by - 0.1f, x2 = bx - 0.02f, y2 = by - 0.02f;

  char readout[message_size];
  status_readout(g_world.info_mode, readout, sizeof readout);
  g_overlay.begin_text(bold_font);
  if (readout[0]) g_overlay.batch_text_box(x1 + 0.05f, y1, x2, y2, readout, 1, 1, 1, 1, true, 0);
  const size_t readout_length = std::strlen(readout);
  if (g_world.now_ms < message.until_ms) {
    g_overlay.batch_text_box(x1 + 0.05f, y1 - band_height, bx, y1, message.text, 1, 1, 0, 1, true, 0);
    const size_t n = std::max(std::strlen(message.text), readout_length);
    draw_band(x1, y1 - band_height, 0.025f * static_cast<float>(n) + 0.1f - bx, y2);
  } else {
    const float w = 0.025f * static_cast<float>(readout_length) + 0.05f;
    if (w > 0.05f) draw_band(x1, y1, x1 + w, y2);
  }
  g_overlay.flush_text(bold_font);
  draw_console(bx, by);
}
