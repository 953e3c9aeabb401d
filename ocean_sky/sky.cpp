// The sky object: construction, loading and release, and the colour map
// "graphics\color_map.txt".
#include "ocean_sky/sky.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "platform/math/math.h"
#include "platform/net/http.h"
#include "scene_graph/light.h"

namespace {

constexpr const char* color_map_file = "graphics\\color_map.txt";
// A colour map is a few hundred bytes; anything far larger is not one.
constexpr size_t color_map_max_bytes = 65536;
// The scene light's first aim, before the first lighting update (radians).
constexpr float initial_light_yaw = -2.0f;
constexpr float initial_light_pitch = 0.5f;
// Keys lie on a circle of this many units; the lookup key reaches half.
constexpr int32_t key_circle = 240;
constexpr int32_t key_half = 120;

// Whitespace-separated tokens of a text, in order.
class token_reader {
 public:
  explicit token_reader(std::string_view text) : text_(text) {}
  bool next(std::string_view* token) {
    while (pos_ < text_.size() && is_space(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return false;
    const size_t begin = pos_;
    while (pos_ < text_.size() && !is_space(text_[pos_])) ++pos_;
    *token = text_.substr(begin, pos_ - begin);
    return true;
  }
  bool integer(int32_t* value) {
    std::string_view t;
    if (!next(&t)) return false;
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), *value);
    return error == std::errc() && end == t.data() + t.size();
  }

 private:
  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
  std::string_view text_;
  size_t pos_ = 0;
};

// Seven rows of five integers, each followed by the tag; the tags are
// compared once the group is read.
bool read_table(token_reader& in, const char* tag, color_table* out) {
  color_table rows{};
  bool tags_right = true;
  for (auto& row : rows) {
    for (int32_t& v : row)
      if (!in.integer(&v)) return false;
    std::string_view t;
    if (!in.next(&t)) return false;
    if (t != tag) tags_right = false;
  }
  if (!tags_right) return false;
  *out = rows;
  return true;
}

bool read_three(token_reader& in, const char* tag, std::array<int32_t, 3>* out, bool* tag_right) {
  for (int32_t& v : *out)
    if (!in.integer(&v)) return false;
  std::string_view t;
  if (!in.next(&t)) return false;
  *tag_right = t == tag;
  return true;
}

// Keys strictly rising within the circle, the last one above the highest
// lookup key, and no two rows a whole circle apart (a zero span).
bool keys_usable(const color_table& t) {
  for (size_t i = 0; i < t.size(); ++i) {
    const int32_t key = t[i][4];
    if (key < 0 || key > key_circle) return false;
    if (i > 0 && key <= t[i - 1][4]) return false;
  }
  return t[6][4] > key_half && t[6][4] - t[0][4] < key_circle;
}

void clamp_colours(color_table* t) {
  for (auto& row : *t)
    for (size_t c = 0; c < 4; ++c) row[c] = std::clamp(row[c], 0, 255);
}

}  // namespace

sky::sky() : sun_matrix(mat4_identity()), moon_matrix(mat4_identity()) {}

sky::~sky() { release(); }

void sky::load() {
  if (!scene_light && new_light(&scene_light) == S_OK && scene_light) {
    g_world.sun_light = &scene_light->d3d_light;
    scene_light->d3d_light.type = LIGHT_DIRECTIONAL;
    scene_light->set_rotation(initial_light_yaw, initial_light_pitch, 0.0f);
    scene_light->set_range(g_world.far_distance);
    scene_light->set_color(1.0f, 1.0f, 1.0f);
    scene_light->set_enabled(true);
    scene_light->update_world();
  }
  if (!dome_buffer) build_dome();
  if (!light_cone_buffer) build_light_cone();
  if (!sun_texture) g_app.load_texture("graphics\\sun.dds", &sun_texture, 0, false);
  if (!moon_texture) g_app.load_texture("graphics\\moon.dds", &moon_texture, 0, false);
  for (int i = 0; i < lightning_texture_count; ++i) {
    char path[64];
    std::snprintf(path, sizeof path, "graphics\\thund%d.dds", i);
    gfx_texture*& slot = lightning_textures[static_cast<size_t>(i)];
    if (!slot) g_app.load_texture(path, &slot, 0, false);
  }
  set_up_precipitation();
  stars.load();
  build_moon_disc();
  if (!read_color_map(color_map_file)) set_default_color_map();
  clouds.load();
}

