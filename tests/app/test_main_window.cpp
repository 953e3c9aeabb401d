/*
 * Runs the main window, its message loop and the external windows without a display.
 * run_message_loop gets its update, render, reset and sleep steps from a frame_steps table, so the
 * tests pass in steps that count calls or that move a pinned clock. Those loops end from inside
 * the sleep step, which posts a quit message, so a loop that never slept would not return. The
 * fixture rebuilds the window and clears g_app and the counters before each test, since all of
 * these are global. Other tests send messages straight to the windows and check the state they
 * leave in g_app, g_controls, g_gui and g_scene.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "app/globals.h"
#include "app/win_main.h"
#include "network/nmea_output.h"

namespace {

struct recorded_steps {
  int updates = 0;
  int renders = 0;
  int resets = 0;
  std::vector<uint32_t> sleeps;
  // The loop ends by a quit posted from inside a step after this many sleeps.
  size_t quit_after_sleeps = 3;
};
// The steps are lambdas at namespace scope and cannot capture anything, so they record into this
// global. SetUp assigns a fresh object to it, which also puts quit_after_sleeps back to 3.
recorded_steps rec;

const frame_steps test_steps{
    [] { ++rec.updates; },
    [] { ++rec.renders; },
    [] {
      ++rec.resets;
      // The step clears the request itself, as a reset that succeeded; a test can therefore expect
      // a single call over several passes.
      g_app.reset_pending = 0;
      return true;
    },
    [](uint32_t ms) {
      rec.sleeps.push_back(ms);
      // The test for equality posts the quit message once. Its code, 7, is what run_message_loop
      // returns, which tells this end from a closed window's 0.
      if (rec.sleeps.size() == rec.quit_after_sleeps) post_quit_message(7);
    },
};

// A clock that only the loop's sleeps move, for the waits of the start
// screen; the loop quits once it reads 8 s.
uint32_t clock_ms = 0;
std::vector<uint32_t> render_times;
// Time at which the sleep step posts one mouse move; 0 means no input.
uint32_t input_at_ms = 0;

const frame_steps clocked_steps{
    [] {},
    [] { render_times.push_back(clock_ms); },
    [] { return true; },
    [](uint32_t ms) {
      clock_ms += ms;
      // The pinned tick count has to move together with clock_ms, or the loop's own time checks
      // would stand still while it sleeps.
      pin_tick_count(clock_ms);
      if (input_at_ms != 0 && clock_ms >= input_at_ms) {
        // Cleared before posting, so the input arrives only once although the clock stays past
        // that time.
        input_at_ms = 0;
        post_message(g_app.main_window, WM_MOUSEMOVE, 0, make_lparam(400, 300));
      }
      if (clock_ms >= 8000) post_quit_message(7);
    },
};

class main_window_test : public ::testing::Test {
 protected:
  // Headless mode is set before any window is made. Windows, state and the window class left by an
  // earlier test go first, so that registering and creating start from nothing.
  void SetUp() override {
    set_headless(true);
    win_shutdown();
    g_app.reset();
    std::strcpy(g_app.product_name, "Marivane");
    g_world.status_text[0] = 0;
    g_app.use_external_camera = g_app.use_external_map = g_app.use_external_radar = g_app.use_external_horiz = 0;
    rec = recorded_steps{};
    unregister_class("Marivane");
    ASSERT_TRUE(register_class(main_window_class()));
    g_app.main_window = create_window(0, "Marivane", "Marivane", WS_OVERLAPPEDWINDOW, 0, 0, 800, 600, nullptr);
    ASSERT_NE(g_app.main_window, nullptr);
    set_main_window(g_app.main_window);
  }
  // The options are cleared before create_external_windows, which then closes any external window
  // still open. The classes are unregistered last, once no window uses them. Unpinning gives later
  // tests the real clock back.
  void TearDown() override {
    unpin_tick_count();
    g_app.at_start_screen = 0;
    g_app.use_external_camera = g_app.use_external_map = g_app.use_external_radar = g_app.use_external_horiz = 0;
    g_app.create_external_windows();
    win_shutdown();
    for (int i = 0; i < external_window_count; ++i) unregister_class(external_window_title(i));
    unregister_class("Marivane");
  }
  // Takes out the messages that are already queued, such as those from creating the window, so
  // that the loop meets only what the test posts. A quit message ends it too, and is removed from
  // the queue by then.
  void drain() {
    win_msg m;
    while (peek_message(&m, nullptr, 0, 0, true) && m.message != WM_QUIT) dispatch_message(&m);
  }
};

TEST_F(main_window_test, loop_runs_update_render_and_sleep_time_per_pass) {
  g_app.sleep_time = 5;
  drain();
  EXPECT_EQ(run_message_loop(test_steps), 7);
  EXPECT_EQ(rec.updates, 3);
  EXPECT_EQ(rec.renders, 3);
  EXPECT_EQ(rec.sleeps, (std::vector<uint32_t>{5, 5, 5}));
  EXPECT_EQ(rec.resets, 0);
}

TEST_F(main_window_test, negative_sleep_time_only_yields) {
  // A negative time must become 0 and not be converted to a huge unsigned wait.
  g_app.sleep_time = -5;
  drain();
  run_message_loop(test_steps);
  EXPECT_EQ(rec.sleeps, (std::vector<uint32_t>{0, 0, 0}));
}

TEST_F(main_window_test, halted_loop_sleeps_100_ms_and_draws_nothing) {
  drain();
  // Minimizing sets halted, and the loop then waits a fixed 100 ms per pass in place of
  // sleep_time.
  send_message(g_app.main_window, WM_SIZE, SIZE_MINIMIZED, 0);
  ASSERT_EQ(g_app.halted, 1);
  run_message_loop(test_steps);
  EXPECT_EQ(rec.updates, 0);
  EXPECT_EQ(rec.renders, 0);
  EXPECT_EQ(rec.sleeps, (std::vector<uint32_t>{100, 100, 100}));
}

TEST_F(main_window_test, messages_are_dispatched_before_any_frame) {
  drain();
  // The WM_SIZE restore clears halted before the first idle pass.
  g_app.halted = 1;
  post_message(g_app.main_window, WM_SIZE, SIZE_RESTORED, make_lparam(800, 600));
  // One sleep allows one pass. Had that pass still been halted, it would have slept without an
  // update and the count below would be 0.
  rec.quit_after_sleeps = 1;
  run_message_loop(test_steps);
  EXPECT_EQ(g_app.halted, 0);
  EXPECT_EQ(rec.updates, 1);
}

TEST_F(main_window_test, paused_simulation_keeps_the_loop_running) {
  drain();
  // Pausing differs from halting: updates and frames go on at the full count of passes.
  send_message(g_app.main_window, WM_SYSCOMMAND, SC_KEYMENU, 0);
  ASSERT_EQ(g_app.paused, 1);
  run_message_loop(test_steps);
  EXPECT_EQ(rec.updates, 3);
  EXPECT_EQ(rec.renders, 3);
}

TEST_F(main_window_test, the_start_screen_draws_at_once_after_input_and_seldom_when_left_alone) {
  const struct {
    const char* what;
    uint32_t input_at_ms;
  } cases[] = {{"left alone", 0}, {"the mouse moved", 5530}};
  // Left alone, frames fall at 0, 100 and so on to 3000 ms, then at 4000, 5000 and onwards. A
  // mouse move at 5530 falls between two slow frames: it must be drawn by 5540 instead of 6000,
  // and the quick rate then lasts until the clock ends the loop at 8 s.
  for (const auto& c : cases) {
    drain();
    clock_ms = 0;
    pin_tick_count(clock_ms);
    render_times.clear();
    input_at_ms = c.input_at_ms;
    g_app.at_start_screen = 1;
    run_message_loop(clocked_steps);
    ASSERT_GE(render_times.size(), 2u) << c.what;
    // Ten frames a second for 3 s from the start and from the input, one a
    // second between.
    uint32_t last_input = 0;
    bool drawn_for_input = false;
    for (size_t i = 1; i < render_times.size(); ++i) {
      const uint32_t before = render_times[i - 1], now = render_times[i];
      // The first frame at or after the input breaks the regular spacing, so it is measured from
      // the input and skips the interval check. From here on the 3 s count from the input.
      if (c.input_at_ms && before < c.input_at_ms && now >= c.input_at_ms) {
        EXPECT_LE(now, c.input_at_ms + 10) << c.what << ": drawn at the next look for input";
        last_input = c.input_at_ms;
        drawn_for_input = true;
        continue;
      }
      EXPECT_EQ(now - before, before - last_input < 3000 ? 100u : 1000u) << c.what << ", frame at " << before;
    }
    // Without this check the case with input could pass although no frame was ever matched to it.
    EXPECT_EQ(drawn_for_input, c.input_at_ms != 0) << c.what;
  }
  // A cruise draws frame after frame.
  drain();
  clock_ms = 0;
  pin_tick_count(clock_ms);
  g_app.at_start_screen = 0;
  g_app.sleep_time = 20;
  render_times.clear();
  run_message_loop(clocked_steps);
  // Each pass draws once and sleeps 20 ms, and 8000 / 20 = 400.
  EXPECT_EQ(render_times.size(), 400u);
}

TEST_F(main_window_test, a_cruise_hands_the_heap_back_once_a_minute_from_its_start) {
  uint32_t last = 0;
  pin_tick_count(1000);
  g_app.at_start_screen = 1;
  EXPECT_FALSE(hand_back_heap_while_cruising(&last)) << "the start screen hands back when idle instead";
  // The cruise starts 5 min later: its times count from there.
  pin_tick_count(301000);
  // This call also has to carry the time in last forward to 301000. If it stayed at 1000, the
  // first check of the cruise would see 300 s gone by and hand the heap back at 0 s instead of 60.
  EXPECT_FALSE(hand_back_heap_while_cruising(&last)) << "still at the start screen";
  g_app.at_start_screen = 0;
  std::vector<uint32_t> handed_back;
  // The end is included, so that the third minute, at 481000, is still checked.
  for (uint32_t t = 301000; t <= 481000; t += 500) {
    pin_tick_count(t);
    if (hand_back_heap_while_cruising(&last)) handed_back.push_back((t - 301000) / 1000);
  }
  EXPECT_EQ(handed_back, (std::vector<uint32_t>{60, 120, 180}));
}

TEST_F(main_window_test, pending_reset_repeats_after_the_frame) {
  drain();
  g_app.reset_pending = 1;
  // Two passes with one reset expected: the request is served once and not again on the second
  // pass.
  rec.quit_after_sleeps = 2;
  run_message_loop(test_steps);
  EXPECT_EQ(rec.resets, 1);
}

TEST_F(main_window_test, alt_pressed_alone_toggles_the_pause) {
  drain();
  // The first round pauses and the second restores, so the next part starts with paused at 0.
  for (int round = 0; round < 2; ++round) {
    post_message(g_app.main_window, WM_SYSKEYDOWN, VK_MENU, 0x20380001);
    post_message(g_app.main_window, WM_SYSKEYUP, VK_MENU, static_cast<lparam>(0xC0380001u));
    drain();
    EXPECT_EQ(g_app.paused, round == 0 ? 1 : 0);
    EXPECT_STREQ(g_world.status_text, round == 0 ? "Simulation is paused" : "Simulation is restored");
  }
  // Alt used with another key is no key-menu command.
  post_message(g_app.main_window, WM_SYSKEYDOWN, VK_MENU, 0x20380001);
  // The X between Alt's press and release makes it a key combination. Had the release still
  // toggled, paused would go from 0 to 1.
  post_message(g_app.main_window, WM_SYSKEYDOWN, 'X', 0x202D0001);
  post_message(g_app.main_window, WM_SYSKEYUP, 'X', static_cast<lparam>(0xE02D0001u));
  post_message(g_app.main_window, WM_SYSKEYUP, VK_MENU, static_cast<lparam>(0xC0380001u));
  drain();
  EXPECT_EQ(g_app.paused, 0);
  // F10 alone works as Alt does.
  post_message(g_app.main_window, WM_SYSKEYDOWN, VK_F10, 0x00440001);
  post_message(g_app.main_window, WM_SYSKEYUP, VK_F10, static_cast<lparam>(0xC0440001u));
  drain();
  EXPECT_EQ(g_app.paused, 1);
}

TEST_F(main_window_test, window_procedure_table) {
  drain();
  g_controls.background_input = 0;
  send_message(g_app.main_window, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(g_controls.acquired, 1);
  send_message(g_app.main_window, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(g_controls.acquired, 0);
  g_controls.background_input = 1;
  // acquired was 0 before this message, so with background input on, losing activation takes the
  // input again and does not merely keep it.
  send_message(g_app.main_window, WM_ACTIVATE, WA_INACTIVE, 0);
  EXPECT_EQ(g_controls.acquired, 1);

  send_message(g_app.main_window, WM_SIZE, SIZE_MINIMIZED, 0);
  EXPECT_EQ(g_app.halted, 1);
  send_message(g_app.main_window, WM_SIZE, SIZE_RESTORED, make_lparam(800, 600));
  EXPECT_EQ(g_app.halted, 0);

  // Closing halts, destroys the window and posts the quit message.
  hwnd w = g_app.main_window;
  send_message(w, WM_CLOSE, 0, 0);
  EXPECT_FALSE(is_window(w));
  EXPECT_EQ(g_app.halted, 1);
  win_msg m;
  // send_message calls the window procedure directly and the queue was drained, so the quit
  // message is the first one found. Its wp, 0, is the exit code.
  ASSERT_TRUE(peek_message(&m, nullptr, 0, 0, true));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wp, 0u);
}

TEST_F(main_window_test, external_windows_follow_their_options) {
  // Page scales follow the overlay's base text scale s (and s0 across).
  g_overlay.base_text_scale_x = 1.5f;
  // The two scales differ, so a page that used the wrong one would show in the matrix checks
  // below.
  g_overlay.base_text_scale_y = 1.25f;
  g_app.use_external_map = 1;
  g_app.use_external_horiz = 1;
  // The window indices follow the options: 0 camera, 1 map, 2 radar, 3 horiz. Only the two that
  // are switched on get a window.
  g_app.create_external_windows();
  EXPECT_EQ(g_app.external_windows[0], nullptr);
  ASSERT_NE(g_app.external_windows[1], nullptr);
  EXPECT_EQ(g_app.external_windows[2], nullptr);
  ASSERT_NE(g_app.external_windows[3], nullptr);
  EXPECT_STREQ(get_class_name(g_app.external_windows[1]), "External Map");
  EXPECT_STREQ(get_class_name(g_app.external_windows[3]), "Conning Display");
  win_rect r;
  ASSERT_TRUE(get_window_rect(g_app.external_windows[1], &r));
  EXPECT_EQ(r.right - r.left, 1024);
  EXPECT_EQ(r.bottom - r.top, 1024);

  // Every embedded page is laid out whatever the options, without its frame boxes.
  for (int i = 0; i < external_window_count; ++i) {
    gui_window& page = g_gui.external[i];
    EXPECT_EQ(page.parent, &g_gui);
    ASSERT_NE(page.find_rect_by_kind(2), nullptr);
    EXPECT_EQ(page.find_rect_by_kind(2)->visible, 0);
    EXPECT_EQ(page.find_rect_by_kind(3)->visible, 0);
  }
  const float h0 = g_gui.external[0].height, h2 = g_gui.external[2].height;
  // Even the scale across is taken from the vertical text scale and the page height. Only the
  // offset across uses the horizontal one: -0.05 x 1.5 = -0.075, against 0.08 x 1.25 = 0.1
  // upwards.
  EXPECT_FLOAT_EQ(g_gui.external[0].local.m[0][0], 2.0f * 1.25f / h0);
  EXPECT_FLOAT_EQ(g_gui.external[2].local.m[1][1], 2.0f * 1.25f / h2);
  EXPECT_FLOAT_EQ(g_gui.external[0].local.m[3][1], 0.08f * 1.25f);
  EXPECT_FLOAT_EQ(g_gui.external[1].local.m[3][0], -0.05f * 1.5f);

  // An existing window with its option on is left as it is.
  hwnd map = g_app.external_windows[1];
  // A second call must keep the same handle; making the window again would give up the one in use.
  g_app.create_external_windows();
  EXPECT_EQ(g_app.external_windows[1], map);

  // Option off: the window goes.
  g_app.use_external_horiz = 0;
  g_app.create_external_windows();
  EXPECT_EQ(g_app.external_windows[3], nullptr);

  // Closed by the user: its option reads off and it is not reopened.
  send_message(map, WM_CLOSE, 0, 0);
  EXPECT_FALSE(is_window(map));
  EXPECT_EQ(g_app.external_windows[1], nullptr);
  EXPECT_EQ(g_app.use_external_map, 0);
  g_app.create_external_windows();
  EXPECT_EQ(g_app.external_windows[1], nullptr);
}

TEST_F(main_window_test, external_window_sets_its_focus_flag_while_passing_a_message) {
  g_app.use_external_radar = 1;
  g_app.create_external_windows();
  ASSERT_NE(g_app.external_windows[2], nullptr);
  // The position reaches the scene's pointer in the external window's own coordinates. The focus
  // flag is read after the message has been handled, when it must be back at 0.
  send_message(g_app.external_windows[2], WM_MOUSEMOVE, 0, make_lparam(12, 34));
  EXPECT_EQ(g_scene.pointer.cursor_x, 12);
  EXPECT_EQ(g_scene.pointer.cursor_y, 34);
  EXPECT_EQ(g_app.external_focus[2], 0);
}

TEST_F(main_window_test, window_mode_one_takes_the_full_width_when_nearly_as_wide) {
  g_app.window_mode = 1;
  // 40 pixels short of the screen counts as nearly as wide, so the width grows to the full screen
  // and the left edge goes to 0. The height is kept and centred: 540 on a screen 1080 high puts
  // the top at 270.
  g_app.window_width = g_app.screen_width - 40;
  g_app.window_height = g_app.screen_height / 2;
  g_app.apply_window_mode();
  win_rect r;
  ASSERT_TRUE(get_window_rect(g_app.main_window, &r));
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(g_app.window_width, g_app.screen_width);
  EXPECT_EQ(r.top, (g_app.screen_height - g_app.screen_height / 2) / 2);
  EXPECT_EQ(g_app.windowed, 1);
}

TEST_F(main_window_test, nmea_output_stops_at_exit_even_when_never_started) {
  // The count runs on across tests in the same process, so only the difference is checked.
  int before = nmea_output::stop_count();
  nmea_output::stop();
  EXPECT_EQ(nmea_output::stop_count(), before + 1);
  EXPECT_FALSE(nmea_output::running());
}

}  // namespace

#include <csignal>

namespace {

TEST_F(main_window_test, sigterm_closes_the_main_window_and_ends_the_loop) {
  drain();
  // By default SIGTERM would end the whole test process, so getting past this line already shows
  // that the signal is handled.
  std::raise(SIGTERM);
  // The result is 0, from closing the window, and not the 7 that the sleep step would post on the
  // third pass.
  EXPECT_EQ(run_message_loop(test_steps), 0);
  EXPECT_FALSE(is_window(g_app.main_window));
  EXPECT_EQ(g_app.halted, 1);
}

}  // namespace
