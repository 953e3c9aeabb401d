// The robot's script: reading, splitting into lines, the commands and the
// per-update step.
#include "effects/robot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "app/globals.h"
#include "devices/sound_manager.h"
#include "platform/fs/fs.h"
#include "platform/math/math.h"
#include "scene/scene_proxie.h"
#include "scene_graph/sframe.h"

namespace {

// The %f of sscanf also reads "nan" and "inf", so parsed numbers are tested before they can reach
// the model's matrix or the timers.
bool finite_all(std::initializer_list<float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

SHierarchy* animated_model(frame* model) {
  return model && model->type == frame_type_animated_hierarchy ? static_cast<SHierarchy*>(model) : nullptr;
}

// The world point p in the axes of `parent` (world axes without one).
vec3 in_parent_axes(const frame* model, vec3 p) {
  if (frame* parent = model->parent) parent->world_to_local(&p);
  return p;
}

}  // namespace

robot::robot() { type = frame_type_plain; }

robot::~robot() { robot::release(); }

// ---------------------------------------------------------------- script

bool robot::load_script() {
  std::string path = name;
  const size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return false;
  path.replace(dot, std::string::npos, ".txt");
  if (!fs_exists(path) || !read_script(path.c_str())) return false;
  parse_script();
  // A text without a single newline leaves line_count at 0 and is reported as no script.
  return line_count > 0;
}

// Replaces script_text only once the whole file has been read, so a refused or unreadable file
// leaves the former text in place. On return line_starts still holds the offsets of the former
// text: parse_script must run before the next update.
bool robot::read_script(const char* path) {
  uint64_t size = 0;
  if (!fs_file_size(path, size)) return false;
  if (static_cast<int64_t>(size) > robot_script_limit) {
    g_app.log_message("Refused script %s: larger than 1 MiB", path);
    return false;
  }
  std::string text;
  if (!fs_read_whole_file(path, text) || static_cast<int64_t>(text.size()) > robot_script_limit) return false;
  std::free(script_text);
  script_text = static_cast<char*>(std::malloc(text.size() + 1));
  if (!script_text) return false;
  std::memcpy(script_text, text.data(), text.size());
  // The scans in parse_script stop at the first zero, so this byte bounds them, and a zero byte
  // inside the file ends the script there.
  script_text[text.size()] = 0;
  return true;
}

void robot::parse_script() {
  // The counters are cleared before anything can fail: with line_count at 0, update runs no line.
  std::free(line_starts);
  line_starts = nullptr;
  line_count = 0;
  next_line = 0;
  if (!script_text) return;
  int32_t newlines = 0;
  for (const char* c = script_text; *c; ++c)
    if (*c == '\n') ++newlines;
  if (newlines > 0) {
    // One offset more than there are lines, because update takes the end of a line from the next
    // entry. A text of "a", newline, "b", newline gives 0, 2 and 4: the first line is bytes 0 to
    // 1, the second bytes 2 to 3, and 4 closes the last.
    line_starts = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * static_cast<size_t>(newlines + 1)));
    if (!line_starts) return;
    int32_t k = 0;
    line_starts[k++] = 0;
    for (int32_t i = 0; script_text[i]; ++i)
      if (script_text[i] == '\n') line_starts[k++] = i + 1;
    // A last line without a newline is never run.
    line_count = newlines;
  }
  // The floating origin is added so that the value still holds after the origin moves. At x = 100
  // with an offset of 5000 it stores 5100; if the offset is 5050 when set_position runs, the start
  // lies at 50 in the scene.
  if (parent) start_position = parent->world_position() + g_world.origin_offset;
}

// ---------------------------------------------------------------- commands