void sky::set_up_precipitation() {
  // Bubbles are quads a little ahead of the camera, always there while the
  // caustics show; rain, hail and snow start without particles.
  struct setup {
    ::rain* box;
    const char* texture;
    float half_size, particle_size, fall_speed;
  };
  const setup boxes[] = {{&bubbles, "graphics\\bubble.dds", 2.0f, 0.02f, -0.25f},
                         {&snow, "graphics\\snow.dds", 5.0f, 0.1f, 2.5f},
                         {&hail, "graphics\\hail.dds", 3.0f, 0.03f, 10.0f},
                         {&rain, "graphics\\drop.dds", 3.0f, 0.02f, 10.0f}};
  for (const setup& b : boxes) {
    b.box->half_size = b.half_size;
    b.box->particle_size = b.particle_size;
    b.box->fall_speed = b.fall_speed;
    if (b.box == &bubbles) {
      bubbles.quad_layout = 1;
      bubbles.ahead = 0.5f;
      bubbles.set_intensity(1.0f);
    }
    if (!b.box->vertex_buffer) b.box->init_device_objects(b.texture);
  }
}

void sky::release() {
  // The worker must not outlive the world it would report into.
  if (weather_request) {
    weather_request->cancel();
    weather_request.reset();
  }
  if (scene_light) {
    if (g_world.sun_light == &scene_light->d3d_light) g_world.sun_light = nullptr;
    delete_light(scene_light);
    scene_light = nullptr;
  }
  stars.release();
  clouds.release();
  for (::rain* box : {&bubbles, &rain, &hail, &snow}) box->release();
  for (gfx_vertex_buffer** b : {&dome_buffer, &light_cone_buffer}) {
    if (*b) (*b)->release();
    *b = nullptr;
  }
  dome_vertex_count = light_cone_vertex_count = 0;
  g_app.release_texture(&sun_texture);
  g_app.release_texture(&moon_texture);
  for (gfx_texture*& t : lightning_textures) g_app.release_texture(&t);
}

bool sky::read_color_map(const char* path) {
  std::string text;
  uint64_t size = 0;
  if (!fs_file_size(path, size) || size > color_map_max_bytes || !fs_read_whole_file(path, text)) return false;
  token_reader in(text);
  if (!read_table(in, "[light]", &light_table)) return false;
  if (!read_table(in, "[fog]", &fog_table)) return false;
  if (!read_table(in, "[sky]", &sky_table)) return false;
  std::array<int32_t, 3> fog{}, high{};
  bool fog_tag = false, sky_tag = false;
  if (!read_three(in, "[high_fog]", &fog, &fog_tag) || !read_three(in, "[high_sky]", &high, &sky_tag)) return false;
  if (fog_tag && sky_tag) {
    high_fog = fog;
    high_sky = high;
  }
  clamp_colours(&light_table);
  clamp_colours(&fog_table);
  clamp_colours(&sky_table);
  if (!keys_usable(light_table) || !keys_usable(fog_table) || !keys_usable(sky_table)) {
    g_app.log_message("%s: keys must rise within 0 to 240 and end above 120; built-in colours used", path);
    return false;
  }
  return true;
}

void sky::set_default_color_map() {
  light_table = {{{16, 32, 48, 255, 50},
                  {255, 127, 63, 0, 60},
                  {255, 255, 255, 0, 80},
                  {255, 255, 255, 0, 160},
                  {255, 127, 63, 0, 180},
                  {16, 32, 48, 255, 190},
                  {16, 32, 48, 255, 240}}};
  fog_table = {{{31, 63, 95, 127, 50},
                {255, 127, 0, 127, 60},
                {225, 240, 255, 127, 80},
                {225, 240, 255, 127, 160},
                {255, 127, 0, 127, 180},
                {31, 63, 95, 127, 190},
                {31, 63, 95, 127, 240}}};
  sky_table = {{{0, 0, 0, 255, 50},
                {31, 91, 127, 255, 60},
                {116, 195, 255, 80, 80},
                {116, 195, 255, 80, 160},
                {31, 91, 127, 255, 180},
                {0, 0, 0, 255, 190},
                {0, 0, 0, 255, 240}}};
  high_fog = {127, 165, 225};
  high_sky = {0, 0, 0};
}

std::array<int32_t, 4> color_map_lookup(const color_table& table, int32_t key) {
  size_t i = 0;
  while (i < table.size() && table[i][4] <= key) ++i;
  // Usable tables end above every lookup key; the last row stands for any
  // key beyond.
  if (i == table.size()) return {table[6][0], table[6][1], table[6][2], table[6][3]};
  const size_t p = (i + 6) % 7;
  const int64_t span = (table[i][4] - table[p][4]) % key_circle;
  std::array<int32_t, 4> out{};
  for (size_t c = 0; c < 4; ++c) {
    if (span == 0) {
      out[c] = table[p][c];
      continue;
    }
    const int64_t v = static_cast<int64_t>(table[i][c] - table[p][c]) * (key - table[p][4]) / span + table[p][c];
    out[c] = static_cast<int32_t>(v);
  }
  return out;
}

void sky::shift_origin(float dx, float dy, float dz) {
  // Rain, hail and snow find the camera again on their next update.
  bubbles.shift(dx, dy, dz);
  clouds.shift_origin(dx, dy, dz);
}
