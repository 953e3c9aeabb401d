// The program in-process under Xvfb: it starts on its start screen, and a
// click on Resume made of synthetic SDL mouse events either enters the world
// with the menu bar or, when the last position cannot be read, stays on the
// start screen with a notice; in the cruise a key tapped between two frames
// opens its page; a session hosted from the command line takes the start
// screen into the cruise by itself.
#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

#include "app/data_tree.h"
#include "app/globals.h"
#include "app/win_main.h"
#include "gui/main_pages.h"
#include "navigation/navigation.h"
#include "network/netplay.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"
#include "platform/log.h"
#include "scene/scene_render.h"
#include "situations/situation.h"
#include "support_folder.h"
#include "support_free_port.h"
#include "support_program_run.h"

namespace {

enum class outcome { none, notice, cruise, back_at_start, timed_out };

struct run_state {
  int frames = 0;
  int clicked_at = -1;
  bool saw_start_screen = false;
  outcome result = outcome::none;
  // The button clicked: 3 Resume, 4 Exit (whose question Enter answers Yes).
  int button = 3;
  bool answered_quit = false;
  // From the cruise, Escape and Yes back to the start screen.
  bool escape_back = false;
  bool escaped = false;
  // The notice that the settings were not saved, seen while the window
  // still showed, and its text.
  bool settings_notice_seen = false;
  std::string notice_text;
  // In the cruise, taps of these keys (each pressed and released within
  // one frame), one every few frames, and whether each one's page then
  // showed.
  std::vector<std::pair<SDL_Scancode, SDL_Keycode>> taps;
  std::vector<page_handler> tap_pages;
  std::vector<bool> tap_opened;
  int tapped_at = -1;
  // Nothing clicked: the command line enters the cruise by itself, and
  // what the session was at its first cruise frame.
  bool watch_only = false;
  bool session_connected = false, session_host = false;
};
run_state run;

void push_button(SDL_Window* window, int x, int y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(window);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void push_key(SDL_Window* window, SDL_Scancode scancode, SDL_Keycode key) {
  for (bool down : {true, false}) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
}

void push_enter(SDL_Window* window) { push_key(window, SDL_SCANCODE_RETURN, SDLK_RETURN); }

void push_motion(SDL_Window* window, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(window);
  e.motion.x = x;
  e.motion.y = y;
  SDL_PushEvent(&e);
}

bool notice_open() {
  const gui_window* box = g_gui.find_page(message_page);
  return box && box->open;
}

// After each frame's GUI: once the start screen has been drawn, a click on
// the centre of Resume; then the frames until the answer shows.
void gui_then_script() {
  real_world_draw_steps().gui();
  ++run.frames;
  if (run.result != outcome::none) return;
  if (run.frames > 600) {
    run.result = outcome::timed_out;
    post_quit_message(0);
    return;
  }
  if (run.watch_only) {
    if (g_app.at_start_screen || g_gui.handler != main_menu_bar) return;
    run.session_connected = g_netplay.connected;
    run.session_host = g_netplay.is_host;
    run.result = outcome::cruise;
    post_quit_message(0);
    return;
  }
  if (run.clicked_at < 0) {
    if (!g_app.at_start_screen || g_gui.handler != start_screen || run.frames < 3) return;
    run.saw_start_screen = true;
    gfx_viewport v;
    g_app.device->get_viewport(&v);
    // Button i: x from -0.9 W to -0.65 W, y from 0.52 H - 0.24 H i to
    // 0.7 H - 0.24 H i (Resume about -0.11 H in the middle, Exit -0.35 H).
    const float middle = 0.61f - 0.24f * static_cast<float>(run.button);
    const int x = static_cast<int>(v.width * (1.0f - 0.775f) / 2.0f);
    const int y = static_cast<int>(v.height * (1.0f - middle) / 2.0f);
    auto* window = static_cast<SDL_Window*>(native_window(g_app.main_window));
    push_motion(window, x, y);
    push_button(window, x, y, true);
    push_button(window, x, y, false);
    run.clicked_at = run.frames;
    return;
  }
  if (run.button == 4) {
    if (!run.answered_quit && g_gui.find_page(quit_page)) {
      push_enter(static_cast<SDL_Window*>(native_window(g_app.main_window)));
      run.answered_quit = true;
    } else if (run.answered_quit && !run.settings_notice_seen && notice_open()) {
      // The window still shows with the notice: Enter answers it.
      run.settings_notice_seen = is_window_visible(g_app.main_window);
      run.notice_text = g_overlay.message_text;
      push_enter(static_cast<SDL_Window*>(native_window(g_app.main_window)));
    }
    return;
  }
  if (notice_open() && g_app.at_start_screen) {
    run.notice_text = g_overlay.message_text;
    run.result = outcome::notice;
    post_quit_message(0);
  } else if (run.escape_back && run.escaped) {
    if (!run.answered_quit && g_gui.find_page(quit_page)) {
      push_enter(static_cast<SDL_Window*>(native_window(g_app.main_window)));
      run.answered_quit = true;
    } else if (run.answered_quit && g_app.at_start_screen && g_gui.handler == start_screen) {
      run.result = outcome::back_at_start;
      post_quit_message(0);
    }
  } else if (!g_app.at_start_screen && g_gui.handler == main_menu_bar) {
    if (!run.taps.empty()) {
      const size_t done = run.tap_opened.size();
      if (run.tapped_at >= 0 && run.frames < run.tapped_at + 3) return;
      if (run.tapped_at >= 0) run.tap_opened.push_back(g_gui.page_open(run.tap_pages[done]));
      if (run.tap_opened.size() == run.taps.size()) {
        run.result = outcome::cruise;
        post_quit_message(0);
        return;
      }
      const auto& [scancode, key] = run.taps[run.tap_opened.size()];
      push_key(static_cast<SDL_Window*>(native_window(g_app.main_window)), scancode, key);
      run.tapped_at = run.frames;
      return;
    }
    if (run.escape_back) {
      push_key(static_cast<SDL_Window*>(native_window(g_app.main_window)), SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
      run.escaped = true;
      return;
    }
    run.result = outcome::cruise;
    post_quit_message(0);
  }
}

class start_screen_run : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!open_program_display()) GTEST_SKIP() << "no display";
    run = run_state{};
    ASSERT_TRUE(folder.enter("korrin_start_screen_run"));
    ASSERT_TRUE(fs_create_directories("situations"));
    for (const char* f : data_tree_folders) ASSERT_TRUE(fs_create_directories(f)) << f;
    steps = real_world_draw_steps();
    steps.gui = gui_then_script;
    g_scene.draw_steps = &steps;
  }
  void TearDown() override {
    close_program_display();
    folder.leave();
  }
  world_draw_steps steps{};
  private_working_folder folder;
};

