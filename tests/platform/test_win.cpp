/*
 * Checks the window layer headless, and the system services beside it, within the running process.
 * The window tests share a fixture that registers a class and makes one window; its procedure
 * notes each message in `seen` and passes it on to the default one. Those tests post messages or
 * change the window, then pull from the queue with peek_message and compare order and contents.
 * The service tests need no window, but the pinned clock and PATH belong to the whole process, so
 * the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/win/resource.h"
#include "platform/win/win.h"

namespace {

// Global because the window procedure is a plain function with no fixture to reach; SetUp empties
// it before the window is made.
std::vector<uint32_t> seen;

lresult recording_proc(hwnd w, uint32_t m, wparam wp, lparam lp) {
  seen.push_back(m);
  return def_window_proc(w, m, wp, lp);
}

class win_test : public ::testing::Test {
 protected:
  // Headless has to be chosen before the window is created. Shutting down and unregistering first
  // clears what an earlier test may have left, so the registration starts from nothing.
  void SetUp() override {
    set_headless(true);
    win_shutdown();
    seen.clear();
    window_class cls;
    cls.proc = recording_proc;
    std::snprintf(cls.class_name, sizeof cls.class_name, "test window");
    unregister_class("test window");
    ASSERT_TRUE(register_class(cls));
    window = create_window(0, "test window", "t", WS_OVERLAPPEDWINDOW, 10, 20, 400, 300, nullptr);
    ASSERT_NE(window, nullptr);
  }
  void TearDown() override {
    win_shutdown();
    unregister_class("test window");
  }
  hwnd window = nullptr;
};

TEST_F(win_test, quit_comes_after_the_posted_messages) {
  post_message(window, WM_USER + 1, 1, 2);
  // Posted between the two messages, yet read after both: quitting waits until the queue is empty.
  // The exit code 3 arrives as wp.
  post_quit_message(3);
  post_message(window, WM_USER + 2, 0, 0);
  std::vector<uint32_t> order;
  win_msg m;
  while (peek_message(&m, nullptr, 0, 0, true)) {
    order.push_back(m.message);
    if (m.message == WM_QUIT) {
      EXPECT_EQ(m.wp, 3u);
      break;
    }
  }
  EXPECT_EQ(order, (std::vector<uint32_t>{WM_USER + 1, WM_USER + 2, WM_QUIT}));
  // The quit is handed out once; a further peek finds nothing.
  EXPECT_FALSE(peek_message(&m, nullptr, 0, 0, true));
}

TEST_F(win_test, peek_without_removal_and_range_filter) {
  post_message(window, WM_KEYDOWN, 'A', 0);
  post_message(window, WM_MOUSEMOVE, 0, make_lparam(3, 4));
  win_msg m;
  // The range admits WM_MOUSEMOVE alone, so the older WM_KEYDOWN is passed over but stays queued.
  // The unfiltered peek below still gets it first.
  ASSERT_TRUE(peek_message(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, false));
  EXPECT_EQ(m.message, WM_MOUSEMOVE);
  EXPECT_EQ(loword(static_cast<uintptr_t>(m.lp)), 3);
  EXPECT_EQ(hiword(static_cast<uintptr_t>(m.lp)), 4);
  ASSERT_TRUE(peek_message(&m, nullptr, 0, 0, true));
  EXPECT_EQ(m.message, WM_KEYDOWN);
}

TEST_F(win_test, translate_adds_characters_for_control_keys_only) {
  post_message(window, WM_KEYDOWN, VK_RETURN, 1);
  post_message(window, WM_KEYDOWN, 'A', 1);
  win_msg m;
  std::vector<std::pair<uint32_t, wparam>> order;
  while (peek_message(&m, nullptr, 0, 0, true)) {
    order.push_back({m.message, m.wp});
    // Both keys are queued before the loop starts, yet WM_CHAR 13 is expected ahead of 'A': the
    // character for a key goes in front of the messages already waiting.
    translate_message(&m);
  }
  std::vector<std::pair<uint32_t, wparam>> expected{
      {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}, {WM_KEYDOWN, 'A'}};
  EXPECT_EQ(order, expected);
}

TEST_F(win_test, destroying_sends_destroy_and_drops_queued_messages) {
  post_message(window, WM_USER, 0, 0);
  EXPECT_TRUE(destroy_window(window));
  EXPECT_EQ(seen.back(), WM_DESTROY);
  EXPECT_FALSE(is_window(window));
  win_msg m;
  EXPECT_FALSE(peek_message(&m, nullptr, 0, 0, true));
  EXPECT_FALSE(post_message(window, WM_USER, 0, 0));
}

TEST_F(win_test, client_area_is_the_window_less_frame_and_caption) {
  win_rect client, outer;
  ASSERT_TRUE(get_client_rect(window, &client));
  ASSERT_TRUE(get_window_rect(window, &outer));
  EXPECT_EQ(outer.left, 10);
  EXPECT_EQ(outer.right - outer.left, 400);
  // The frame is taken off on both sides, the caption below only once. client.right serves as the
  // width.
  EXPECT_EQ(client.right, 400 - 2 * get_system_metrics(SM_CXFRAME));
  EXPECT_EQ(client.bottom, 300 - 2 * get_system_metrics(SM_CYFRAME) - get_system_metrics(SM_CYCAPTION));
  // A maximised window covers the work area with its client part reaching
  // the screen width less nothing but the frames.
  show_window(window, SW_SHOWMAXIMIZED);
  win_rect area;
  get_work_area(&area);
  ASSERT_TRUE(get_client_rect(window, &client));
  EXPECT_EQ(client.right, area.right - area.left);
}

TEST_F(win_test, minimise_and_restore_report_their_sizes) {
  show_window(window, SW_SHOW);
  win_msg m;
  // Empties the queue, so that the next message read is the one the minimising posts.
  while (peek_message(&m, nullptr, 0, 0, true)) {
  }
  show_window(window, SW_MINIMIZE);
  ASSERT_TRUE(peek_message(&m, nullptr, 0, 0, true));
  EXPECT_EQ(m.message, WM_SIZE);
  EXPECT_EQ(m.wp, SIZE_MINIMIZED);
  EXPECT_TRUE(is_iconic(window));
  show_window(window, SW_RESTORE);
  ASSERT_TRUE(peek_message(&m, nullptr, 0, 0, true));
  EXPECT_EQ(m.wp, SIZE_RESTORED);
  EXPECT_FALSE(is_iconic(window));
}

TEST(win_services, tick_count_is_31_bits_and_grows) {
  uint32_t a = get_tick_count();
  sleep_ms(2);
  uint32_t b = get_tick_count();
  EXPECT_EQ(a & 0x80000000u, 0u);
  EXPECT_GE(b, a);
}

TEST(win_services, a_pinned_clock_answers_its_moment_until_unpinned) {
  // 2001-09-09 01:46:40 universal time.
  const int64_t moment = 1000000000;
  pin_clock(moment);
  system_time utc{};
  get_system_time(&utc);
  EXPECT_EQ(utc.year, 2001);
  EXPECT_EQ(utc.month, 9);
  EXPECT_EQ(utc.day, 9);
  EXPECT_EQ(utc.hour, 1);
  EXPECT_EQ(utc.minute, 46);
  EXPECT_EQ(utc.second, 40);
  EXPECT_EQ(utc.milliseconds, 0);
  // Local time is the same moment in this process's zone.
  const std::time_t seconds = static_cast<std::time_t>(moment);
  // The expected values come from the C library for the zone of this process, so the test holds in
  // any zone.
  std::tm expected{};
  localtime_r(&seconds, &expected);
  system_time local{};
  get_local_time(&local);
  EXPECT_EQ(local.day, expected.tm_mday);
  EXPECT_EQ(local.hour, expected.tm_hour);
  EXPECT_EQ(local.minute, expected.tm_min);
  // The pin outlasts the test if it is not taken out, and later tests would read 2001.
  unpin_clock();
  get_system_time(&utc);
  EXPECT_GT(utc.year, 2001) << "the computer's clock again";
}

TEST(win_services, strings_and_icon_are_compiled_in) {
  char name[40];
  EXPECT_EQ(load_string(103, name, sizeof name), 8);
  EXPECT_STREQ(name, "Marivane");
  char small[4];
  // Three characters and the terminator fill the four bytes, and the result counts what was
  // stored.
  EXPECT_EQ(load_string(103, small, sizeof small), 3);
  EXPECT_STREQ(small, "Mar");
  // An unknown id empties the buffer, which held "Marivane" until here.
  EXPECT_EQ(load_string(99999, name, sizeof name), 0);
  EXPECT_STREQ(name, "");
  EXPECT_NE(find_resource("ICON", 401), nullptr);
  EXPECT_NE(find_resource("STRING", 104), nullptr);
}

TEST(win_services, temp_path_is_an_existing_folder_and_bounded) {
  char path[512];
  ASSERT_TRUE(get_temp_path(path, sizeof path));
  const size_t n = std::strlen(path);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(path[n - 1], '/');
  EXPECT_TRUE(fs_is_directory(path));
  char tiny[2] = "k";
  // A path that does not fit is refused, not cut as load_string does, and the buffer keeps its
  // "k".
  EXPECT_FALSE(get_temp_path(tiny, sizeof tiny));
  EXPECT_STREQ(tiny, "k");
}

TEST(win_services, clipboard_text_is_bounded) {
  set_headless(true);
  win_shutdown();
  ASSERT_TRUE(set_clipboard_text("heading 270"));
  char buf[8];
  // Still true when the text is cut: 8 bytes hold the first 7 characters and the terminator.
  EXPECT_TRUE(get_clipboard_text(buf, sizeof buf));
  EXPECT_STREQ(buf, "heading");
}

}  // namespace

// Without a program to open it with, the shell says it opened nothing, so
// that the caller can tell the user.
TEST(win_services, the_shell_opens_nothing_without_an_opener_on_the_path) {
  const char* old = std::getenv("PATH");
  // Copied at once, since the setenv below may invalidate the pointer from getenv. Afterwards
  // `old` only tells whether PATH was set.
  const std::string kept = old ? old : "";
  const std::string empty = fs_temp_folder() + "korrin_no_opener";
  ASSERT_TRUE(fs_create_directories(empty));
  ::setenv("PATH", empty.c_str(), 1);
  // The result is kept and checked only once PATH is back and the folder is gone.
  const bool opened = shell_open("/tmp/korrin_no_such_manual.htm");
  if (old)
    ::setenv("PATH", kept.c_str(), 1);
  else
    ::unsetenv("PATH");
  fs_remove_directory(empty);
  EXPECT_FALSE(opened);
}
