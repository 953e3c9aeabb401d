/*
 * Loads the program's settings from a text file into the global objects that own them, and writes
 * them back in the same layout. One table drives both directions: the reader looks for each key in
 * a line and passes the line's number to store, while the writer walks the table in order and asks
 * value_text for each value. The weather texts have a smaller table and a reader of their own,
 * because their values need not be numbers. The scene methods at the end wrap these two functions
 * and keep the outcome in settings_write_error, from which the notice before exit takes its
 * reason.
 */
#include "scene/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/globals.h"
#include "devices/controls_blocks.h"
#include "platform/fs/fs.h"
#include "platform/number_text.h"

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
  // All three start as null, so a key without a field of its own, such as [wide_fov], can return
  // an empty target.
  uint8_t* flag = nullptr;
  int32_t* integer = nullptr;
  float* real = nullptr;
};

// The braces fill the pointers by position, so these helpers depend on the order flag, integer,
// real in setting_target.
setting_target flag_at(uint8_t* p) { return {p, nullptr, nullptr}; }
setting_target integer_at(int32_t* p) { return {nullptr, p, nullptr}; }
setting_target real_at(float* p) { return {nullptr, nullptr, p}; }
setting_target no_field() { return {}; }

// A pre_read key is stored by both kinds of read, a full_read key by the full one only. A pre_read
// setting changed between the two reads is therefore set again from the file.
enum class reach : uint8_t { full_read, pre_read };
// Layout only: the reader skips a blank line because it holds no number.
enum class gap : uint8_t { none, blank_line };

// One row serves both reading and writing, so a setting added to the table is loaded and saved
// without further code. The row's place decides where its line stands in the file.
struct setting_key {
  // The brackets are part of the text searched for. They keep "[use_arrays]" from being found
  // inside "[use_3d_arrays]".
  const char* key;
  // Must agree with the pointer that target sets: store and value_text choose the pointer by this
  // form and use it without a null test.
  setting_form form;
  reach read_by;
  gap after;  // the writer puts a blank line after the key
  // A function instead of a stored pointer, so the address of the field is worked out when the key
  // is used and not while the table is set up.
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
    {"[in_background]", setting_form::flag, reach::pre_read, gap::blank_line, [] { return flag_at(&g_controls.background_input); }},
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
  // The whole room of the buffer, with the closing zero counted in: a text may have at most size -
  // 1 characters.
  size_t size;
  // Sees the bare word, already cut at blanks and known not to be empty.
  bool (*allowed)(std::string_view);
};

