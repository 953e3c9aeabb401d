// Animated frame hierarchies: key evaluation, the animation time, and the
// node matrices.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "platform/math/math.h"
#include "scene_graph/anim_clock.h"
#include "scene_graph/sframe.h"

namespace {

float key_time(uint32_t time) { return static_cast<float>(static_cast<int32_t>(time)); }

// The keys around t: t is wrapped by the last key's time, k3 is the first
// key later than that and k2 the one before (both 0 when none is later),
// and f the fraction of the way from k2 to k3.
struct key_pair {
  size_t k2 = 0, k3 = 0;
  float f = 0;
};

template <typename key>
key_pair find_keys(const std::vector<key>& keys, float t) {
  key_pair p;
  if (keys.empty()) return p;
  float last = key_time(keys.back().time);
  // A list whose last key is at 0 has one pose: fmod by 0 would give NaN.
  float tk = last != 0 ? std::fmod(t, last) : 0;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (key_time(keys[i].time) > tk) {
      p.k3 = i;
      p.k2 = i > 0 ? i - 1 : 0;
      break;
    }
  }
  float t2 = key_time(keys[p.k2].time), t3 = key_time(keys[p.k3].time);
  p.f = t3 != t2 ? (tk - t2) / (t3 - t2) : 0;
  return p;
}

}  // namespace

void shierarchy_node::evaluate_track(float t) {
  if (!target) return;
  if (!matrix_keys.empty() && scale_keys.empty() && rotation_keys.empty() && position_keys.empty()) {
    key_pair p = find_keys(matrix_keys, t);
    target->local_matrix = matrix_keys[p.f > 0.5f ? p.k3 : p.k2].matrix;
    return;
  }
  if (scale_keys.empty() && rotation_keys.empty() && position_keys.empty()) return;
  mat4 r = mat4_identity();
  if (!scale_keys.empty()) {
    key_pair p = find_keys(scale_keys, t);
    const scale_key &a = scale_keys[p.k2], &b = scale_keys[p.k3];
    vec3 s = vec3_lerp({a.x, a.y, a.z}, {b.x, b.y, b.z}, p.f);
    r = r * mat4_scaling(s.x, s.y, s.z);
  }
  if (!rotation_keys.empty()) {
    key_pair p = find_keys(rotation_keys, t);
    const rotation_key &a = rotation_keys[p.k2], &b = rotation_keys[p.k3];
    // Files store the conjugate of the rotation the node turns by.
    quat q = quat_slerp({-a.x, -a.y, -a.z, a.w}, {-b.x, -b.y, -b.z, b.w}, p.f);
    r = r * mat4_rotation_quaternion(q);
  }
  if (!position_keys.empty()) {
    key_pair p = find_keys(position_keys, t);
    const position_key &a = position_keys[p.k2], &b = position_keys[p.k3];
    vec3 v = vec3_lerp({a.x, a.y, a.z}, {b.x, b.y, b.z}, p.f);
    r = r * mat4_translation(v.x, v.y, v.z);
  } else {
    const mat4& f = target->file_matrix;
    r = r * mat4_translation(f.m[3][0], f.m[3][1], f.m[3][2]);
  }
  target->local_matrix = r;
}

void SHierarchy::set_time(float t) {
  if (!(std::fabs(t - last_time) > time_threshold)) return;
  for (shierarchy_model* m = models; m; m = m->next)
    for (shierarchy_node* a = m->animations; a; a = a->next_animation) a->evaluate_track(t);
  last_time = t;
  update_world();
}

void SHierarchy::update_frames(shierarchy_node* node, const mat4& parent_matrix) {
  for (; node; node = node->sibling) {
    node->combined = node->local_matrix * parent_matrix * node->post_matrix;
    update_frames(node->first_child, node->combined);
  }
}

void SHierarchy::update_world() {
  frame::update_world();
  if (!current_model || !visible) return;
  for (shierarchy_model* m = models; m; m = m->next) update_frames(m->root, world);
}

void SHierarchy::update() {
  if (visible) {
    if (animate) {
      anim_time = advance_anim_time(anim_time, anim_speed * g_world.frame_time, anim_length, trigger_distance != 0,
                                    trigger_distance > camera_distance || g_app.animation_on,
                                    g_world.design_mode != 0);
      set_time(anim_time);
    }
    // The designer may have moved the object.
    if (g_world.design_mode != 0 && current_model) compute_model_box();
  }
  frame::update();
}
