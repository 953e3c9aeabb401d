#include "app/win_main.h"

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/data_tree.h"
#include "app/globals.h"
#include "effects/animal.h"
#include "gui/animals_page.h"
#include "gui/menu_bar.h"
#include "gui/main_pages.h"
#include "gui/network_pages.h"
#include "gui/start_screen.h"
#include "network/nmea_output.h"
#include "platform/fs/fs.h"
#include "platform/log.h"
#include "platform/win/display_loss.h"
#include "platform/win/notice_box.h"
#include "platform/win/resource.h"
#include "scene/scene_services.h"

namespace {

constexpr int string_product_name = 103;
constexpr int string_version = 104;
constexpr int icon_program = 401;

void scene_update() { g_scene.update(); }
void scene_render() { g_scene.render_scene(); }
bool scene_reset() { return g_scene.reset_device(); }

void log_platform_line(const char* line) { g_app.log_message("%s", line); }

bool notice_open() {
  const gui_window* box = g_gui.find_page(message_page);
  return box && box->open;
}

constexpr const char* no_display_text = "No display found: this program needs a display to run (is DISPLAY set?)";

// A reason not to start, told before any window exists: on stderr, and in a
// message box of its own where there is a display to show it, which the
// user's request to end the program (SIGINT, SIGTERM) ends as well.
void tell_user_at_start(const std::string& text, bool display) {
  std::fprintf(stderr, "%s\n", text.c_str());
  if (display && !is_headless())
    message_box_without_windows(text.c_str(), g_app.product_name, MB_OK | MB_ICONERROR);
}

// The display went away under the program. Its window system may not be
// called again and the frame it was in will not finish, so nothing of the
// normal end runs: no shut-down, no settings or last position written
// from a world caught half-way. Only the log is written, whole.
void end_without_display() {
  constexpr const char* text = "The display was lost: the program ends without saving its settings";
  std::fprintf(stderr, "%s\n", text);
  g_app.log_message("%s", text);
  g_app.write_log_file();
}

// The main window goes on screen before start-up, where its mode places it,
// so that the start-up screens are seen from the first status line and the
// device is made at the size the window keeps. Full screen waits for the
// device's reset after start-up; until then the window shows as it was made.
void show_main_window_for_start_up() {
  if (g_app.window_mode >= 1)
    g_app.apply_window_mode();
  else
    show_window(g_app.main_window, SW_SHOW);
  // The size messages of showing reach the window now, while there is no
  // device to reset yet: in the loop they would reset the new device to the
  // size it already has.
  win_msg msg{};
  while (peek_message(&msg, g_app.main_window, WM_SIZE, WM_SIZE, true)) dispatch_message(&msg);
}

// The start screen is a still picture over which the user picks. Drawn
// frame after frame it kept a processor busy (some 40 ms of rasterising a
// frame on the software device), so between two of its frames the loop
// waits for a message, looking every 10 ms: for 3 s after the last one,
// long enough for the fades of the pages and the preview, it draws ten
// frames a second; after that one a second, for the news that arrives.
constexpr uint32_t start_screen_busy_frame_ms = 100;
constexpr uint32_t start_screen_idle_frame_ms = 1000;
constexpr uint32_t start_screen_busy_ms = 3000;
constexpr uint32_t start_screen_look_ms = 10;

// The tick count wraps at 31 bits.
uint32_t ms_since(uint32_t then) { return (get_tick_count() - then) & 0x7FFFFFFFu; }

void wait_at_start_screen(const frame_steps& steps, uint32_t frame_began, uint32_t last_message,
                          bool* handed_back) {
  const bool idle = ms_since(last_message) >= start_screen_busy_ms;
  const uint32_t frame_ms = idle ? start_screen_idle_frame_ms : start_screen_busy_frame_ms;
  // What a cruise freed (some 80 MB after the fleet, much of it let go by
  // the graphics driver in the frames after) stays with the process unless
  // handed back; once the start screen is idle it is, once a visit.
  if (!g_app.at_start_screen) {
    *handed_back = false;
  } else if (idle && !*handed_back) {
    *handed_back = true;
    malloc_trim(0);
  }
  win_msg msg{};
  while (g_app.at_start_screen && !g_app.halted && ms_since(frame_began) < frame_ms &&
         !peek_message(&msg, nullptr, 0, 0, false))
    steps.sleep(start_screen_look_ms);
}

// A cruise's short-lived blocks (the rasteriser's and the draws' vertices,
// over 1 GB a second) wander over the heap's free pages and make them
// resident again, 30 to 40 MB a minute; once a minute those are handed
// back, 10 to 50 ms. Every 10 s did not keep a quarter of an hour's growth
// lower (38 MB, against 33 to 81 once a minute) and stalled the frame six
// times as often. What the rasteriser's kept scenes hold stays in use:
// after a let-go of every scene during a cruise the fleet drew 14 frames a
// second against 19 to 20, and each let-go stalled a frame 100 to 300 ms.
constexpr uint32_t cruise_hand_back_ms = 60000;

}  // namespace

