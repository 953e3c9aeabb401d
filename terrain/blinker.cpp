// The blinker: its definition file, phases, sectors, light and model, and
// the cache of definition colours.
#include "terrain/blinker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/utilities.h"
#include "ocean_sky/floater.h"
#include "platform/fs/fs.h"
#include "platform/random.h"
#include "scene_graph/mesh.h"
#include "scene_graph/owned_frames.h"
#include "terrain/array.h"
#include "terrain/decal.h"

namespace {

// 2 pi as the sector table stores it.
constexpr float full_turn = 6.2831855f;
// A definition is a few lines; anything longer is not one.
constexpr size_t definition_size_limit = 64 * 1024;
constexpr const char* light_look = "graphics\\light.dds";
constexpr size_t model_name_size = 128;
// Sector colour components are bytes; a file may hold any finite number,
// which is held to this range as it is read.
constexpr float colour_component_max = 255.0f;

// The definition's tokens read as a stream: a number ends at the first
// character that cannot continue it, as the C library's scanner reads.
class definition_reader {
 public:
  explicit definition_reader(std::string text) : text_(std::move(text)) {}
  // On no number, or an infinite or NaN one, returns false with the read position and the output
  // untouched, so the caller's default survives.
  bool real(float* out) {
    skip_blanks();
    const char* start = text_.c_str() + at_;
    char* end = nullptr;
    const float v = std::strtof(start, &end);
    if (end == start || !std::isfinite(v)) return false;
    at_ += static_cast<size_t>(end - start);
    *out = v;
    return true;
  }
  // Stops at the first character that is not a digit: "1.5" gives 1 and leaves ".5" for the next
  // read. The clamp matters where long is wider than 32 bits.
  bool integer(int32_t* out) {
    skip_blanks();
    const char* start = text_.c_str() + at_;
    char* end = nullptr;
    const long v = std::strtol(start, &end, 10);
    if (end == start) return false;
    at_ += static_cast<size_t>(end - start);
    *out = static_cast<int32_t>(std::clamp<long>(v, INT32_MIN, INT32_MAX));
    return true;
  }
  // A token too long for the buffer is cut to size - 1 characters but still consumed whole, so the
  // next read starts after it. The size must be at least 1 for the terminator.
  bool word(char* out, size_t size) {
    skip_blanks();
    size_t n = 0;
    while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_]))) {
      if (n + 1 < size) out[n++] = text_[at_];
      ++at_;
    }
    out[n] = 0;
    return n > 0;
  }

 private:
  void skip_blanks() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  std::string text_;
  size_t at_ = 0;
};

// A definition of the data tree; a path that would leave it is not read.
bool read_definition(const char* path, std::string& text) {
  if (!path || !utilities::is_data_name(path) || !fs_read_whole_file(path, text)) return false;
  // A longer file is cut, not refused: its first 65536 bytes are still parsed.
  if (text.size() > definition_size_limit) text.resize(definition_size_limit);
  // The scanner stops at the first NUL.
  text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
  return true;
}

struct cached_colour {
  std::string path;
  uint32_t colour = 0;
};

std::vector<cached_colour>& colour_cache() {
  static std::vector<cached_colour> cache;
  return cache;
}

// Once the cache is full new colours are dropped rather than replacing old ones, so those paths
// are read from disk at each query.
void remember(const char* path, uint32_t colour) {
  auto& cache = colour_cache();
  if (static_cast<int32_t>(cache.size()) < definition_cache_capacity) cache.push_back({path, colour});
}

// The model file of a name from a definition: "%s.x" in the data tree;
// false for a name that could leave it.
bool model_file(const char* name, char* out, size_t size) {
  if (!name[0] || !utilities::is_data_name(name)) return false;
  // A name holds at most 127 characters when it comes from the reader, so ".x" and the terminator
  // fit.
  char file[model_name_size + 4] = {};
  std::snprintf(file, sizeof file, "%s.x", name);
  utilities::find_resource_file(out, size, file);
  return true;
}

// The translation row of the camera's world matrix.
vec3 camera_position() {
  const mat4& w = *g_world.view_globals.world;
  return {w.m[3][0], w.m[3][1], w.m[3][2]};
}

}  // namespace

