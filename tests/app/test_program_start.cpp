// The program from its entry to its exit: the window is on screen while the
// start-up screens show, the device ends inside shut-down, and without a
// display the program says so and ends with an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <filesystem>

#include "app/data_tree.h"
#include "app/globals.h"
#include "app/win_main.h"
#include "platform/fs/fs.h"
#include "platform/gfx/gfx.h"
#include "platform/log.h"
#include "support_folder.h"

namespace {

// Calls win_main inside the test's own process, in a private working folder, and judges it by its
// return value, the globals and the files left behind. A loading frame observer is the way in
// while win_main runs: it records frames, takes a reference on the device and posts the quit
// message that lets win_main return. Observers get only the frame's text, so they leave their
// findings in file-level variables, which each test has to find cleared. The command line tests at
// the end need none of this and hand argument lists straight to parse_command_line.
struct frame_seen {
  std::string text;
  bool window_visible = false;
};
std::vector<frame_seen> frames;
// A counted reference owned by the test. While it is null, the quit message has not been posted
// yet either.
gfx_device* held_device = nullptr;

// The first loading frame also asks the loop to end at once, so that the
// program goes from start-up straight to shut-down.
void watch_frame(const char* text) {
  // Visibility is sampled during the frame itself, and the text is copied into a std::string, so
  // the record does not depend on the caller's pointer.
  frames.push_back({text, is_window_visible(get_main_window())});
  // Frames before the device exists are only recorded. Once the hold is taken, later frames
  // neither add a second reference, which would upset the count of 1 checked after shut-down, nor
  // post quit again.
  if (!held_device && g_app.device) {
    held_device = g_app.device;
    held_device->add_ref();
    post_quit_message(0);
  }
}

// An environment variable put back as it was.
struct saved_variable {
  // Only the pointer is kept, so the name must outlive this object; string literals do.
  const char* name;
  // Tells an unset variable from an empty one: a variable set to "" is put back as "", not
  // removed.
  bool had = false;
  std::string value;
  explicit saved_variable(const char* n) : name(n) {
    if (const char* v = std::getenv(n)) {
      had = true;
      // Copied, because the pointer from getenv may not survive a later setenv or unsetenv.
      value = v;
    }
  }
  ~saved_variable() {
    if (had)
      setenv(name, value.c_str(), 1);
    else
      unsetenv(name);
  }
};

class program_start_test : public ::testing::Test {
 protected:
  void SetUp() override {
    set_headless(true);
    win_shutdown();
    g_app.reset();
    frames.clear();
    held_device = nullptr;
    // A failed assertion here skips the test body, but TearDown still runs, so it has to cope with
    // a half-made set-up.
    ASSERT_TRUE(folder.enter("korrin_program_start"));
    // The folders of a data tree, empty: the program starts on them.
    for (const char* f : data_tree_folders) ASSERT_TRUE(fs_create_directories(f)) << f;
  }
  void TearDown() override {
    set_loading_frame_observer(nullptr);
    // What the entry installed for the program's whole run.
    set_platform_log_sink(nullptr);
    // A handler left in place would also answer a crash in a later test of the same process.
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) std::signal(sig, SIG_DFL);
    // Still set when a test stopped early or never gave up its hold itself.
    if (held_device) held_device->release();
    held_device = nullptr;
    g_world.sun_light = nullptr;
    g_scene.settings_loaded = 0;
    // The test without a display turns this off, so it is put back before the next test.
    set_headless(true);
    win_shutdown();
    unregister_class("Marivane");
    g_app.reset();
    folder.leave();
  }
  private_working_folder folder;
};

TEST_F(program_start_test, the_window_shows_every_loading_frame_and_the_device_ends_in_shut_down) {
  set_loading_frame_observer(watch_frame);
  EXPECT_EQ(win_main(), 0);
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames.front().text, "Loading Sounds");
  for (const frame_seen& f : frames) EXPECT_TRUE(f.window_visible) << f.text;
  // Shut-down let go of the device with nothing else holding it: the test's
  // hold is the last one.
  EXPECT_EQ(g_app.device, nullptr);
  ASSERT_NE(held_device, nullptr);
  // The 1 is the add_ref made in watch_frame. One reference forgotten by the program would make it
  // 2.
  EXPECT_EQ(held_device->ref_count(), 1u);
  EXPECT_EQ(held_device->release(), 0u);
  // Cleared so that TearDown does not release the device a second time.
  held_device = nullptr;
  EXPECT_TRUE(fs_exists("qorn.ini"));
}