bool hand_back_heap_while_cruising(uint32_t* last) {
  // The times count from the cruise's start.
  if (g_app.at_start_screen) *last = get_tick_count();
  if (ms_since(*last) < cruise_hand_back_ms) return false;
  malloc_trim(0);
  *last = get_tick_count();
  return true;
}

const frame_steps& scene_frame_steps() {
  static const frame_steps steps{scene_update, scene_render, scene_reset, sleep_ms};
  return steps;
}

window_class main_window_class() {
  window_class cls;
  cls.style = CS_HREDRAW | CS_VREDRAW;
  cls.proc = main_window_proc;
  cls.icon_id = icon_program;
  std::strncpy(cls.class_name, g_app.product_name, sizeof cls.class_name - 1);
  return cls;
}

int run_message_loop(const frame_steps& steps) {
  win_msg msg{};
  uint32_t last_message = get_tick_count();
  bool handed_back = false;
  uint32_t cruise_handed_back = get_tick_count();
  while (msg.message != WM_QUIT) {
    if (peek_message(&msg, nullptr, 0, 0, true)) {
      last_message = get_tick_count();
      translate_message(&msg);
      dispatch_message(&msg);
      continue;
    }
    if (g_app.halted) {
      steps.sleep(100);
      continue;
    }
    const uint32_t frame_began = get_tick_count();
    steps.update();
    steps.render();
    if (g_app.close_after_notice && !notice_open()) {
      g_app.close_after_notice = 0;
      g_app.halted = 1;
      destroy_window(g_app.main_window);
      continue;
    }
    // A negative [sleep_time] from the settings file would sleep for weeks.
    steps.sleep(g_app.sleep_time > 0 ? static_cast<uint32_t>(g_app.sleep_time) : 0);
    hand_back_heap_while_cruising(&cruise_handed_back);
    wait_at_start_screen(steps, frame_began, last_message, &handed_back);
    if (g_app.reset_pending) steps.reset_device();
  }
  return static_cast<int>(msg.wp);
}

lresult main_window_proc(hwnd window, uint32_t message, wparam wp, lparam lp) {
  g_scene.handle_window_message(window, message, wp, lp);
  // While a cruise shows the menu bar, F10 walks its menus (the GUI has just
  // had it) and does not reach the system's key-menu pause.
  if ((message == WM_SYSKEYDOWN || message == WM_SYSKEYUP) && wp == static_cast<wparam>(VK_F10) &&
      menu_bar_takes_f10(&g_gui))
    return 0;
  switch (message) {
    case WM_DESTROY:
      g_app.halted = 1;
      post_quit_message(0);
      return 0;
    case WM_SIZE:
      if (wp == SIZE_MINIMIZED) {
        g_app.halted = 1;
      } else if (g_app.halted) {
        // Back from the minimised state: no device reset.
        g_app.halted = 0;
      } else {
        g_scene.reset_device();
      }
      break;
    case WM_ACTIVATE:
      g_controls.set_acquired(wp != 0);
      break;
    case WM_CLOSE:
      // Asked again while the notice about the settings shows, the window
      // closes at once.
      if (!g_app.close_after_notice) {
        g_scene.save_situation("situations\\# Last Position.txt", nullptr, true);
        // Written while the window still shows, so that a failure can be
        // told; the window then waits for the notice to be answered.
        if (g_scene.settings_loaded && !g_scene.save_settings_before_exit()) return 0;
      }
      g_app.close_after_notice = 0;
      g_app.halted = 1;
      destroy_window(window);
      return 0;
    case WM_SYSCOMMAND:
      if ((wp & 0xFFF0) == SC_KEYMENU) {
        g_app.paused = !g_app.paused;
        g_world.set_status_text(g_app.paused ? "Simulation is paused" : "Simulation is restored");
        return 0;
      }
      break;
    case MM_MCINOTIFY:
      if (wp == MCI_NOTIFY_SUCCESSFUL) g_world.play_next_music();
      break;
    default:
      break;
  }
  return def_window_proc(window, message, wp, lp);
}