void robot::execute_line(const char* text) {
  char line[robot_line_limit + 1];
  std::snprintf(line, sizeof line, "%s", text ? text : "");
  frame* model = parent;
  // Both scan targets are as large as the line itself, so no word matched by %119s can overrun
  // them.
  char word[robot_line_limit + 1];
  char argument[robot_line_limit + 1];
  float a = 0, b = 0, c = 0, d = 0;
  int n = 0;
  // The keyword is searched anywhere in the line, not just at its start, so the order of the tests
  // below matters: "play_loop" has to be tried before "play", which it contains.
  auto has = [&](const char* keyword) { return std::strstr(line, keyword) != nullptr; };
  auto one_float = [&] { return std::sscanf(line, "%119s %f", word, &a) == 2 && std::isfinite(a); };

  if (has("set_fps")) {
    if (!one_float()) return;
    fps = a;
    if (SHierarchy* h = animated_model(model)) {
      h->anim_speed = a;
      h->trigger_distance = 0;
    }
  } else if (has("set_speed")) {
    if (one_float()) speed = a;
  } else if (has("on_air")) {
    surface_mode = robot_on_air;
  } else if (has("on_water")) {
    surface_mode = robot_on_water;
  } else if (has("on_ground")) {
    surface_mode = robot_on_ground;
  } else if (has("on_road")) {
    surface_mode = robot_on_road;
  } else if (has("set_sound")) {
    if (std::sscanf(line, "%119s %119s", word, argument) == 2) load_robot_sound(argument);
  } else if (has("play_loop")) {
    g_sound.play_looping(sound_clip);
  } else if (has("play")) {
    g_sound.play_once(sound_clip);
  } else if (has("stop")) {
    g_sound.stop(sound_clip);
  } else if (has("set_frame")) {
    if (!one_float()) return;
    if (SHierarchy* h = animated_model(model)) {
      h->anim_time = a;
      h->trigger_distance = 0;
    }
  } else if (has("set_position")) {
    if (std::sscanf(line, "%119s %f %f %f %f", word, &a, &b, &c, &d) != 5 || !finite_all({a, b, c, d}) || !model)
      return;
    const vec3 world_target = start_position - g_world.origin_offset + vec3{a, b, c};
    const vec3 p = in_parent_axes(model, world_target);
    model->set_rotation(d, 0, 0);
    model->set_position(p.x, p.y, p.z);
  } else if (has("goto")) {
    // Lines count from 0. update has already moved next_line past this line, and the assignment
    // below overrides that step.
    if (std::sscanf(line, "%119s %d", word, &n) != 2) return;
    // A target outside the script ends it.
    next_line = n >= 0 && n < line_count ? n : line_count;
  } else if (has("move")) {
    if (std::sscanf(line, "%119s %f %f %f %f", word, &a, &b, &c, &d) != 5 || !finite_all({a, b, c, d})) return;
    const float distance = std::sqrt(a * a + b * b + c * c);
    elapsed = 0;
    state = robot_moving;
    ready = false;
    if (distance == 0 || !std::isfinite(distance)) {
      // Nothing to travel: the turn is made at once and the move ends at
      // the next update.
      duration = 0;
      move_velocity = {};
      turn_rate = 0;
      if (model) model->rotate_parent_axes(d, 0, 0);
      return;
    }
    // With speed 10, "move 0 0 50 1" covers 50 m in 5 s, at 10 m/s along z, turning 0.2 rad/s. The
    // lower bound of 1 keeps the duration finite at speed 0.
    duration = distance / std::max(speed, 1.0f);
    move_velocity = vec3{a, b, c} * (speed / std::max(distance, 1.0f));
    turn_rate = d / duration;
  } else if (has("wait")) {
    if (!one_float()) return;
    state = robot_waiting;
    duration = a;
    elapsed = 0;
    ready = false;
  }
}