blinker::blinker() {
  type = frame_type_blinker;
  set_name("blink");
  phase_end_times[0] = 1.0f;
  phase_end_times[1] = 4.0f;
  phase_lit[0] = 1;
  // A random start between 0 and 3 in the default cycle, which ends at 4, keeps blinkers made
  // together from flashing in step.
  phase_time = static_cast<float>(random_next()) / static_cast<float>(random_max) * 3.0f;
}

blinker::~blinker() { blinker::release(); }

// Reads phases, sectors and the optional model block in file order, then builds the child frames.
// An unreadable file returns before any light is made, and render then draws as a plain frame.
void blinker::load(const char* path, float sx, float sy, float sz) {
  if (!path) return;
  set_name(path);
  std::string text;
  if (!read_definition(path, text)) return;
  definition_reader in(std::move(text));
  bool ok = true;
  // The flag latches: after the first failed read both helpers return false without reading, so no
  // later value is taken from a wrong place in the text.
  auto number = [&](float* v) { return ok = ok && in.real(v); };
  auto whole = [&](int32_t* v) { return ok = ok && in.integer(v); };

  int32_t n = phase_count;
  if (whole(&n)) {
    phase_count = std::clamp(n, 0, blinker_phase_limit);
    for (int32_t i = 0; i < phase_count && ok; ++i) {
      number(&phase_end_times[static_cast<size_t>(i)]);
      whole(&phase_lit[static_cast<size_t>(i)]);
    }
  }
  int32_t m = 0;
  if (whole(&m)) {
    m = std::clamp(m, 0, blinker_sector_limit);
    int32_t read = 0;
    // File sectors fill entries 1 to m; entry 0 and the one after the last are kept for the
    // wrapped copies.
    for (int32_t i = 1; i <= m && ok; ++i) {
      const size_t k = static_cast<size_t>(i);
      float b = 0;
      if (!number(&b)) break;
      // Shifts by one turn at most, to match the 0 to 2 pi bearing that render looks up: -1
      // becomes about 5.28.
      if (b < 0)
        b += full_turn;
      else if (b > full_turn)
        b -= full_turn;
      sector_bearings[k] = b;
      for (float* c : {&sector_red[k], &sector_green[k], &sector_blue[k]})
        if (number(c)) *c = std::clamp(*c, 0.0f, colour_component_max);
      // Counts only sectors whose bearing and three colours were all read; a half-read one is left
      // out of the table.
      if (ok) read = i;
    }
    if (read > 0) {
      const size_t last = static_cast<size_t>(read);
      // The last sector is repeated a turn below and a turn above so that the spans cover the
      // whole circle. Bearings 1 and 4 become -2.28, 1, 4 and 10.28, and a camera at 0.5 gets the
      // last sector's colour. The lookup relies on the file listing bearings in ascending order.
      sector_bearings[0] = sector_bearings[last] - full_turn;
      sector_bearings[last + 1] = sector_bearings[last] + full_turn;
      for (size_t k : {size_t{0}, last + 1}) {
        sector_red[k] = sector_red[last];
        sector_green[k] = sector_green[last];
        sector_blue[k] = sector_blue[last];
      }
      sector_count = read + 2;
    }
  }
  int32_t has_model = 0;
  char model_name[model_name_size] = {};
  float v[12] = {};
  if (whole(&has_model) && has_model != 0) {
    if (!in.word(model_name, sizeof model_name)) ok = false;
    for (float& x : v) number(&x);
    // Lower case makes the search for "float" below independent of how the file spells the name.
    for (char* c = model_name; *c; ++c) *c = static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  }
  if (!ok) g_app.log_message("%s: not a number where one belongs; the rest keeps its defaults", path);
  const float k[3] = {sx, sy, sz};
  // The twelve numbers are four x, y, z triples, so i % 3 picks the matching axis scale: v[4], the
  // model's y scale, is multiplied by sy.
  for (int i = 0; i < 12; ++i) v[i] *= k[i % 3];
  const vec3 model_position{v[0], v[1], v[2]}, model_scale{v[3], v[4], v[5]};
  const vec3 light_position{v[6], v[7], v[8]}, light_size{v[9], v[10], v[11]};

  auto make_light = [&](frame* parent, float w, float h) {
    decal* d = nullptr;
    if (create_decal(parent, &d) != S_OK) return;
    d->width = w;
    d->height = h;
    d->sways = false;
    d->light_mode = true;
    d->load(light_look);
    light_sprite = d;
  };
  char file[260] = {};
  // One failed read anywhere in the definition also ends here in the plain light, since the
  // model's numbers may then be incomplete.
  if (has_model != 0 && ok && model_file(model_name, file, sizeof file)) {
    frame* holder = this;
    floater* f = nullptr;
    // A name containing "float" puts a floater between the blinker and its model and light. If the
    // floater cannot be created, the holder stays the blinker itself.
    if (std::strstr(model_name, "float")) {
      if (create_floater(this, &f) == S_OK) {
        floats = true;
        f->draught_setting = model_scale.y;
        holder = f;
      }
    }
    mesh* body = nullptr;
    if (create_mesh(holder, &body) == S_OK) {
      body->load(file);
      body->set_scale(model_scale.x, model_scale.y, model_scale.z);
      body->set_position(model_position.x, model_position.y, model_position.z);
    }
    make_light(holder, light_size.x, light_size.y);
    if (light_sprite) {
      light_sprite->set_position(light_position.x, light_position.y, light_position.z);
      // Drawn after the model it sits on.
      if (!f) insert_child_last(light_sprite);
    }
    // Done after the model and light are attached and placed, and before the blinker's own bounds
    // below.
    if (f) {
      f->compute_box();
      f->compute_radius();
    }
  } else {
    if (has_model != 0) g_app.log_message("%s: model \"%s\" refused or unread; a plain light", path, model_name);
    make_light(this, 2.0f, 2.0f);
  }
  compute_radius();
  compute_box();
}