namespace {

constexpr const char* usage_text =
    "usage: korrin [--hour H] [--situation NAME | --resume] [--host PORT | --join ADDRESS:PORT]\n"
    "  --hour H          the local clock when the cruise starts, H from 0 to 24\n"
    "  --situation NAME  enter situations/NAME.txt at once, without the start screen\n"
    "  --resume          enter the last position at once, without the start screen\n"
    "  --host PORT       host a netplay session on the UDP port (1 to 65535)\n"
    "  --join ADDRESS:PORT  join the netplay session at that address (dotted or a host name)\n";

// An option's value, given as "--name value" or "--name=value".
bool option_value(std::string_view name, int argc, const char* const* argv, int* i, std::string_view* value) {
  std::string_view arg(argv[*i]);
  if (arg == name) {
    if (*i + 1 >= argc) return false;
    *value = argv[++*i];
    return true;
  }
  if (arg.size() > name.size() && arg.substr(0, name.size()) == name && arg[name.size()] == '=') {
    *value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

bool plain_situation_name(std::string_view name) {
  if (name.empty() || name.size() >= static_cast<size_t>(start_situation_size) || !is_safe_file_name(name))
    return false;
  for (char c : name)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  return true;
}

// "1" to "65535" in digits, copied into `out`.
bool port_text(std::string_view text, char (&out)[8]) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535)
    return false;
  std::snprintf(out, sizeof out, "%u", value);
  return true;
}

bool host_name_text(std::string_view name) {
  if (name.empty() || name.size() >= 256) return false;
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-')) return false;
  return true;
}

}  // namespace

bool parse_command_line(int argc, const char* const* argv, start_options* options) {
  start_options parsed;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg(argv[i]);
    std::string_view value;
    if (arg == "--resume") {
      parsed.resume = true;
    } else if (option_value("--situation", argc, argv, &i, &value)) {
      if (!plain_situation_name(value)) {
        std::fprintf(stderr, "--situation takes the plain name of a file in situations/, without .txt\n%s",
                     usage_text);
        return false;
      }
      std::snprintf(parsed.situation, sizeof parsed.situation, "%.*s", static_cast<int>(value.size()), value.data());
    } else if (option_value("--host", argc, argv, &i, &value)) {
      if (!port_text(value, parsed.host_port)) {
        std::fprintf(stderr, "--host takes a port from 1 to 65535\n%s", usage_text);
        return false;
      }
    } else if (option_value("--join", argc, argv, &i, &value)) {
      const size_t colon = value.rfind(':');
      if (colon == std::string_view::npos || !host_name_text(value.substr(0, colon)) ||
          !port_text(value.substr(colon + 1), parsed.join_port)) {
        std::fprintf(stderr, "--join takes ADDRESS:PORT, a dotted address or host name and a port\n%s", usage_text);
        return false;
      }
      std::snprintf(parsed.join_address, sizeof parsed.join_address, "%.*s", static_cast<int>(colon), value.data());
    } else if (option_value("--hour", argc, argv, &i, &value)) {
      float hour = 0;
      const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), hour);
      if (error != std::errc() || end != value.data() + value.size() || !(hour >= 0.0f && hour <= 24.0f)) {
        std::fprintf(stderr, "--hour takes an hour from 0 to 24\n%s", usage_text);
        return false;
      }
      parsed.hour = hour;
    } else {
      std::fprintf(stderr, "unknown option %.*s\n%s", static_cast<int>(std::min<size_t>(arg.size(), 64)), arg.data(),
                   usage_text);
      return false;
    }
  }
  if (parsed.host_port[0] && parsed.join_address[0]) {
    std::fprintf(stderr, "--host and --join exclude each other\n%s", usage_text);
    return false;
  }
  if (parsed.resume && parsed.situation[0]) {
    std::fprintf(stderr, "--situation and --resume exclude each other\n%s", usage_text);
    return false;
  }
  *options = parsed;
  return true;
}