void robot::load_robot_sound(const char* file_name) {
  // One plain file name: it is looked up beside the model and in "sounds".
  if (!file_name || !is_safe_file_name(file_name)) {
    g_app.log_message("Refused robot sound %s", file_name ? file_name : "(none)");
    return;
  }
  // A repeating script names the same file at every pass, and the clip already loaded is then
  // kept. The name is stored before the search, so a file that was not found is not looked for
  // again until another name has been set.
  if (strcasecmp(file_name, sound_name) == 0) return;
  std::snprintf(sound_name, sizeof sound_name, "%s", file_name);
  std::string path;
  const std::string model_path = name;
  const size_t slash = model_path.find_last_of('\\');
  if (slash != std::string::npos) {
    path = model_path.substr(0, slash + 1) + file_name;
    if (!fs_exists(path)) path.clear();
  }
  if (path.empty()) {
    path = std::string("sounds\\") + file_name;
    if (!fs_exists(path)) return;
  }
  if (!g_sound.sound_on) return;
  // Both pointers name the same buffer, so the 3D one is cleared before the buffer goes; if the
  // load below failed, update would otherwise go on using a released buffer.
  sound_clip_3d = nullptr;
  g_sound.release_buffer(&sound_clip);
  if (!g_sound.load_wave(path.c_str(), &sound_clip)) return;
  g_sound.set_volume(sound_clip, g_sound.volume_sounds);
  sound_clip_3d = sound_clip;
  // A failure here costs only the positioning: sound_clip stays and can still be played.
  if (!g_app.check_hr(sound_clip_3d->set_min_distance(100.0f), "robot", __LINE__)) sound_clip_3d = nullptr;
}

// ---------------------------------------------------------------- step

void robot::keep_on_surface(frame* model) {
  if (surface_mode != robot_on_water && surface_mode != robot_on_ground) return;
  // Sampled where the model stands in the world and put back through the
  // parent's axes: tile frames stand away from the world origin.
  const float x = model->world_x(), z = model->world_z();
  float height = 0;
  if (surface_mode == robot_on_water) {
    g_world.sea_surface_height(x, z, &height);
  } else {
    g_world.ground_altitude(x, z, &height);
    g_world.detail_height_at(x, z, &height, height);
  }
  const vec3 p = in_parent_axes(model, {x, height, z});
  // All three coordinates are written, not just the height, since under a tilted parent a vertical
  // shift changes the other local axes too. The matrix is edited directly, so update_world has to
  // follow.
  model->local.m[3][0] = p.x;
  model->local.m[3][1] = p.y;
  model->local.m[3][2] = p.z;
  model->update_world();
}

void robot::update() {
  frame::update();
  frame* model = parent;
  const float dt = g_world.frame_time;
  // One line is run per update, and a line that starts a move or a wait only sets it up: the
  // motion or the waiting begins with the next update.
  if (ready && next_line < line_count && line_starts && script_text) {
    const int32_t start = line_starts[next_line];
    const int32_t end = line_starts[next_line + 1];
    ++next_line;
    char line[robot_line_limit + 1];
    // The length includes the newline, which the scans skip as white space. A longer line is cut
    // at 119 characters, which leaves room for the closing zero.
    const int32_t length = std::min(end - start, robot_line_limit);
    std::memcpy(line, script_text + start, static_cast<size_t>(length));
    line[length] = 0;
    execute_line(line);
  } else if (state == robot_moving) {
    elapsed += dt;
    if (model) {
      const vec3 step = move_velocity * dt;
      model->move_own_axes(step.x, step.y, step.z);
      model->rotate_parent_axes(turn_rate * dt, 0, 0);
      keep_on_surface(model);
    }
    if (elapsed > duration) {
      state = robot_reading;
      ready = true;
    }
  } else if (state == robot_waiting) {
    elapsed += dt;
    if (elapsed > duration) {
      state = robot_reading;
      ready = true;
    }
  }
  if (sound_clip_3d) {
    vec3 position, velocity;
    g_world.relative_to_camera(this, &position, &velocity);
    sound_clip_3d->set_3d_position(position.x, position.y, position.z);
    sound_clip_3d->set_3d_velocity(velocity.x, velocity.y, velocity.z);
  }
}

// ---------------------------------------------------------------- release, sound

void robot::release() {
  std::free(script_text);
  script_text = nullptr;
  std::free(line_starts);
  line_starts = nullptr;
  line_count = next_line = 0;
  // Freed whether or not sound is still on, so nothing is left behind by a
  // sound switched off after loading.
  sound_clip_3d = nullptr;
  g_sound.release_buffer(&sound_clip);
  frame::release();
}

void robot::apply_volume() {
  frame::apply_volume();
  if (g_sound.sound_on && sound_clip) g_sound.set_volume(sound_clip, g_sound.volume_sounds);
}

void robot::stop_sounds() {
  frame::stop_sounds();
  if (g_sound.sound_on) g_sound.stop(sound_clip);
}
