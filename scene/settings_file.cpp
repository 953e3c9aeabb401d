#include "scene/settings_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "app/globals.h"
#include "platform/fs/fs.h"
#include "scene/number_text.h"

namespace {

// ---- The keys -----------------------------------------------------------

enum class setting_form : uint8_t {
  flag,     // written 0 or 1; on for any number but 0
  integer,  // cut toward zero
  real,     // six significant digits
  wide_fov,  // applied through the camera's field-of-view switch
  // Integers whose written value comes from the window as it is now.
  window_mode,
  window_width,
  window_height,
};

// The owner's field a key stores into; one pointer is set, by the form.
struct setting_target {
  uint8_t* flag = nullptr;
  int32_t* integer = nullptr;
  float* real = nullptr;
};

setting_target flag_at(uint8_t* p) { return {p, nullptr, nullptr}; }
setting_target integer_at(int32_t* p) { return {nullptr, p, nullptr}; }
setting_target real_at(float* p) { return {nullptr, nullptr, p}; }
setting_target no_field() { return {}; }

enum class reach : uint8_t { full_read, pre_read };
enum class gap : uint8_t { none, blank_line };

struct setting_key {
  const char* key;
  setting_form form;
  reach read_by;
  gap after;  // the writer puts a blank line after the key
  setting_target (*target)();
};

// Every value key in the order the file holds them.
const setting_key setting_keys[] = {
    {"[window_mode]", setting_form::window_mode, reach::pre_read, gap::none, [] { return integer_at(&g_app.window_mode); }},
    {"[window_width]", setting_form::window_width, reach::pre_read, gap::none, [] { return integer_at(&g_app.window_width); }},
    {"[window_height]", setting_form::window_height, reach::pre_read, gap::blank_line, [] { return integer_at(&g_app.window_height); }},
    {"[music_on]", setting_form::flag, reach::pre_read, gap::none, [] { return flag_at(&g_sound.music_on); }},
    {"[speech_on]", setting_form::flag, reach::pre_read, gap::none, [] { return flag_at(&g_speech.speech_on); }},
    {"[sound_on]", setting_form::flag, reach::pre_read, gap::blank_line, [] { return flag_at(&g_sound.sound_on); }},
    {"[use_joystick]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_joystick); }},
    {"[dead_zone]", setting_form::real, reach::full_read, gap::none, [] { return real_at(&g_controls.dead_zone); }},
    {"[in_background]", setting_form::flag, reach::pre_read, gap::blank_line, [] { return flag_at(&g_controls.in_background); }},
    {"[volume_wind]", setting_form::integer, reach::full_read, gap::none, [] { return integer_at(&g_sound.volume_wind); }},
    {"[volume_wave]", setting_form::integer, reach::full_read, gap::none, [] { return integer_at(&g_sound.volume_wave); }},
    {"[volume_engine]", setting_form::integer, reach::full_read, gap::none, [] { return integer_at(&g_sound.volume_engine); }},
    {"[volume_sounds]", setting_form::integer, reach::full_read, gap::none, [] { return integer_at(&g_sound.volume_sounds); }},
    {"[volume_music]", setting_form::integer, reach::full_read, gap::blank_line, [] { return integer_at(&g_sound.volume_music); }},
    {"[sleep_time]", setting_form::integer, reach::full_read, gap::none, [] { return integer_at(&g_app.sleep_time); }},
    {"[replay_time]", setting_form::integer, reach::full_read, gap::none, [] { return integer_at(&g_app.replay_time); }},
    {"[color_scheme]", setting_form::integer, reach::full_read, gap::none, [] { return integer_at(&g_app.color_scheme); }},
    {"[transparency]", setting_form::real, reach::full_read, gap::none, [] { return real_at(&g_overlay.transparency); }},
    {"[damping]", setting_form::real, reach::full_read, gap::none, [] { return real_at(&g_world.damping); }},
    {"[viscosity]", setting_form::real, reach::full_read, gap::blank_line, [] { return real_at(&g_world.viscosity); }},
    {"[use_refmap]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_scene.terrain.use_refmap); }},
    {"[use_refrac]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_scene.terrain.use_refrac); }},
    {"[use_waves]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_scene.terrain.use_waves); }},
    {"[use_tiles]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_scene.terrain.use_tiles); }},
    {"[use_displacement]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_scene.terrain.use_displacement); }},
    {"[use_objects_in_ref]", setting_form::flag, reach::full_read, gap::blank_line, [] { return flag_at(&g_scene.terrain.use_objects_in_ref); }},
    {"[use_vertical_sync]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_vertical_sync); }},
    {"[use_anti_aliasing]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_anti_aliasing); }},
    {"[use_caustics]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_caustics); }},
    {"[use_offset]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_offset); }},
    {"[use_arrays]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_arrays); }},
    {"[use_plants]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_plants); }},
    {"[use_shadow]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_shadow); }},
    {"[use_curvature]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_curvature); }},
    {"[use_verbose]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_verbose); }},
    {"[use_console]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_console); }},
    {"[see_controls]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.see_controls); }},
    {"[hide_mouse]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.hide_mouse); }},
    {"[use_info]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_info); }},
    {"[use_buffet]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_buffet); }},
    {"[use_simple_mesh]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_simple_mesh); }},
    {"[use_double_sided]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_double_sided); }},
    {"[limited_ammo]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.limited_ammo); }},
    {"[collision_horn]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.collision_horn); }},
    {"[check_collision]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.check_collision); }},
    {"[check_limits]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.check_limits); }},
    {"[loop_waypoints]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.loop_waypoints); }},
    {"[hide_water]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.hide_water); }},
    {"[see_panel_outside]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.see_panel_outside); }},
    {"[pass_under_bridge]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.pass_under_bridge); }},
    {"[controls_autozero]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.controls_autozero); }},
    {"[resume_realtime]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.resume_realtime); }},
    {"[wave_reduction]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.wave_reduction); }},
    {"[auto_save]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.auto_save); }},
    {"[see_labels]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.see_labels); }},
    {"[see_tips]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.see_tips); }},
    {"[see_waypoints]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.see_waypoints); }},
    {"[check_the_news]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.check_the_news); }},
    {"[wide_fov]", setting_form::wide_fov, reach::full_read, gap::none, no_field},
    {"[real_effects]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.real_effects); }},
    {"[use_3d_arrays]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_3d_arrays); }},
    {"[use_tide]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_tide); }},
    {"[use_dense]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_dense); }},
    {"[use_forecast]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_forecast); }},
    {"[full_color]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.full_color); }},
    {"[old_map_color]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.old_map_color); }},
    {"[controls_delay]", setting_form::flag, reach::full_read, gap::blank_line, [] { return flag_at(&g_app.controls_delay); }},
    {"[num_anchors]", setting_form::integer, reach::full_read, gap::none, [] { return integer_at(&g_scene.num_anchors); }},
    {"[size_anchor]", setting_form::real, reach::full_read, gap::blank_line, [] { return real_at(&g_scene.size_anchor); }},
    {"[max_objects_alt]", setting_form::real, reach::full_read, gap::none, [] { return real_at(&g_world.max_objects_alt); }},
    {"[max_objects_dist]", setting_form::real, reach::full_read, gap::none, [] { return real_at(&g_world.max_objects_dist); }},
    {"[array_complexity]", setting_form::real, reach::full_read, gap::none, [] { return real_at(&g_world.array_complexity); }},
    {"[shadow_alt]", setting_form::real, reach::full_read, gap::none, [] { return real_at(&g_world.shadow_alt); }},
    {"[dense_alt]", setting_form::real, reach::full_read, gap::blank_line, [] { return real_at(&g_world.dense_alt); }},
    {"[buffet_cell_size]", setting_form::real, reach::full_read, gap::none, [] { return real_at(&g_world.buffet_cell_size); }},
    {"[buffet_scale_x]", setting_form::real, reach::full_read, gap::none, [] { return real_at(&g_world.buffet_scale_x); }},
    {"[buffet_scale_y]", setting_form::real, reach::full_read, gap::blank_line, [] { return real_at(&g_world.buffet_scale_y); }},
    {"[min_array_size]", setting_form::real, reach::full_read, gap::none, [] { return real_at(&g_scene.terrain.min_array_size); }},
    {"[max_array_num]", setting_form::integer, reach::full_read, gap::none, [] { return integer_at(&g_scene.terrain.max_array_elements); }},
    {"[array_is_dry]", setting_form::flag, reach::full_read, gap::blank_line, [] { return flag_at(&g_scene.terrain.array_is_dry); }},
    {"[use_scenery_scan]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_scenery_scan); }},
    {"[always_in_view]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.always_in_view); }},
    {"[use_tile_objects]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_tile_objects); }},
    {"[show_cloud_layer]", setting_form::flag, reach::full_read, gap::blank_line, [] { return flag_at(&g_app.show_cloud_layer); }},
    {"[use_external_camera]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_external_camera); }},
    {"[use_external_map]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_external_map); }},
    {"[use_external_radar]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_external_radar); }},
    {"[use_external_horiz]", setting_form::flag, reach::full_read, gap::blank_line, [] { return flag_at(&g_app.use_external_horiz); }},
    {"[use_nmea_out]", setting_form::flag, reach::full_read, gap::none, [] { return flag_at(&g_app.use_nmea_out); }},
    {"[nmea_port]", setting_form::integer, reach::full_read, gap::none, [] { return integer_at(&g_app.nmea_port); }},
    {"[nmea_flags]", setting_form::integer, reach::full_read, gap::blank_line, [] { return integer_at(&g_app.nmea_flags); }},
};

// Text keys after the value keys: the value is the line's first word.
struct text_key {
  const char* key;
  char* (*target)();
  size_t size;
  bool (*allowed)(std::string_view);
};

// A web address of the weather service: http or https, no blanks.
bool weather_url_allowed(std::string_view v) {
  return v.rfind("http://", 0) == 0 || v.rfind("https://", 0) == 0;
}
// The service key goes into a query: letters and digits only.
bool weather_key_allowed(std::string_view v) {
  return std::all_of(v.begin(), v.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

const text_key text_keys[] = {
    {"[weather_url]", [] { return g_world.weather_url; }, sizeof g_world.weather_url, weather_url_allowed},
    {"[weather_key]", [] { return g_world.weather_key; }, sizeof g_world.weather_key, weather_key_allowed},
};

// Stores the first word of a line holding a text key when it fits and is
// allowed; other lines are left to the value keys.
void read_text_keys(const char* line) {
  for (const text_key& k : text_keys) {
    if (!std::strstr(line, k.key)) continue;
    std::string_view v(line);
    const size_t begin = v.find_first_not_of(" \t");
    if (begin == std::string_view::npos) continue;
    v.remove_prefix(begin);
    v = v.substr(0, v.find_first_of(" \t"));
    if (v.empty() || v.size() >= k.size || v == k.key || !k.allowed(v)) continue;
    char* out = k.target();
    std::memcpy(out, v.data(), v.size());
    out[v.size()] = 0;
  }
}

constexpr const char* key_joysticks_num = "[joysticks_num]";
constexpr const char* key_joystick_actions = "[joystick_actions]";
constexpr const char* key_joystick_axes = "[joystick_axes]";
constexpr const char* key_kbd_actions = "[kbd_actions]";

void store(const setting_key& k, float number) {
  setting_target t = k.target();
  switch (k.form) {
    case setting_form::flag:
      *t.flag = number != 0.0f ? 1 : 0;
      break;
    case setting_form::integer:
    case setting_form::window_mode:
    case setting_form::window_width:
    case setting_form::window_height:
      *t.integer = truncate_to_int32(number);
      break;
    case setting_form::real:
      *t.real = number;
      break;
    case setting_form::wide_fov:
      g_scene.set_wide_fov(number != 0.0f);
      break;
  }
}

// ---- Lines and block bodies ----------------------------------------------

// Only this many characters of a line count; the rest of a longer line is
// dropped and the next line is read as usual.
constexpr size_t line_chars = 255;

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The lines of the file for the main loop, and the blank-separated numbers of
// a block body, which may run across line breaks.
class line_source {
 public:
  explicit line_source(FILE* file) : file_(file) {}

  // The next line for the main loop: the line a body gave back, or the next
  // line of the file. False at the end of the file.
  bool next_line() {
    if (replay_from_ != no_replay) {
      size_t from = replay_from_;
      replay_from_ = no_replay;
      std::memmove(text_, text_ + from, std::strlen(text_ + from) + 1);
      pos_ = 0;
      return true;
    }
    return fetch();
  }
  const char* text() const { return text_; }

  // One more line of the file, outside the main loop's count.
  bool next_raw_line() { return fetch(); }

  // A body starts on the line after its header.
  void start_body() { pos_ = std::strlen(text_); }
  // The next token of a body; false at the end of the file.
  bool next_token(std::string_view* token) {
    for (;;) {
      while (text_[pos_] && (is_blank(text_[pos_]))) ++pos_;
      if (text_[pos_]) {
        size_t begin = pos_;
        while (text_[pos_] && !is_blank(text_[pos_])) ++pos_;
        *token = std::string_view(text_ + begin, pos_ - begin);
        return true;
      }
      if (!fetch()) return false;
    }
  }
  // The body met something that is not one of its numbers: the main loop
  // reads the whole line that holds it.
  void give_back_line() { replay_from_ = 0; }
  // The body is complete: the main loop reads what is left of its last line,
  // when anything is.
  void finish_body() {
    while (text_[pos_] && is_blank(text_[pos_])) ++pos_;
    if (text_[pos_]) replay_from_ = pos_;
  }

 private:
  static constexpr size_t no_replay = static_cast<size_t>(-1);

  bool fetch() {
    pos_ = 0;
    size_t n = 0;
    bool any = false;
    int c;
    while ((c = std::getc(file_)) != EOF) {
      any = true;
      if (c == '\n') break;
      if (n < line_chars) text_[n++] = static_cast<char>(c);
    }
    if (n > 0 && text_[n - 1] == '\r') --n;
    text_[n] = 0;
    return any;
  }

  FILE* file_;
  char text_[line_chars + 1] = {};
  size_t pos_ = 0;
  size_t replay_from_ = no_replay;
};

enum class token_result { number, other, end };

bool token_to_text(std::string_view token, char (&text)[64]) {
  if (token.size() >= sizeof text) return false;
  std::memcpy(text, token.data(), token.size());
  text[token.size()] = 0;
  return true;
}

token_result take_whole(line_source& src, int64_t* value) {
  std::string_view token;
  if (!src.next_token(&token)) return token_result::end;
  char text[64];
  if (!token_to_text(token, text) || !scan_whole_number(text, value)) return token_result::other;
  return token_result::number;
}

token_result take_real(line_source& src, float* value) {
  std::string_view token;
  if (!src.next_token(&token)) return token_result::end;
  char text[64];
  const char* end = nullptr;
  if (!token_to_text(token, text) || !scan_number(text, value, &end) || *end) return token_result::other;
  return token_result::number;
}

// Ends a body after a token that was not a number: that line goes back to
// the main loop. At the end of the file there is nothing to give back.
void stop_body(line_source& src, token_result r) {
  if (r == token_result::other) src.give_back_line();
}

// A joystick's name as one line of the file holds it: a longer name is cut
// on writing just as on reading, so that it still matches itself.
void joystick_name_line(const controls& c, int index, char (&name)[line_chars + 1]) {
  c.joystick_name(index, name, sizeof name);
}

// Reads the joystick names after a [joysticks_num] line; true when they are
// the joysticks connected now, in the same order. At most one line per
// joystick slot is taken.
bool joysticks_match(line_source& src, float number, const controls& c) {
  bool match = number == static_cast<float>(c.joystick_count);
  int32_t lines = std::clamp(truncate_to_int32(number), 0, joystick_capacity);
  for (int32_t i = 0; i < lines; ++i) {
    if (!src.next_raw_line()) return false;
    char name[line_chars + 1];
    joystick_name_line(c, i, name);
    if (std::strcmp(src.text(), name) != 0) match = false;
  }
  return match;
}

// The bodies store into `target`, or only read past their numbers when it
// is null (the pre-read). Entries beyond the tables are read and dropped.

void read_joystick_actions(line_source& src, int32_t count, controls* target) {
  src.start_body();
  for (int32_t k = 0; k < count; ++k) {
    int64_t source = 0, button = 0;
    token_result r = take_whole(src, &source);
    if (r == token_result::number) r = take_whole(src, &button);
    if (r != token_result::number) return stop_body(src, r);
    if (target && k < joystick_binding_count) {
      target->role_source[static_cast<size_t>(k)] = static_cast<int16_t>(source);
      target->action_button[static_cast<size_t>(k)] = static_cast<int16_t>(button);
    }
  }
  src.finish_body();
}

void read_joystick_axes(line_source& src, int32_t count, controls* target) {
  src.start_body();
  for (int32_t j = 0; j < count; ++j) {
    int64_t inputs = 0;
    std::array<float, joystick_axis_count> scales{};
    token_result r = take_whole(src, &inputs);
    for (size_t a = 0; a < scales.size() && r == token_result::number; ++a) r = take_real(src, &scales[a]);
    if (r != token_result::number) return stop_body(src, r);
    if (target && j < joystick_capacity) {
      target->inputs_used[static_cast<size_t>(j)] = static_cast<uint16_t>(inputs);
      for (size_t a = 0; a < scales.size(); ++a) target->axis_scale[a][static_cast<size_t>(j)] = scales[a];
    }
  }
  src.finish_body();
}

void read_keyboard_block(line_source& src, int32_t count, controls* target) {
  if (target) {
    target->key_table.fill(0);
    target->command_key.fill(0);
  }
  src.start_body();
  for (int32_t i = 0; i < count; ++i) {
    int64_t command = 0, key = 0;
    token_result r = take_whole(src, &command);
    if (r == token_result::number) r = take_whole(src, &key);
    if (r != token_result::number) return stop_body(src, r);
    // A command or key outside the tables is no binding at all.
    if (!target || command < 0 || command >= command_capacity || key < 0 || key >= key_table_size) continue;
    target->command_key[static_cast<size_t>(command)] = static_cast<int32_t>(key);
    if (key > 0) target->key_table[static_cast<size_t>(key)] = static_cast<int32_t>(command) + 1;
  }
  src.finish_body();
}

// ---- Writing -------------------------------------------------------------

struct written_window {
  int32_t mode, width, height;
};

// In a window: mode 1 and the outer size of the window as it is now (a
// maximised window too); once the window is gone, the size it was given. In
// full screen: mode 0 and the display mode's size.
written_window window_as_written() {
  if (!g_app.windowed) return {0, g_app.window_width, g_app.window_height};
  win_rect r;
  if (g_app.main_window && is_window(g_app.main_window) && get_client_rect(g_app.main_window, &r) &&
      r.right > r.left && r.bottom > r.top) {
    return {1, r.right - r.left + 2 * get_system_metrics(SM_CXFRAME),
            r.bottom - r.top + 2 * get_system_metrics(SM_CYFRAME) + get_system_metrics(SM_CYCAPTION)};
  }
  return {1, g_app.window_width, g_app.window_height};
}

void value_text(const setting_key& k, const written_window& w, char* out, size_t size) {
  setting_target t = k.target();
  switch (k.form) {
    case setting_form::flag:
      std::snprintf(out, size, "%d", *t.flag != 0 ? 1 : 0);
      break;
    case setting_form::integer:
      std::snprintf(out, size, "%d", static_cast<int>(*t.integer));
      break;
    case setting_form::real:
      format_number(out, size, *t.real);
      break;
    case setting_form::wide_fov:
      std::snprintf(out, size, "%d", g_scene.is_wide_fov() ? 1 : 0);
      break;
    case setting_form::window_mode:
      std::snprintf(out, size, "%d", static_cast<int>(w.mode));
      break;
    case setting_form::window_width:
      std::snprintf(out, size, "%d", static_cast<int>(w.width));
      break;
    case setting_form::window_height:
      std::snprintf(out, size, "%d", static_cast<int>(w.height));
      break;
  }
}

void write_joystick_blocks(FILE* f, const controls& c) {
  int n = std::clamp(c.joystick_count, 0, joystick_capacity);
  std::fprintf(f, "%d\t%s\n", n, key_joysticks_num);
  for (int i = 0; i < n; ++i) {
    char name[line_chars + 1];
    joystick_name_line(c, i, name);
    std::fprintf(f, "%s\n", name);
  }
  std::fputs("\n", f);
  std::fprintf(f, "%d\t%s\n", joystick_binding_count, key_joystick_actions);
  for (size_t k = 0; k < joystick_binding_count; ++k)
    std::fprintf(f, "%d\t%d\n", static_cast<int>(c.role_source[k]), static_cast<int>(c.action_button[k]));
  std::fputs("\n", f);
  std::fprintf(f, "%d\t%s\n", joystick_capacity, key_joystick_axes);
  for (size_t j = 0; j < joystick_capacity; ++j) {
    std::fprintf(f, "%u", static_cast<unsigned>(c.inputs_used[j]));
    for (size_t a = 0; a < joystick_axis_count; ++a) {
      char scale[32];
      format_number(scale, sizeof scale, c.axis_scale[a][j]);
      std::fprintf(f, "\t%s", scale);
    }
    std::fputs("\n", f);
  }
}

void write_keyboard_block(FILE* f, const controls& c) {
  int n = std::clamp(c.command_count, 0, command_capacity);
  std::fprintf(f, "%d\t%s\n", n, key_kbd_actions);
  for (int j = 0; j < n; ++j) std::fprintf(f, "%d\t%d\n", j, static_cast<int>(c.command_key[static_cast<size_t>(j)]));
}

}  // namespace

bool read_settings_file(const char* path, settings_reach reach_of_read) {
  FILE* f = fs_fopen(path, "rb");
  if (!f) return false;
  const bool full = reach_of_read == settings_reach::all;
  controls* blocks = full ? &g_controls : nullptr;
  line_source src(f);
  // Joystick blocks apply only after a joystick list that matches.
  bool joysticks_differ = true;
  for (int taken = 0; taken < settings_max_lines && src.next_line(); ++taken) {
    if (full) read_text_keys(src.text());
    float number = 0.0f;
    if (!scan_number(src.text(), &number)) continue;
    for (const setting_key& k : setting_keys) {
      if (!full && k.read_by != reach::pre_read) continue;
      if (std::strstr(src.text(), k.key)) store(k, number);
    }
    // The bodies replace the line text; look for the block keys first.
    const bool names = std::strstr(src.text(), key_joysticks_num) != nullptr;
    const bool actions = std::strstr(src.text(), key_joystick_actions) != nullptr;
    const bool axes = std::strstr(src.text(), key_joystick_axes) != nullptr;
    const bool keyboard = std::strstr(src.text(), key_kbd_actions) != nullptr;
    const int32_t count = truncate_to_int32(number);
    if (names) joysticks_differ = !joysticks_match(src, number, g_controls);
    if (actions && !joysticks_differ) read_joystick_actions(src, count, blocks);
    if (axes && !joysticks_differ) read_joystick_axes(src, count, blocks);
    if (keyboard) read_keyboard_block(src, count, blocks);
  }
  std::fclose(f);
  return true;
}

bool write_settings_file(const char* path) {
  fs_atomic_file out;
  if (!out.open(path)) return false;
  FILE* f = out.file();
  const written_window window = window_as_written();
  for (const setting_key& k : setting_keys) {
    char value[48];
    value_text(k, window, value, sizeof value);
    std::fprintf(f, "%s\t%s\n", value, k.key);
    if (k.after == gap::blank_line) std::fputs("\n", f);
  }
  for (const text_key& k : text_keys) std::fprintf(f, "%s\t%s\n", k.target(), k.key);
  std::fputs("\n", f);
  if (g_controls.joystick_count > 0) write_joystick_blocks(f, g_controls);
  std::fputs("\n", f);
  write_keyboard_block(f, g_controls);
  return out.commit();
}

void scene::load_window_settings() { read_settings_file(settings_file_name, settings_reach::window_keys); }

void scene::load_settings() {
  read_settings_file(settings_file_name, settings_reach::all);
  settings_loaded = 1;
}

void scene::save_settings() { write_settings_file(settings_file_name); }
