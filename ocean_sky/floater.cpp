/*
 * Moves a box-shaped object over sea and ground with a small explicit integrator. An active update
 * samples both surfaces under the four box corners, chooses floating, resting or falling from the
 * result, and turns the immersion differences into heave, pitch and roll rates that are written
 * into the local matrix. The samples use the world matrix from before the step, so the forces lag
 * the motion by one update. Size, mass and inertia are worked out in the first sample and then
 * kept, so the box and the mode have to be set before it.
 */
#include "ocean_sky/floater.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "app/globals.h"
#include "platform/math/math.h"

namespace {

constexpr float gravity = 9.81f;
// Fresh water, kg/m3.
constexpr float water_density = 1000.0f;
constexpr float min_length = 1.0f;
constexpr float min_draught = 0.5f;
// A scenery object's draught stays below this share of its width.
constexpr float max_draught_share = 0.15f;
// The spring pushes at most 50 m/s2 either way.
constexpr float max_heave_push = 50.0f;
// A falling floater's rates lose a factor e^-2 a second.
constexpr float fall_rate_decay = 2.0f;
// Six-point mode adds a linear term to the quadratic rate damping.
constexpr float linear_rate_damping = 0.2f;
// A mass of zero or less would leave the inertias zero.
constexpr float min_mass = 1.0f;

void scene_sea_height(float x, float z, float* out) { g_world.sea_surface_height(x, z, out); }
void scene_ground_altitude(float x, float z, float* out) { g_world.ground_altitude(x, z, out); }

// The table holds plain function pointers, which cannot carry an object, hence the two free
// functions that forward to g_world.
constexpr floater_surfaces scene_surfaces{scene_sea_height, scene_ground_altitude};

// Moves halfway to the new value per call, whatever the frame time: from 0 toward a steady 1 it
// gives 0.5, 0.75, 0.875.
void smooth(float& x, float v) { x = (x + v) * 0.5f; }

}  // namespace

// A writable copy that sampling goes through; the constant original stays available to put it
// back.
floater_surfaces g_floater_surfaces = scene_surfaces;

const floater_surfaces& scene_floater_surfaces() { return scene_surfaces; }

floater::floater() {
  type = frame_type_floater;
  set_name("floater");
}

floater::~floater() = default;

// The non-throwing new turns a failed allocation into a null *out and E_FAIL, and nothing is
// attached then.
hresult create_floater(frame* parent, floater** out) {
  *out = new (std::nothrow) floater;
  if (!*out) return E_FAIL;
  attach_created_frame(parent, *out, "floater");
  return S_OK;
}

void floater::update() {
  if (active) {
    sample();
    const float dt = g_world.real_frame_time;
    // Water is tested before ground, so a floater that touches both floats; the floating steps
    // handle shallow water themselves.
    if (in_water)
      six_point ? float_six_point(dt) : float_on_water(dt);
    else if (grounded)
      rest_on_ground(dt);
    else
      fall(dt);
    update_world();
  }
  frame::update();
  if (child_count > 0 && children[0]) children[0]->show_box = show_box;
}

