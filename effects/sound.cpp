// The placed sound: loading, keeping the buffer at the frame's place
// relative to the camera while in range, and the designer's marker.
#include "effects/sound.h"

#include <limits>

#include "app/globals.h"
#include "devices/sound_manager.h"
#include "platform/gfx/gfx_device.h"
#include "scene/scene_proxie.h"
#include "scene_graph/owned_frames.h"

namespace {

constexpr float unmeasured_distance = std::numeric_limits<float>::max();

}  // namespace

sound::sound() {
  type = frame_type_sound;
  set_name("sound");
  box_min = local_box_min = {-1, -1, -1};
  box_max = local_box_max = {1, 1, 1};
  radius = local_radius = 1;
  // Unmeasured until the first culling pass: far, so a new looping sound is
  // not heard for a frame wherever it stands.
  camera_distance = unmeasured_distance;
}

sound::~sound() {
  // Released whether or not sound is still on: a sound switched off after
  // this loaded would otherwise keep its buffer for the rest of the run.
  buffer_3d = nullptr;
  g_sound.release_buffer(&buffer);
}

bool sound::load(const char* path) {
  if (!g_sound.sound_on || !path) return false;
  set_name(path);
  // A second load replaces the first file.
  buffer_3d = nullptr;
  g_sound.release_buffer(&buffer);
  if (!g_sound.load_wave(path, &buffer)) return false;
  g_sound.set_volume(buffer, g_sound.volume_sounds);
  if (!looping) g_sound.play_once(buffer);
  // The 3D settings are the buffer's own operations; they are set up here
  // and the minimum distance is applied at the listener's next commit.
  buffer_3d = buffer;
  return g_app.check_hr(buffer_3d->set_min_distance(radius), "animals", __LINE__);
}

void sound::play_once() { g_sound.play_once(buffer); }

frame* sound::compute_radius() {
  frame::compute_radius();
  if (buffer_3d) buffer_3d->set_min_distance(radius);
  return this;
}

void sound::update() {
  frame::update();
  if (active && camera_distance < audible_radii * radius && buffer_3d) {
    if (looping) g_sound.play_looping(buffer);
    vec3 position, velocity;
    g_world.relative_to_camera(this, &position, &velocity);
    buffer_3d->set_3d_position(position.x, position.y, position.z);
    buffer_3d->set_3d_velocity(velocity.x, velocity.y, velocity.z);
  } else if (looping || camera_distance != unmeasured_distance) {
    // A one-shot stopped here is never started again: only looping sounds
    // are restarted above. One that no culling pass has measured yet (an
    // explosion made, loaded and updated in one step) plays on.
    g_sound.stop(buffer);
  }
}

void sound::render() {
  frame::render();
  gfx_device* d = g_app.device;
  if (!d || g_world.design_mode == 0) return;
  d->set_transform(TS_WORLD, &world);
  d->set_render_state(RS_LIGHTING, 0);
  if (show_box)
    g_world.draw_box_3d(local_box_min, local_box_max, world_y() + g_world.origin_offset.y, sound_marker_colour);
  else
    g_world.draw_cross(0, 0, 0, local_radius, sound_marker_colour);
  d->set_render_state(RS_LIGHTING, 1);
}

bool sound::intersect_ray(vec3 direction, vec3 origin, frame** out, float* distance) {
  return intersect_ray_ball(direction, origin, out, distance);
}

void sound::apply_volume() {
  frame::apply_volume();
  if (g_sound.sound_on) g_sound.set_volume(buffer, g_sound.volume_sounds);
}

void sound::stop_sounds() {
  frame::stop_sounds();
  if (g_sound.sound_on) g_sound.stop(buffer);
}

hresult create_sound(frame* parent, sound** out) { return create_owned_frame(parent, out); }