// The log file as the first loading frame with a device finds it.
std::string log_during_run;
void read_log_at_first_frame(const char* text) {
  // Must come before watch_frame, which sets held_device: that makes the log be read once, at the
  // first frame with a device.
  if (held_device || !g_app.device) return;
  watch_frame(text);
  fs_read_whole_file("Logfile.txt", log_during_run);
}

TEST_F(program_start_test, the_log_file_holds_this_runs_lines_while_it_runs) {
  // An old log of 19 bytes, newline included, is planted to show that a new run does not keep it.
  ASSERT_TRUE(fs_write_file_atomic("Logfile.txt", "the last run's log\n", 19));
  log_during_run.clear();
  set_loading_frame_observer(read_log_at_first_frame);
  EXPECT_EQ(win_main(), 0);
  EXPECT_EQ(log_during_run.find("the last run's log"), std::string::npos) << log_during_run;
  // Also guards the check above, which an empty string would pass if the observer had never read
  // the log.
  EXPECT_NE(log_during_run.find("Adapter is "), std::string::npos) << log_during_run;
}

TEST_F(program_start_test, without_a_display_the_program_says_so_and_ends_with_an_error) {
  // The destructors restore both variables even when an ASSERT leaves the test early.
  saved_variable display("DISPLAY"), wayland("WAYLAND_DISPLAY");
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  set_headless(false);
  EXPECT_NE(win_main(), 0);
  EXPECT_EQ(g_app.main_window, nullptr);
  EXPECT_EQ(g_app.device, nullptr);
  std::string log;
  ASSERT_TRUE(fs_read_whole_file("Logfile.txt", log));
  EXPECT_NE(log.find("this program needs a display"), std::string::npos) << log;
  EXPECT_FALSE(fs_exists("qorn.ini")) << "nothing was started, so no settings were written";
}

// The names in the working folder, sorted.
std::vector<std::string> folder_listing() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename().string());
  // directory_iterator promises no order, and the result is compared element by element.
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(program_start_test, a_folder_without_the_data_tree_is_named_with_what_is_missing_and_left_as_it_was) {
  struct tree_case {
    const char* what;
    // Must be listed in sorted order, since it is compared directly with folder_listing.
    std::vector<std::string> present;
    const char* missing;
  };
  const tree_case cases[] = {
      {"an empty folder", {}, "Missing: common, graphics, scenery, sounds, vehicles."},
      {"a tree without its pictures and sounds", {"common", "scenery", "vehicles"}, "Missing: graphics, sounds."},
  };
  for (const tree_case& c : cases) {
    // In the second round the folders are already gone, so this relies on fs_remove_tree returning
    // true for an absent folder.
    for (const char* f : data_tree_folders) ASSERT_TRUE(fs_remove_tree(f));
    for (const std::string& f : c.present) ASSERT_TRUE(fs_create_directories(f));
    const std::string here = fs_working_folder();
    testing::internal::CaptureStderr();
    EXPECT_EQ(win_main(), exit_no_data_tree) << c.what;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(here), std::string::npos) << c.what << ": " << said;
    EXPECT_NE(said.find(c.missing), std::string::npos) << c.what << ": " << said;
    // Neither a log, nor settings, nor a lock, nor an empty vehicles folder.
    EXPECT_EQ(folder_listing(), c.present) << c.what;
    EXPECT_EQ(g_app.main_window, nullptr) << c.what;
    g_app.reset();
  }
}

TEST_F(program_start_test, a_second_run_on_one_data_tree_names_the_folder_and_leaves_the_first_runs_files) {
  const std::string settings = "1\t[window_mode]\n";
  ASSERT_TRUE(fs_write_file_atomic("qorn.ini", settings.data(), settings.size()));
  {
    // The first run, as another process would hold it.
    fs_file_lock first;
    // The lock is held by this same process, so the test relies on it refusing a second holder
    // within one process too.
    ASSERT_EQ(first.take(instance_lock_file), fs_file_lock::result::taken);
    testing::internal::CaptureStderr();
    EXPECT_EQ(win_main(), exit_already_running);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("already running in\n" + fs_working_folder() + "\n"), std::string::npos) << said;
    EXPECT_EQ(g_app.main_window, nullptr);
    // Its exit writes nothing of its own over the first run's files.
    g_app.write_log_file();
    EXPECT_FALSE(fs_exists("Logfile.txt"));
    std::string kept;
    ASSERT_TRUE(fs_read_whole_file("qorn.ini", kept));
    EXPECT_EQ(kept, settings);
  }
  // Once the first run has ended the folder is free again.
  g_app.reset();
  // Without this observer nothing in the test would post the quit message that ends the run.
  set_loading_frame_observer(watch_frame);
  EXPECT_EQ(win_main(), 0);
  EXPECT_NE(held_device, nullptr);
}

}  // namespace