// Fills the corner samples, the contact flags and the stiffness that the motion steps read, so it
// has to run first in each step.
void floater::sample() {
  if (!dims_ready) {
    length_x = std::max(box_max.x - box_min.x, min_length);
    length_y = std::max(box_max.y - box_min.y, min_length);
    length_z = std::max(box_max.z - box_min.z, min_length);
    if (six_point) {
      if (!(mass > 0.0f)) mass = min_mass;
      // Archimedes: 3000 kg on a box 5 m by 6 m needs 3000 / (1000 * 30) = 0.1 m, which the
      // minimum raises to 0.5 m. The width cap comes last and wins: at 2 m wide the draught is 0.3
      // m.
      draught = std::max({draught_setting, min_draught, mass / (water_density * length_x * length_z)});
      draught = std::min(draught, max_draught_share * length_x);
    } else {
      draught = std::max(draught_setting, min_draught);
      // The fresh water the box displaces down to its draught.
      mass = water_density * draught * length_x * length_z;
    }
    // Despite the name this is an acceleration per metre of immersion, the square of an angular
    // frequency: a draught of 0.5 m gives 19.62 per s2.
    heave_frequency = gravity / draught;
    heave_stiffness = mass * heave_frequency;
    pitch_inertia = 0.25f * mass * length_z * length_z;
    roll_inertia = 0.25f * mass * length_x * length_x;
    dims_ready = true;
  }

  sample_height = 0;
  // A setting of -1.5 samples 3 m below the origin in this step and becomes 1.5; later steps
  // sample at the origin's height again.
  if (draught_setting < 0) {
    sample_height = 2.0f * draught_setting;
    draught_setting = -draught_setting;
  }
  const float xs[4] = {box_min.x, box_max.x, box_max.x, box_min.x};
  const float zs[4] = {box_min.z, box_min.z, box_max.z, box_max.z};
  for (int i = 0; i < 4; ++i) {
    const vec3 p = vec3_transform_coord({xs[i], sample_height, zs[i]}, world);
    corner_x[i] = p.x;
    corner_y[i] = p.y;
    corner_z[i] = p.z;
  }
  const float* y = corner_y;
  for (int i = 0; i < 4; ++i) g_floater_surfaces.ground_altitude(corner_x[i], corner_z[i], &corner_ground[i]);
  const float* g = corner_ground;
  // Comparing sums compares the edge's mean height with the mean surface. Corners at 1.0 and -0.5
  // m over a surface at 0 sum to 0.5, so that edge does not count as under although one corner is.
  back_grounded = y[3] + y[2] < g[3] + g[2];
  front_grounded = y[0] + y[1] < g[0] + g[1];
  grounded = back_grounded || front_grounded;
  for (int i = 0; i < 4; ++i) g_floater_surfaces.sea_height(corner_x[i], corner_z[i], &corner_sea[i]);
  const float* s = corner_sea;
  back_wet = y[3] + y[2] < s[3] + s[2];
  front_wet = y[0] + y[1] < s[0] + s[1];
  in_water = back_wet || front_wet;

  // The upright share of the up axis scales the restoring moment: full when level, zero when lying
  // on a side, and full again upside down because of the absolute value.
  righting = 0.25f * std::fabs(up_axis().y) * heave_stiffness;
  max_immersion = 6.0f * draught + draught_setting;
}

// The rotations multiply from the left, so they turn about the floater's own axes; row 3, the
// translation, is put back unchanged.
void floater::rotate(float dt) {
  const vec3 position{local.m[3][0], local.m[3][1], local.m[3][2]};
  local = mat4_rotation_z(roll_rate * dt) * mat4_rotation_x(pitch_rate * dt) * local;
  local.m[3][0] = position.x;
  local.m[3][1] = position.y;
  local.m[3][2] = position.z;
}

// The speed changes before the position, so the step moves with the new speed. At 0.02 s a step
// keeps 0.96 of the turning rates.
void floater::fall(float dt) {
  heave_speed -= gravity * dt;
  local.m[3][1] += heave_speed * dt;
  pitch_rate -= fall_rate_decay * pitch_rate * dt;
  roll_rate -= fall_rate_decay * roll_rate * dt;
  rotate(dt);
}

void floater::rest_on_ground(float dt) {
  float d[4];
  float ground_sum = 0, y_sum = 0;
  for (int i = 0; i < 4; ++i) {
    d[i] = std::clamp(corner_ground[i] - corner_y[i], 0.0f, max_immersion);
    ground_sum += corner_ground[i];
    y_sum += corner_y[i];
  }
  mean_immersion = (ground_sum - y_sum) / 4.0f;
  edge_right = (d[1] + d[2]) / 2.0f;
  edge_left = (d[3] + d[0]) / 2.0f;
  edge_back = (d[3] + d[2]) / 2.0f;
  edge_front = (d[0] + d[1]) / 2.0f;
  // The lower limit of 0 lets the ground push up but not pull down, unlike the water spring, which
  // works both ways.
  heave_acceleration = std::clamp(heave_frequency * mean_immersion, 0.0f, max_heave_push) - heave_damping * heave_speed;
  heave_speed += heave_acceleration * dt;
  local.m[3][1] += heave_speed * dt;
  // The rate times its own absolute value is a square that keeps its sign, so the damping opposes
  // the turn in both directions. A deeper front edge raises the pitch rate.
  pitch_rate += (righting * (edge_front - edge_back) * length_z / pitch_inertia -
                 pitch_damping * pitch_rate * std::fabs(pitch_rate)) * dt;
  roll_rate += (righting * (edge_right - edge_left) * length_x / roll_inertia -
                roll_damping * roll_rate * std::fabs(roll_rate)) * dt;
  rotate(dt);
}