// Walks the same token order as load without building frames. The output is emptied first, so a
// false return leaves an empty string when there is a buffer.
bool blinker::read_model_name(const char* path, char* model_path, size_t size) {
  if (!model_path || size == 0) return false;
  model_path[0] = 0;
  std::string text;
  if (!read_definition(path, text)) return false;
  definition_reader in(std::move(text));
  int32_t n = 0;
  float f = 0;
  int32_t i = 0;
  // Two tokens a phase, four a sector; the counts are bounded as the load
  // bounds them, and a failed read ends the walk.
  if (!in.integer(&n)) return false;
  n = std::clamp(n, 0, blinker_phase_limit);
  for (int32_t p = 0; p < n; ++p)
    if (!in.real(&f) || !in.integer(&i)) return false;
  if (!in.integer(&n)) return false;
  n = std::clamp(n, 0, blinker_sector_limit);
  for (int32_t s = 0; s < n; ++s)
    for (int t = 0; t < 4; ++t)
      if (!in.real(&f)) return false;
  int32_t has_model = 0;
  if (!in.integer(&has_model) || has_model == 0) return false;
  char name[model_name_size] = {};
  if (!in.word(name, sizeof name)) return false;
  return model_file(name, model_path, size);
}

// Gives the colour of the first sector that is not black. A path whose file cannot be read is
// cached too, with the unknown colour, while there is room.
bool blinker::definition_color(const char* path, uint32_t* colour) {
  uint32_t c = definition_unknown_colour;
  bool result = false;
  if (!path) {
    if (colour) *colour = c;
    return false;
  }
  for (const cached_colour& e : colour_cache())
    if (e.path == path) {
      if (colour) *colour = e.colour;
      return true;
    }
  std::string text;
  if (read_definition(path, text)) {
    definition_reader in(std::move(text));
    c = 0x7F000000u;
    int32_t n = 0, lit = 0;
    float f = 0;
    bool ok = in.integer(&n);
    n = std::clamp(n, 0, blinker_phase_limit);
    for (int32_t p = 0; ok && p < n; ++p) ok = in.real(&f) && in.integer(&lit);
    int32_t m = 0;
    ok = ok && in.integer(&m);
    m = std::clamp(m, 0, blinker_sector_limit);
    for (int32_t s = 0; ok && s < m; ++s) {
      int32_t r = 0, g = 0, b = 0;
      ok = in.real(&f) && in.integer(&r) && in.integer(&g) && in.integer(&b);
      if (!ok) break;
      if (r != 0 || g != 0 || b != 0) {
        // Packs red, green and blue below a fixed top byte: 255, 128, 0 gives 0x7FFF8000.
        c = 0x7F000000u | (static_cast<uint32_t>(r) & 0xFFu) << 16 | (static_cast<uint32_t>(g) & 0xFFu) << 8 |
            (static_cast<uint32_t>(b) & 0xFFu);
        break;
      }
    }
    result = true;
  }
  remember(path, c);
  if (colour) *colour = c;
  return result;
}