TEST(command_line, host_takes_a_port_and_join_an_address_and_a_port) {
  struct line_case {
    std::vector<const char*> args;
    bool ok;
    const char* host_port;
    const char* join_address;
    const char* join_port;
  };
  // In refused lines the expected fields stay empty, even where one option was good by itself:
  // "--host 2502" followed by a valid "--join" must leave no port behind. 70000 is above 65535,
  // the highest port number.
  const line_case cases[] = {
      {{"korrin", "--situation", "Harbour Departure", "--host", "2502"}, true, "2502", "", ""},
      {{"korrin", "--join", "127.0.0.1:2502"}, true, "", "127.0.0.1", "2502"},
      {{"korrin", "--join=harbour-pc.local:2600"}, true, "", "harbour-pc.local", "2600"},
      {{"korrin", "--host", "0"}, false, "", "", ""},
      {{"korrin", "--host", "70000"}, false, "", "", ""},
      {{"korrin", "--host", "25x"}, false, "", "", ""},
      {{"korrin", "--join", "127.0.0.1"}, false, "", "", ""},
      {{"korrin", "--join", ":2502"}, false, "", "", ""},
      {{"korrin", "--join", "a b:2502"}, false, "", "", ""},
      {{"korrin", "--join", "a/x:2502"}, false, "", "", ""},
      {{"korrin", "--host", "2502", "--join", "127.0.0.1:2502"}, false, "", "", ""},
  };
  for (const line_case& c : cases) {
    start_options options;
    EXPECT_EQ(parse_command_line(static_cast<int>(c.args.size()), c.args.data(), &options), c.ok) << c.args.back();
    EXPECT_STREQ(options.host_port, c.host_port) << c.args.back();
    EXPECT_STREQ(options.join_address, c.join_address) << c.args.back();
    EXPECT_STREQ(options.join_port, c.join_port) << c.args.back();
  }
}

TEST(command_line, the_hour_and_the_situation_to_enter_come_from_the_options) {
  struct line_case {
    std::vector<const char*> args;
    bool ok;
    float hour;
    const char* situation;
    bool resume;
  };
  // An hour of -1 means none was given, and a refused line must leave it so. "nan" has its own row
  // because it compares false with every bound, so a plain test for too small or too large would
  // let it through.
  const line_case cases[] = {
      {{"korrin"}, true, -1.0f, "", false},
      {{"korrin", "--hour", "19.5"}, true, 19.5f, "", false},
      {{"korrin", "--hour=6"}, true, 6.0f, "", false},
      {{"korrin", "--hour", "25"}, false, -1.0f, "", false},
      {{"korrin", "--hour=nan"}, false, -1.0f, "", false},
      {{"korrin", "--hour", "7x"}, false, -1.0f, "", false},
      {{"korrin", "--hour"}, false, -1.0f, "", false},
      {{"korrin", "--fast"}, false, -1.0f, "", false},
      {{"korrin", "--situation", "Harbour Departure", "--hour", "8"}, true, 8.0f, "Harbour Departure", false},
      {{"korrin", "--situation=Open Sea"}, true, -1.0f, "Open Sea", false},
      {{"korrin", "--resume"}, true, -1.0f, "", true},
      {{"korrin", "--situation"}, false, -1.0f, "", false},
      {{"korrin", "--situation", "../qorn"}, false, -1.0f, "", false},
      {{"korrin", "--situation", "a/b"}, false, -1.0f, "", false},
      {{"korrin", "--situation", "a\\b"}, false, -1.0f, "", false},
      {{"korrin", "--situation", ".."}, false, -1.0f, "", false},
      {{"korrin", "--situation", "tab\there"}, false, -1.0f, "", false},
      {{"korrin", "--situation", "x", "--resume"}, false, -1.0f, "", false},
  };
  for (const line_case& c : cases) {
    start_options options;
    EXPECT_EQ(parse_command_line(static_cast<int>(c.args.size()), c.args.data(), &options), c.ok) << c.args.back();
    EXPECT_FLOAT_EQ(options.hour, c.hour) << c.args.back();
    EXPECT_STREQ(options.situation, c.situation) << c.args.back();
    EXPECT_EQ(options.resume, c.resume) << c.args.back();
  }
  // A name that would not fit the option's field is refused, not cut.
  const std::string long_name(start_situation_size, 'n');
  const char* args[] = {"korrin", "--situation", long_name.c_str()};
  start_options options;
  EXPECT_FALSE(parse_command_line(3, args, &options));
}