void floater::float_on_water(float dt) {
  // In water shallower than the draught the floater rests on the ground.
  for (int i = 0; i < 4; ++i) corner_sea[i] = std::max(corner_sea[i], corner_ground[i] + draught_setting);
  float sea_sum = 0, y_sum = 0;
  for (int i = 0; i < 4; ++i) {
    sea_sum += corner_sea[i];
    y_sum += corner_y[i];
  }
  // Zero here is the resting state: the origin plane lies draught_setting below the mean sea.
  // Positive values push up, negative ones down.
  smooth(mean_immersion, (sea_sum - y_sum) / 4.0f - draught_setting);
  for (int i : {0, 3, 1, 2}) smooth(immersion[i], std::clamp(corner_sea[i] - corner_y[i], 0.0f, max_immersion));
  const float* d = immersion;
  edge_right = (d[1] + d[2]) / 2.0f;
  edge_left = (d[3] + d[0]) / 2.0f;
  edge_back = (d[3] + d[2]) / 2.0f;
  edge_front = (d[0] + d[1]) / 2.0f;
  // With a draught of 0.5 m, 3 m of excess immersion would give 58.86 m/s2 and is cut to 50 before
  // the damping is subtracted.
  heave_acceleration =
      std::clamp(heave_frequency * mean_immersion, -max_heave_push, max_heave_push) - heave_damping * heave_speed;
  heave_speed += heave_acceleration * dt;
  local.m[3][1] += heave_speed * dt;
  pitch_rate += (righting * 0.5f * (edge_front - edge_back) * length_z / pitch_inertia -
                 pitch_damping * pitch_rate * std::fabs(pitch_rate)) * dt;
  roll_rate += (righting * 0.5f * (edge_right - edge_left) * length_x / roll_inertia -
                roll_damping * roll_rate * std::fabs(roll_rate)) * dt;
  rotate(dt);
}

void floater::float_six_point(float dt) {
  for (int i = 0; i < 4; ++i) corner_sea[i] = std::max(corner_sea[i], corner_ground[i] + draught_setting);
  const float xs[2] = {box_min.x, box_max.x};
  for (int m = 0; m < 2; ++m) {
    floater_point& p = middles[m];
    const vec3 w = vec3_transform_coord({xs[m], sample_height, 0.0f}, world);
    p.x = w.x;
    p.y = w.y;
    p.z = w.z;
    g_floater_surfaces.sea_height(p.x, p.z, &p.sea);
    g_floater_surfaces.ground_altitude(p.x, p.z, &p.ground);
    p.sea = std::max(p.sea, p.ground);
  }
  float sea_sum = middles[0].sea + middles[1].sea;
  float y_sum = middles[0].y + middles[1].y;
  for (int i = 0; i < 4; ++i) {
    sea_sum += corner_sea[i];
    y_sum += corner_y[i];
  }
  // Corners and middles weigh the same, so the mean is over six points.
  smooth(mean_immersion, (sea_sum - y_sum) / 6.0f - draught_setting);
  auto depth = [this](float sea, float y) { return std::clamp(sea - y, 0.0f, max_immersion); };
  // Order: corner 0, corner 3, left middle, corner 1, corner 2, right middle.
  smooth(immersion[0], depth(corner_sea[0], corner_y[0]));
  smooth(immersion[3], depth(corner_sea[3], corner_y[3]));
  smooth(immersion[4], depth(middles[0].sea, middles[0].y));
  smooth(immersion[1], depth(corner_sea[1], corner_y[1]));
  smooth(immersion[2], depth(corner_sea[2], corner_y[2]));
  smooth(immersion[5], depth(middles[1].sea, middles[1].y));
  const float* d = immersion;
  edge_right = (d[1] + d[2] + d[5]) / 3.0f;
  edge_left = (d[3] + d[0] + d[4]) / 3.0f;
  // The middles lie at local z 0 and have no lever arm for pitch, so they enter the side edges but
  // not the front and back ones.
  edge_back = (d[3] + d[2]) / 2.0f;
  edge_front = (d[0] + d[1]) / 2.0f;
  heave_acceleration =
      std::clamp(heave_frequency * mean_immersion, -max_heave_push, max_heave_push) - heave_damping * heave_speed;
  heave_speed += heave_acceleration * dt;
  local.m[3][1] += heave_speed * dt;
  // The linear term matters for small rocking, where the square fades: with a damping of 5 the two
  // are equal at 0.04 rad/s.
  const float q_pitch = pitch_rate * (pitch_damping * std::fabs(pitch_rate) + linear_rate_damping);
  const float q_roll = roll_rate * (roll_damping * std::fabs(roll_rate) + linear_rate_damping);
  pitch_rate += (righting * 0.5f * (edge_front - edge_back) * length_z / pitch_inertia - q_pitch) * dt;
  roll_rate += (righting * 0.5f * (edge_right - edge_left) * length_x / roll_inertia - q_roll) * dt;
  rotate(dt);
}