// A web address of the weather service: http or https, no blanks.
bool weather_url_allowed(std::string_view v) {
  // Searching backwards from position 0 can match only at the very start, so this is a test for
  // the prefix. It is case-sensitive, and blanks need no test because the caller has cut the word
  // at the first one.
  return v.rfind("http://", 0) == 0 || v.rfind("https://", 0) == 0;
}
// The service key goes into a query: letters and digits only.
bool weather_key_allowed(std::string_view v) {
  // Explicit ranges keep the test to ASCII whatever the locale is. An empty text would pass here,
  // but read_text_keys turns it away first.
  return std::all_of(v.begin(), v.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// The sizeof values give the room for the text only while these fields are arrays; with pointers
// they would give the size of a pointer.
const text_key text_keys[] = {
    {"[weather_url]", [] { return g_world.weather_url; }, sizeof g_world.weather_url, weather_url_allowed},
    {"[weather_key]", [] { return g_world.weather_key; }, sizeof g_world.weather_key, weather_key_allowed},
};

// Stores the first word of a line holding a text key when it fits and is
// allowed; other lines are left to the value keys.
void read_text_keys(const char* line) {
  // Each refusal below moves on to the next key and leaves the old text in place, so a bad value
  // never clears a setting.
  for (const text_key& k : text_keys) {
    if (!std::strstr(line, k.key)) continue;
    std::string_view v(line);
    const size_t begin = v.find_first_not_of(" \t");
    if (begin == std::string_view::npos) continue;
    v.remove_prefix(begin);
    // When no blank follows, find_first_of gives npos and substr keeps the rest of the line.
    v = v.substr(0, v.find_first_of(" \t"));
    // A word as long as the buffer is refused because the closing zero would not fit: with size 8,
    // seven characters are the most. The comparison with the key covers a line written for an
    // empty text, a tab and then the key, where the key itself is the first word.
    if (v.empty() || v.size() >= k.size || v == k.key || !k.allowed(v)) continue;
    char* out = k.target();
    std::memcpy(out, v.data(), v.size());
    // The view has no closing zero, and the copy above moved only its characters, so the end is
    // set here.
    out[v.size()] = 0;
  }
}

// Puts one number into the setting a row describes. The caller has already dropped NaN and
// infinity, so each form gets a finite number; no range is checked here.
void store(const setting_key& k, float number) {
  setting_target t = k.target();
  switch (k.form) {
    case setting_form::flag:
      *t.flag = number != 0.0f ? 1 : 0;
      break;
    case setting_form::integer:
    // The window keys are stored like plain integers. Only writing treats them differently, by
    // taking the values from written_window.
    case setting_form::window_mode:
    case setting_form::window_width:
    case setting_form::window_height:
      *t.integer = truncate_to_int32(number);
      break;
    case setting_form::real:
      *t.real = number;
      break;
    case setting_form::wide_fov:
      // There is no field to store into: the switch goes through the scene, and value_text asks
      // is_wide_fov for the state when saving.
      g_scene.set_wide_fov(number != 0.0f);
      break;
  }
}

// ---- Writing -------------------------------------------------------------

struct written_window {
  int32_t mode, width, height;
};

// In a window: mode 1 and the outer size of the window as it is now (a
// maximised window too); once the window is gone, the size it was given. In
// full screen: mode 0 and the display mode's size.
written_window window_as_written() {
  // Full screen keeps the stored size, because here it is the display mode's and needs no border
  // added.
  if (!g_app.windowed) return {0, g_app.window_width, g_app.window_height};
  // The rectangle is used only if the window exists, the call succeeds and the area is not empty.
  // On Windows a minimised window has an empty client area, so it falls through to the stored size
  // and is not saved as 0 by 0.
  win_rect r;
  if (g_app.main_window && is_window(g_app.main_window) && get_client_rect(g_app.main_window, &r) &&
      r.right > r.left && r.bottom > r.top) {
    // Adds the borders to the client area: a frame on both sides, and a caption in the height
    // only. With a client area of 800 by 600, a frame of 4 and a caption of 23, this gives 808 by
    // 631.
    return {1, r.right - r.left + 2 * get_system_metrics(SM_CXFRAME),
            r.bottom - r.top + 2 * get_system_metrics(SM_CYFRAME) + get_system_metrics(SM_CYCAPTION)};
  }
  return {1, g_app.window_width, g_app.window_height};
}

// The counterpart of store: turns a row's setting into the text written before its key. Output is
// cut to size by snprintf, and the window forms read w, not the target.
void value_text(const setting_key& k, const written_window& w, char* out, size_t size) {
  setting_target t = k.target();
  switch (k.form) {
    case setting_form::flag:
      // Any non-zero byte is written as 1, so the file holds just 0 or 1 for a flag.
      std::snprintf(out, size, "%d", *t.flag != 0 ? 1 : 0);
      break;
    case setting_form::integer:
      std::snprintf(out, size, "%d", static_cast<int>(*t.integer));
      break;
    case setting_form::real:
      // A NaN or infinity can reach this call too; the writer then leaves the line out and does
      // not use the text.
      format_number(out, size, *t.real);
      break;
    case setting_form::wide_fov:
      std::snprintf(out, size, "%d", g_scene.is_wide_fov() ? 1 : 0);
      break;
    // Comes from the current state of the window, not from g_app.window_mode, which holds what the
    // file last gave.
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

}  // namespace

// Takes the file line by line in one pass: text keys first, then the number at the start, the
// value keys, and last the controls blocks. A file that cannot be opened changes no setting.
bool read_settings_file(const char* path, settings_reach reach_of_read) {
  FILE* f = fs_fopen(path, "rb");
  if (!f) return false;
  // Decides three things below: whether text keys are read, whether full_read rows are stored, and
  // whether the block reader is given the controls to fill.
  const bool full = reach_of_read == settings_reach::all;
  block_line_source src(f);
  controls_block_reader blocks(full ? &g_controls : nullptr, g_controls);
  // The count is tested before a line is fetched, so nothing is read past the limit. Lines that
  // set nothing count as well, since continue still reaches the increment.
  for (int taken = 0; taken < settings_max_lines && src.next_line(); ++taken) {
    // Must come before the number test, which drops lines that start with a word, as the weather
    // address does.
    if (full) read_text_keys(src.text());
    float number = 0.0f;
    // A value that is not a number or infinite sets nothing, as a line
    // without a number does: a damping of "nan" would put every body
    // nowhere.
    if (!scan_number(src.text(), &number) || !std::isfinite(number)) continue;
    for (const setting_key& k : setting_keys) {
      if (!full && k.read_by != reach::pre_read) continue;
      // There is no break after a match, so one line can set several keys, all to the same number.
      // With "1" followed by [use_tide] and [use_dense], both are switched on.
      if (std::strstr(src.text(), k.key)) store(k, number);
    }
    // The source is handed over along with the number so that the block reader can fetch the lines
    // of a body itself; those do not go through this loop's count.
    blocks.take_line(src, number);
  }
  std::fclose(f);
  return true;
}

// Writes value keys, text keys and controls blocks, in that order, to the atomic file's stream.
// The new content takes the place of the old only through the commit at the end.
bool write_settings_file(const char* path) {
  fs_atomic_file out;
  if (!out.open(path)) return false;
  FILE* f = out.file();
  // Taken once before the loop, so that the mode, width and height lines describe the same moment.
  const written_window window = window_as_written();
  for (const setting_key& k : setting_keys) {
    // A value that is not a number is left out; the next start keeps the
    // setting's own.
    const bool written = k.form != setting_form::real || std::isfinite(*k.target().real);
    // Must hold the longest text value_text can make. A 32-bit integer needs at most 12 bytes with
    // its sign and closing zero.
    char value[48];
    value_text(k, window, value, sizeof value);
    if (written) std::fprintf(f, "%s\t%s\n", value, k.key);
    // Stands apart from the test above, so the grouping of the file stays the same when a value is
    // left out.
    if (k.after == gap::blank_line) std::fputs("\n", f);
  }
  // An empty text still gets its line, with nothing before the tab. Reading that line back leaves
  // the setting as it is and does not clear it.
  for (const text_key& k : text_keys) std::fprintf(f, "%s\t%s\n", k.target(), k.key);
  std::fputs("\n", f);
  write_controls_blocks(f, g_controls);
  return out.commit();
}

// The result is dropped on purpose of the design here: without a file the settings keep the values
// they have. It leaves settings_loaded alone, so that field tells of a full load only.
void scene::load_window_settings() { read_settings_file(settings_file_name, settings_reach::window_keys); }

void scene::load_settings() {
  read_settings_file(settings_file_name, settings_reach::all);
  // Set even when the file could not be opened, so it means that the load has been carried out,
  // not that a file was found.
  settings_loaded = 1;
  settings_write_error = 0;
}

bool scene::save_settings() {
  // Cleared first so that an error left by some earlier call is not reported as the reason for
  // this one.
  errno = 0;
  if (write_settings_file(settings_file_name)) {
    settings_write_error = 0;
    return true;
  }
  // EIO stands in when the failure left no errno, so a failed save always leaves a non-zero code.
  // The code is kept before the log call, which may change errno itself.
  settings_write_error = errno ? errno : EIO;
  g_app.log_message("Failed to write %s: %s", settings_file_name, std::strerror(settings_write_error));
  return false;
}

// Saves, and on failure tells the user with a message that names the file and the reason. The
// reason is the code save_settings has just stored, so the save has to run before the text is
// built.
bool scene::save_settings_before_exit() {
  if (save_settings()) return true;
  // The full path is shown because the file name alone would not tell the user which folder cannot
  // be written to.
  const std::string path = fs_working_folder() + "/" + fs_native_path(settings_file_name);
  char text[overlay_text_size];
  // The text is cut to the buffer if the path is very long; the path comes before the reason, so
  // the end is what gets lost.
  std::snprintf(text, sizeof text,
                "Your settings could not be saved: %s cannot be written (%s).\nChanges made in this run are lost "
                "when the program ends.",
                path.c_str(), std::strerror(settings_write_error));
  g_gui.message_box(nullptr, "Settings not saved", text, 1, 0, "");
  g_app.paused = 1;
  // Set together with the pause and only on the failing path; after a good save neither flag is
  // touched.
  g_app.close_after_notice = 1;
  return false;
}