namespace {

// The start screen, and over it the situation the command line names; the
// hour waits for the cruise. A situation that cannot be read leaves the
// start screen with its notice.
void enter_first_screen(const start_options& options) {
  set_cruise_start_hour(options.hour);
  g_gui.set_page(start_screen);
  char path[start_situation_size + 32] = {};
  if (options.resume)
    std::snprintf(path, sizeof path, "%s", "situations\\# Last Position.txt");
  else if (options.situation[0])
    std::snprintf(path, sizeof path, "situations\\%s.txt", options.situation);
  if (path[0]) start_cruise_from_file(&g_gui, path);
  const bool host = options.host_port[0] != 0;
  if (host || options.join_address[0])
    start_netplay_session(host, g_netplay.player_name[0] ? g_netplay.player_name : "This Player", options.join_address,
                          host ? options.host_port : options.join_port);
}

}  // namespace

int win_main(const start_options& options) {
  set_platform_log_sink(log_platform_line);
  set_display_lost_handler(end_without_display, exit_no_display);
  load_string(string_product_name, g_app.product_name, sizeof g_app.product_name);
  load_string(string_version, g_app.version_text, sizeof g_app.version_text);
  // Headless mode is only ever asked for by the caller (tests); the program
  // itself has nothing to show without a display and says so.
  const bool display = is_headless() || (win_init() && has_display());

  // Nothing is written into a folder that does not hold the data tree: a
  // start in the wrong folder leaves it as it was.
  if (const std::string missing = missing_data_tree_folders(); !missing.empty()) {
    tell_user_at_start(data_tree_missing_text(fs_working_folder(), missing), display);
    g_app.log_to_file = 0;
    win_shutdown();
    return exit_no_data_tree;
  }
  // One run per data tree: a second would share qorn.ini and the log with
  // the first, and whichever ended last would overwrite the other's.
  fs_file_lock instance;
  const fs_file_lock::result lock = instance.take(instance_lock_file);
  if (lock == fs_file_lock::result::held_elsewhere) {
    tell_user_at_start(already_running_text(fs_working_folder()), display);
    g_app.log_to_file = 0;
    win_shutdown();
    return exit_already_running;
  }
  if (lock == fs_file_lock::result::failed)
    g_app.log_message("Could not lock %s (%s): a second run on this folder would go unnoticed", instance_lock_file,
                      std::strerror(errno));
  install_log_on_fatal_signal(&g_app);
  g_app.start_log_file();

  if (!display) {
    g_app.log_message("%s", no_display_text);
    std::fprintf(stderr, "%s\n", no_display_text);
    g_app.write_log_file();
    win_shutdown();
    return exit_no_display;
  }
  g_app.read_screen_metrics();
  g_app.instance = &g_app;
  // The default key of every command; the settings file read at start-up
  // puts the user's keys in their place.
  g_controls.build_command_list();
  // The animals page adds creatures of the kind chosen.
  set_animal_maker(make_animal_of_kind);
  g_scene.load_window_settings();
  register_class(main_window_class());
  int x = (g_app.screen_width - g_app.window_width) / 2;
  int y = (g_app.screen_height - g_app.window_height) / 2;
  g_app.main_window = create_window(0, g_app.product_name, g_app.product_name, WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, x, y,
                                    g_app.window_width, g_app.window_height, nullptr);
  if (!g_app.main_window) return 0;
  set_main_window(g_app.main_window);
  show_main_window_for_start_up();
  g_scene.situation_follows_start = !options.start_screen;
  if (!g_scene.start_up()) {
    unregister_class(g_app.product_name);
    return 0;
  }
  if (!options.start_screen) {
    // Straight into the world: where the program was left, else the
    // harbour departure.
    // Without any situation the camera stays over the first scenery, with
    // what stands on it.
    if (!g_scene.load_start_situation()) g_scene.place_camera_over_first_scenery();
    if (options.hour >= 0.0f) {
      // The hour asked for is the local clock where the camera starts: take
      // that place's time zone first, or the first frame would move the
      // clock by the zone change.
      follow_time_zone(g_world);
      g_world.time_of_day = options.hour;
      g_world.wrap_time_of_day();
    }
  } else {
    enter_first_screen(options);
  }
  if (g_app.window_mode < 1) g_app.apply_window_mode();
  g_app.create_external_windows();
  if (g_app.use_nmea_out) nmea_output::start(g_app.nmea_port);
  int code = run_message_loop(scene_frame_steps());
  // The peers hear that this program goes while the scene still stands.
  g_netplay.close();
  g_scene.shut_down();
  nmea_output::stop();
  // Settings that could not be written end the run with an error as well
  // as the notice the user saw.
  if (code == 0 && g_scene.settings_write_error) code = exit_settings_not_saved;
  return code;
}
