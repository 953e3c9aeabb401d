// Animation sets from a model file, their keys, and the two-track player.
#include "scene_graph/animation_controller.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/math/math.h"
#include "platform/xfile/xfile.h"

namespace {

// The two keys around `ticks` and the fraction between them; before the
// first key and after the last the end key holds.
template <typename key>
void bracket(const std::vector<key>& keys, double ticks, size_t* a, size_t* b, float* f) {
  // Finds the first key strictly later than `ticks`, so a time equal to a key's picks that key,
  // and among keys of equal time the last. With keys at 0, 10 and 20, ticks 14 gives keys 1 and 2
  // and fraction 0.4. The keys must be sorted and not empty: an empty list would still answer
  // index 0.
  auto later = std::upper_bound(keys.begin(), keys.end(), ticks,
                                [](double t, const key& k) { return t < k.time; });
  size_t hi = static_cast<size_t>(later - keys.begin());
  if (hi == 0) {
    *a = *b = 0;
    *f = 0;
  } else if (hi == keys.size()) {
    *a = *b = keys.size() - 1;
    *f = 0;
  } else {
    *a = hi - 1;
    *b = hi;
    double span = keys[hi].time - keys[hi - 1].time;
    *f = span > 0 ? static_cast<float>((ticks - keys[hi - 1].time) / span) : 0;
  }
}

// Reads keys[a] unchecked, so callers test for an empty list first.
vec3 sample_vector(const std::vector<anim_vector_key>& keys, double ticks) {
  size_t a = 0, b = 0;
  float f = 0;
  bracket(keys, ticks, &a, &b, &f);
  return vec3_lerp(keys[a].value, keys[b].value, f);
}

bool equal_ignoring_case(const std::string& a, const char* b) {
  size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  // The casts matter: tolower is undefined for a negative char, which letters beyond ASCII can be.
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Vectors are rows here, so the leftmost matrix acts first: scale, then turn, then move. Another
// order would scale or turn the translation.
mat4 compose(vec3 s, quat r, vec3 t) {
  return mat4_scaling(s.x, s.y, s.z) * mat4_rotation_quaternion(r) * mat4_translation(t.x, t.y, t.z);
}

}  // namespace

void anim_set::sample(const anim_keyframes& a, double ticks, vec3* scale, quat* rotation, vec3* translation) const {
  *scale = a.scale_keys.empty() ? a.rest_scale : sample_vector(a.scale_keys, ticks);
  *translation = a.translation_keys.empty() ? a.rest_translation : sample_vector(a.translation_keys, ticks);
  if (a.rotation_keys.empty()) {
    *rotation = a.rest_rotation;
    // The rest rotation is already in the matrices' convention, so it skips the conjugation that
    // keys get below.
    return;
  }
  size_t i = 0, j = 0;
  float f = 0;
  bracket(a.rotation_keys, ticks, &i, &j, &f);
  *rotation = quat_normalize(quat_conjugate(quat_slerp(a.rotation_keys[i].value, a.rotation_keys[j].value, f)));
}

uint32_t anim_controller::find_animation_set(const char* name) const {
  if (!name) return anim_no_set;
  for (uint32_t i = 0; i < sets.size(); ++i)
    if (equal_ignoring_case(sets[i].name, name)) return i;
  return anim_no_set;
}

bool anim_controller::set_track_animation_set(uint32_t track, uint32_t set) {
  // Refusing an unknown set leaves the track playing its former one.
  if (track >= anim_track_count || set >= sets.size()) return false;
  tracks[track].set = set;
  return true;
}

bool anim_controller::set_track_enable(uint32_t track, bool enable) {
  if (track >= anim_track_count) return false;
  tracks[track].enabled = enable;
  return true;
}

bool anim_controller::set_track_weight(uint32_t track, float weight) {
  if (track >= anim_track_count) return false;
  // Any value is stored; apply skips a track whose weight is not above 0.
  tracks[track].weight = weight;
  return true;
}

bool anim_controller::set_track_speed(uint32_t track, float speed) {
  if (track >= anim_track_count) return false;
  tracks[track].speed = speed;
  return true;
}

bool anim_controller::set_track_position(uint32_t track, double seconds) {
  if (track >= anim_track_count) return false;
  // Moves no frame by itself: the matrices follow at the next apply or advance_time.
  tracks[track].position = seconds;
  return true;
}

void anim_controller::advance_time(double seconds) {
  // Runs on unscaled time, whereas each track below uses its own speed and a disabled track stands
  // still.
  global_time += seconds;
  for (anim_track& t : tracks)
    if (t.enabled) t.position += seconds * t.speed;
  apply();
}

void anim_controller::apply() const {
  // Each output with the blend gathered so far.
  struct blend {
    mat4* output;
    float weight;
    vec3 scale, translation;
    quat rotation;
  };
  // Results are gathered here first, because a second track may still change a frame and matrices
  // cannot be blended part by part.
  std::vector<blend> blends;
  for (const anim_track& t : tracks) {
    // The test on the set also rejects anim_no_set, and the negated comparison rejects a weight
    // that is not a number.
    if (!t.enabled || !(t.weight > 0) || t.set >= sets.size()) continue;
    const anim_set& set = sets[t.set];
    double ticks = t.position * set.ticks_per_second;
    if (set.period_ticks > 0) {
      // With 4800 ticks per second and a period of 4800, 1.5 s is 7200 ticks and wraps to 2400.
      // fmod keeps the sign, so -1200 needs the period added and becomes 3600. A time exactly at
      // the period wraps to the first tick.
      ticks = std::fmod(ticks, set.period_ticks);
      if (ticks < 0) ticks += set.period_ticks;
    } else {
      ticks = 0;
    }
    for (const anim_keyframes& a : set.animations) {
      if (!a.output) continue;
      vec3 s, p;
      quat r;
      set.sample(a, ticks, &s, &r, &p);
      // Tracks meet on the same matrix, not on the name, so two sets that move one frame are
      // blended.
      auto it = std::find_if(blends.begin(), blends.end(), [&](const blend& b) { return b.output == a.output; });
      if (it == blends.end()) {
        blends.push_back({a.output, t.weight, s, p, r});
        continue;
      }
      float total = it->weight + t.weight;
      // The share of the newcomer in the sum so far: weights 1 and 3 give 3 / 4. The sum cannot be
      // 0, since both weights are above 0.
      float f = t.weight / total;
      it->scale = vec3_lerp(it->scale, s, f);
      it->translation = vec3_lerp(it->translation, p, f);
      it->rotation = quat_normalize(quat_slerp(it->rotation, r, f));
      it->weight = total;
    }
  }
  // The output pointers are borrowed, so the frames must outlive the controller and must not move
  // in memory.
  for (const blend& b : blends) *b.output = compose(b.scale, b.rotation, b.translation);
}

bool build_anim_controller(const x_scene& scene, anim_frame_lookup& frames, anim_controller& out) {
  // Reset before the first test, so a false answer also leaves an empty controller.
  out = anim_controller{};
  if (scene.animation_sets.empty()) return false;
  double tps = scene.ticks_per_second > 0 ? scene.ticks_per_second : 4800;
  for (const x_animation_set& source : scene.animation_sets) {
    // Added even when none of its frames is found, which keeps set indices equal to the file's
    // order.
    anim_set& set = out.sets.emplace_back();
    set.name = source.name;
    set.ticks_per_second = tps;
    for (const x_animation& a : source.animations) {
      mat4* output = a.target.empty() ? nullptr : frames.find_output(a.target);
      if (!output) continue;
      anim_keyframes& k = set.animations.emplace_back();
      k.target = a.target;
      k.output = output;
      vec3 s{1, 1, 1}, t;
      quat r;
      // Reads the frame's present matrix as its rest pose, so the controller must be built before
      // anything animates the frames. A matrix that cannot be split gives only its translation
      // row.
      if (mat4_decompose(s, r, t, *output)) {
        k.rest_scale = s;
        k.rest_rotation = r;
        k.rest_translation = t;
      } else {
        k.rest_translation = {output->m[3][0], output->m[3][1], output->m[3][2]};
      }
      // The period grows to the latest key of any kind in the set, so shorter animations hold
      // their last key until the loop.
      auto note = [&](double time) { set.period_ticks = std::max(set.period_ticks, time); };
      for (const x_vector_key& key : a.scale_keys) {
        k.scale_keys.push_back({static_cast<double>(key.time), key.value});
        note(key.time);
      }
      for (const x_rotation_key& key : a.rotation_keys) {
        k.rotation_keys.push_back({static_cast<double>(key.time), key.rotation});
        note(key.time);
      }
      for (const x_vector_key& key : a.position_keys) {
        k.translation_keys.push_back({static_cast<double>(key.time), key.value});
        note(key.time);
      }
      // Matrix keys only where the animation has no keys of the other
      // kinds, each split into its parts.
      if (k.scale_keys.empty() && k.rotation_keys.empty() && k.translation_keys.empty()) {
        for (const x_matrix_key& key : a.matrix_keys) {
          vec3 ms{1, 1, 1}, mt;
          quat mr;
          // A matrix that cannot be split is dropped whole, keeping the three lists equal in
          // length and times.
          if (!mat4_decompose(ms, mr, mt, key.matrix)) continue;
          double time = key.time;
          k.scale_keys.push_back({time, ms});
          // Conjugated to match rotation keys from the file, because sample conjugates the result
          // back.
          k.rotation_keys.push_back({time, quat_conjugate(mr)});
          k.translation_keys.push_back({time, mt});
          note(time);
        }
      }
      // Keys in time order, as the search expects; files may list them out
      // of order.
      auto by_time = [](const auto& x, const auto& y) { return x.time < y.time; };
      // A stable sort keeps the file's order among keys of equal time, so bracket settles on the
      // one listed last.
      std::stable_sort(k.scale_keys.begin(), k.scale_keys.end(), by_time);
      std::stable_sort(k.rotation_keys.begin(), k.rotation_keys.end(), by_time);
      std::stable_sort(k.translation_keys.begin(), k.translation_keys.end(), by_time);
    }
  }
  // Set 0 exists, as a file without sets has already returned false.
  out.tracks[0].set = 0;
  out.tracks[0].enabled = true;
  out.tracks[0].weight = 1;
  out.tracks[0].speed = 1;
  return true;
}