void blinker::clear_definition_cache() { colour_cache().clear(); }

// Without phases, or with a last end time that is not above zero, the light counts as lit,
// matching the steady case in update.
bool blinker::phase_lit_now() const {
  if (phase_count <= 0 || !(phase_end_times[static_cast<size_t>(phase_count - 1)] > 0)) return true;
  return phase_lit[static_cast<size_t>(std::clamp(phase, 0, phase_count - 1))] > 0;
}

// Forgets the sprite before the base release, so a later render takes the path without a light.
void blinker::release() {
  light_sprite = nullptr;
  frame::release();
}

void blinker::update() {
  // A cycle without phases or length shows the light steady.
  const bool cycles = phase_count > 0 && phase_end_times[static_cast<size_t>(phase_count - 1)] > 0;
  if (active && cycles) {
    phase_time += g_world.frame_time;
    // The phase indexes the tables just below, so it is brought into range first in case a load
    // has shortened the cycle.
    phase = std::clamp(phase, 0, phase_count - 1);
    // Moves on by one phase at most per update; after a long frame the following updates catch up.
    if (phase_time > phase_end_times[static_cast<size_t>(phase)]) {
      ++phase;
      if (phase >= phase_count) {
        phase = 0;
        // Subtracting the cycle length instead of zeroing keeps the overshoot: with ends 1 and 4,
        // a time of 4.1 restarts at 0.1.
        phase_time -= phase_end_times[static_cast<size_t>(phase_count - 1)];
      }
    }
  }
  frame::update();
  if (floats && child_count > 0 && children[0]) {
    frame* c = children[0];
    // Recomputed at each update from the first child's current height: at height 2 with radius 3
    // it becomes 5.
    frame::radius = c->local_y() + c->radius;
  }
  if (child_count > 0 && children[0]) children[0]->show_box = show_box;
}

void blinker::render() {
  if (!light_sprite) {
    frame::render();
    return;
  }
  if (sector_count > 0) {
    const vec3 eye = camera_position();
    const vec3 at = light_sprite->world_position();
    // With x as the first argument the bearing is 0 along +z and grows towards +x, seen from the
    // light to the camera.
    camera_bearing = std::atan2(eye.x - at.x, eye.z - at.z);
    if (camera_bearing < 0) camera_bearing += full_turn;
    const int32_t n = std::min(sector_count, 32);
    for (int32_t i = 0; i + 1 < n; ++i) {
      const size_t k = static_cast<size_t>(i);
      // Both ends are inclusive, so no gap opens between sectors; on a shared boundary the earlier
      // entry wins because the loop stops there.
      if (sector_bearings[k] <= camera_bearing && camera_bearing <= sector_bearings[k + 1]) {
        light_sprite->set_color(static_cast<int32_t>(sector_red[k]), static_cast<int32_t>(sector_green[k]),
                                static_cast<int32_t>(sector_blue[k]), 255);
        break;
      }
    }
  }
  light_sprite->active = phase_lit_now() && scene_lights_on();
  frame::render();
  // The flag is lowered just for this draw; setting it back keeps a dark phase from leaving the
  // sprite inactive between renders.
  light_sprite->active = true;
}

hresult create_blinker(frame* parent, blinker** out) { return create_owned_frame(parent, out); }
