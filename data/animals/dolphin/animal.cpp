// The dolphin's behaviour library: it swims in a wide circle round a centre
// that drifts after the camera, a couple of metres under the surface, and
// every few seconds leaps clear of the water (the loiter animation while in
// the air). Built as "animals/dolphin/animal.so"; everything it keeps for an
// animal lives in the record's free bytes, so one library serves any number
// of dolphins.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "effects/animal_plugin.h"

namespace {

constexpr float gravity = 9.81f;       // m/s2
constexpr float leap_speed = 9.0f;  // m/s upward from swimming depth: about 2 m clear of the water
constexpr float centre_follow = 0.1f;  // per second: how fast the circle's centre follows the camera
constexpr float origin_jump = 200.0f;  // m in one update
constexpr int32_t slot_swim = 0;
constexpr int32_t slot_leap = 2;

struct dolphin_state {
  uint32_t seed;
  float angle;      // rad round the centre
  float radius;     // m
  float depth;      // m under the surface while swimming
  float speed;      // m/s along the circle
  float centre_x, centre_z;
  float camera_x, camera_z;  // at the last update
  float next_leap;  // s until the next leap
  float y, vy;      // height and vertical speed while leaping
  uint8_t leaping;
};
static_assert(sizeof(dolphin_state) <= sizeof(animal_plugin_record::library_state));

dolphin_state load(const animal_plugin_record* r) {
  dolphin_state s;
  std::memcpy(&s, r->library_state, sizeof s);
  return s;
}

void store(animal_plugin_record* r, const dolphin_state& s) { std::memcpy(r->library_state, &s, sizeof s); }

// 0..1 from the state's own generator, so two dolphins differ.
float next_fraction(dolphin_state& s) {
  s.seed = s.seed * 1664525u + 1013904223u;
  return static_cast<float>(s.seed >> 8) / 16777216.0f;
}

float finite_or(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

extern "C" {

void create_animal(animal_plugin_record* r) {
  dolphin_state s{};
  const float dx = r->position[0] - r->camera_position[0];
  const float dz = r->position[2] - r->camera_position[2];
  uint32_t bits = 0;
  std::memcpy(&bits, &r->position[0], sizeof bits);
  s.seed = bits ^ 0x9e3779b9u;
  s.angle = std::atan2(dx, dz);
  const float rmin = finite_or(r->rmin, 10), rmax = finite_or(r->rmax, 100);
  s.radius = rmin + (0.5f * rmax - rmin) * next_fraction(s);
  if (s.radius < 5) s.radius = 5;
  s.depth = 0.5f * std::fabs(finite_or(r->min_alt, -2) + finite_or(r->max_alt, -2));
  if (s.depth < 0.5f) s.depth = 0.5f;
  const float min_vel = finite_or(r->min_vel, 4), max_vel = finite_or(r->max_vel, 6);
  s.speed = min_vel + (max_vel - min_vel) * next_fraction(s);
  s.centre_x = s.camera_x = r->camera_position[0];
  s.centre_z = s.camera_z = r->camera_position[2];
  s.next_leap = 2 + 4 * next_fraction(s);
  store(r, s);
}

void update_animal(animal_plugin_record* r) {
  dolphin_state s = load(r);
  float dt = finite_or(r->frame_time, 0);
  if (dt < 0) dt = 0;
  if (dt > 0.1f) dt = 0.1f;
  // The program moves the whole world when its floating origin moves: a
  // camera that jumped further than any vehicle goes in a frame took the
  // circle with it.
  const float jump_x = r->camera_position[0] - s.camera_x, jump_z = r->camera_position[2] - s.camera_z;
  if (jump_x * jump_x + jump_z * jump_z > origin_jump * origin_jump) {
    s.centre_x += jump_x;
    s.centre_z += jump_z;
  }
  s.camera_x = r->camera_position[0];
  s.camera_z = r->camera_position[2];
  const float follow = centre_follow * dt;
  s.centre_x += (r->camera_position[0] - s.centre_x) * follow;
  s.centre_z += (r->camera_position[2] - s.centre_z) * follow;
  s.angle += s.speed / s.radius * dt;
  if (s.angle > 3.14159265f) s.angle -= 6.2831853f;

  const float x = s.centre_x + s.radius * std::sin(s.angle);
  const float z = s.centre_z + s.radius * std::cos(s.angle);
  const float swim_y = r->water_height - s.depth;
  float y = swim_y;
  float climb = 0;
  r->play_sound = 0;
  if (s.leaping) {
    s.vy -= gravity * dt;
    s.y += s.vy * dt;
    if (s.y <= swim_y && s.vy < 0) {
      s.leaping = 0;
      s.next_leap = 3 + 5 * next_fraction(s);
    } else {
      y = s.y;
      climb = s.vy;
    }
  } else {
    s.next_leap -= dt;
    if (s.next_leap <= 0) {
      s.leaping = 1;
      s.y = swim_y;
      s.vy = leap_speed;
      r->play_sound = 1;
    }
  }

  r->position[0] = x;
  r->position[1] = y;
  r->position[2] = z;
  // Along the circle, anticlockwise seen from above; nose up while climbing.
  r->yaw = std::atan2(std::cos(s.angle), -std::sin(s.angle));
  r->pitch = -std::atan2(climb, s.speed);
  r->roll = s.leaping ? 0.0f : -0.3f;
  r->anim_slot = y > r->water_height ? slot_leap : slot_swim;
  r->anim_time += dt * finite_or(r->fps, 1);
  // Never through the sea floor: hidden where the water is too shallow.
  r->hide = r->ground_height > swim_y - 0.5f ? 1 : 0;
  store(r, s);
}

void delete_animal(void) {}

}  // extern "C"
