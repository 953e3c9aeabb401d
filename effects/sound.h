#pragma once
// A sound placed in the world: a frame carrying one WAV file played through a
// 3D buffer that follows the frame's position and velocity relative to the
// camera. Scenery objects place looping sounds (a bell, surf, machinery);
// explosions place one-shot sounds. It is heard only while the camera is
// nearer than `audible_radii` times the frame's radius, and keeps full volume
// within its radius, so scaling a sound widens both.
//
// An unscaled sound is a unit ball (box -1..1, radius 1) so that the scenery
// designer can see and pick it. Main thread only.
#include "devices/sound_buffer.h"
#include "platform/result.h"
#include "scene_graph/frame.h"

// The audible range in radii; the camera must be strictly nearer.
constexpr float audible_radii = 15.0f;
// The designer's marker: yellow.
constexpr uint32_t sound_marker_colour = 0xFFFFFF00u;

struct sound : frame {
  // True: plays looping while in range. False: plays once as it loads, and
  // once stopped (by leaving the range) stays silent.
  bool looping = true;
  // The loaded file, owned.
  sound_buffer* buffer = nullptr;
  // The buffer's 3D settings (position, velocity, minimum distance). They
  // are operations of the buffer itself, so this is `buffer` once its 3D
  // side has been set up, and null before: the update places only a sound
  // whose 3D side is ready.
  sound_buffer* buffer_3d = nullptr;

  sound();
  // Frees whatever buffer exists, whether or not sound is still on.
  ~sound() override;

  // Nothing while sound is off (false, the name stays "sound"). Otherwise
  // the frame takes the path as its name and loads the file: false when it
  // cannot be loaded (the frame stays silent). Callers set `looping`, and
  // for explosions the radius, before loading.
  bool load(const char* path);
  void play_once();

  void render() override;
  frame* compute_radius() override;
  void update() override;
  // A ball of the frame's radius around its origin.
  bool intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) override;
  void apply_volume() override;
  void stop_sounds() override;
};

// A new sound, owned by `parent` when one is given; E_FAIL with *out null
// when it cannot be allocated.
hresult create_sound(frame* parent, sound** out);