TEST_F(start_screen_run, resume_of_an_unreadable_last_position_stays_on_the_start_screen_with_a_notice) {
  FILE* f = fs_fopen("situations/# Last Position.txt", "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("\x01\x02 not a situation", f);
  std::fclose(f);
  EXPECT_EQ(win_main(), 0);
  if (g_app.device == nullptr && !run.saw_start_screen && run.frames == 0) GTEST_SKIP() << "no GL device";
  EXPECT_TRUE(run.saw_start_screen);
  EXPECT_GE(run.clicked_at, 0);
  EXPECT_EQ(run.result, outcome::notice);
}

TEST_F(start_screen_run, resume_without_a_last_position_says_there_is_none) {
  EXPECT_EQ(win_main(), 0);
  if (g_app.device == nullptr && !run.saw_start_screen && run.frames == 0) GTEST_SKIP() << "no GL device";
  EXPECT_TRUE(run.saw_start_screen);
  EXPECT_EQ(run.result, outcome::notice);
  EXPECT_NE(run.notice_text.find("There is no last position yet"), std::string::npos) << run.notice_text;
}

TEST_F(start_screen_run, resume_enters_the_world_with_the_menu_bar) {
  situation s;
  ASSERT_TRUE(write_situation(s, "situations\\# Last Position.txt", ""));
  EXPECT_EQ(win_main(), 0);
  EXPECT_TRUE(run.saw_start_screen);
  EXPECT_EQ(run.result, outcome::cruise);
}

TEST_F(start_screen_run, exit_answered_yes_ends_the_program_with_its_settings_and_no_last_position) {
  run.button = 4;
  EXPECT_EQ(win_main(), 0);
  if (g_app.device == nullptr && !run.saw_start_screen && run.frames == 0) GTEST_SKIP() << "no GL device";
  EXPECT_TRUE(run.saw_start_screen);
  EXPECT_TRUE(run.answered_quit);
  EXPECT_NE(run.result, outcome::timed_out);
  EXPECT_TRUE(fs_exists("qorn.ini"));
  EXPECT_FALSE(fs_exists("situations/# Last Position.txt"));
}

TEST_F(start_screen_run, exit_with_settings_that_cannot_be_written_tells_the_user_and_ends_with_an_error) {
  const std::string old_settings = "1\t[window_mode]\n";
  ASSERT_TRUE(fs_write_file_atomic("qorn.ini", old_settings.data(), old_settings.size()));
  ASSERT_TRUE(fs_set_read_only("qorn.ini", true));
  run.button = 4;
  EXPECT_EQ(win_main(), exit_settings_not_saved);
  if (g_app.device == nullptr && !run.saw_start_screen && run.frames == 0) GTEST_SKIP() << "no GL device";
  EXPECT_TRUE(run.answered_quit);
  EXPECT_TRUE(run.settings_notice_seen) << "the notice showed in the program's window";
  EXPECT_NE(run.notice_text.find("qorn.ini cannot be written (Permission denied)"), std::string::npos)
      << run.notice_text;
  EXPECT_NE(run.result, outcome::timed_out);
  std::string kept;
  ASSERT_TRUE(fs_read_whole_file("qorn.ini", kept));
  EXPECT_EQ(kept, old_settings);
}

TEST_F(start_screen_run, escape_answered_yes_in_the_cruise_goes_back_to_the_start_screen) {
  situation s;
  ASSERT_TRUE(write_situation(s, "situations\\# Last Position.txt", ""));
  run.escape_back = true;
  EXPECT_EQ(win_main(), 0);
  EXPECT_TRUE(run.escaped);
  EXPECT_TRUE(run.answered_quit);
  EXPECT_EQ(run.result, outcome::back_at_start);
}

// A quick typist's tap, or any tap on a loaded machine, comes down and up
// between two frames; it opens its page as a held key does.
TEST_F(start_screen_run, a_key_tapped_within_one_frame_opens_its_page) {
  situation s;
  ASSERT_TRUE(write_situation(s, "situations\\# Last Position.txt", ""));
  run.taps = {{SDL_SCANCODE_G, SDLK_g}, {SDL_SCANCODE_W, SDLK_w}, {SDL_SCANCODE_M, SDLK_m}};
  run.tap_pages = {gps_window_proc, weather_time_page, map_window_proc};
  EXPECT_EQ(win_main(), 0);
  EXPECT_EQ(run.result, outcome::cruise);
  ASSERT_EQ(run.tap_opened.size(), 3u);
  EXPECT_TRUE(run.tap_opened[0]) << "G: the GPS page";
  EXPECT_TRUE(run.tap_opened[1]) << "W: the weather page";
  EXPECT_TRUE(run.tap_opened[2]) << "M: the map";
}

TEST_F(start_screen_run, a_session_hosted_from_the_command_line_enters_the_cruise_with_the_session_running) {
  run.watch_only = true;
  start_options options;
  std::snprintf(options.host_port, sizeof options.host_port, "%s", free_udp_port().c_str());
  EXPECT_EQ(win_main(options), 0);
  if (g_app.device == nullptr && run.frames == 0) GTEST_SKIP() << "no GL device";
  EXPECT_EQ(run.result, outcome::cruise);
  EXPECT_TRUE(run.session_connected);
  EXPECT_TRUE(run.session_host);
  EXPECT_FALSE(g_netplay.network_up) << "the session closes with the program";
}

}  // namespace
