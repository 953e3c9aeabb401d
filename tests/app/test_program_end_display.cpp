// The program as a child process on a display of the test's own: when the
// display goes away under it, and when it is told to end while its first
// notice waits for the user.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/data_tree.h"
#include "support_private_display.h"
#include "wait_for.h"

namespace {

namespace stdfs = std::filesystem;

std::string read_text(const stdfs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text(const stdfs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::vector<std::string> listing(const stdfs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : stdfs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string describe(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
  return "status " + std::to_string(status);
}

bool window_shown(const void* display) { return static_cast<const private_display*>(display)->shown_windows() > 0; }

class program_end : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (stdfs::temp_directory_path() / "korrin_program_end_XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    tree = root / "tree";
    ASSERT_TRUE(stdfs::create_directory(tree));
    if (!display.start()) GTEST_SKIP() << "no Xvfb to start a display of the test's own";
  }
  void TearDown() override {
    child.kill_and_reap();
    display.stop();
    std::error_code ignored;
    stdfs::remove_all(root, ignored);
  }

  stdfs::path root, tree;
  private_display display;
  program_child child;
};

TEST_F(program_end, a_display_lost_under_the_running_program_ends_it_with_the_log_and_status_1) {
  for (const char* f : data_tree_folders) ASSERT_TRUE(stdfs::create_directory(tree / f)) << f;
  const std::string settings = "1\t[window_mode]\n";
  write_text(tree / "qorn.ini", settings);
  ASSERT_TRUE(child.start(KORRIN_PROGRAM, {}, tree.string(), display.name()));
  ASSERT_TRUE(wait_until(60000, window_shown, &display)) << "the main window never showed";
  // Frames of the start screen run meanwhile.
  ::sleep(2);
  display.stop();
  ASSERT_TRUE(child.wait_for_end(60000)) << "the program went on without its display";
  EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 1) << describe(child.status);
  const std::string log = read_text(tree / "Logfile.txt");
  EXPECT_NE(log.find("The display was lost"), std::string::npos) << log;
  // Nothing is written at a moment the program did not choose: the
  // settings stay as they were, and no file is left half-made.
  EXPECT_EQ(read_text(tree / "qorn.ini"), settings);
  for (const std::string& name : listing(tree)) {
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    EXPECT_EQ(name.find(".part"), std::string::npos) << name;
  }
}

TEST_F(program_end, termination_ends_the_notice_of_a_folder_without_its_data_tree) {
  // The desktop's message box stands in: a program of that name that waits
  // for the user, as the real one does, on the search path first.
  const stdfs::path bin = root / "bin";
  ASSERT_TRUE(stdfs::create_directory(bin));
  const stdfs::path box_pid = root / "box.pid";
  write_text(bin / "zenity", "#!/bin/sh\necho $$ > '" + box_pid.string() + "'\nexec sleep 600\n");
  stdfs::permissions(bin / "zenity", stdfs::perms::owner_all);
  const char* path = std::getenv("PATH");
  ASSERT_TRUE(child.start(KORRIN_PROGRAM, {}, tree.string(), display.name(),
                          {"PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin")}));
  struct box_watch {
    const private_display* display;
    stdfs::path pid_file;
  } watch{&display, box_pid};
  auto box_shown = [](const void* context) {
    const auto* w = static_cast<const box_watch*>(context);
    return stdfs::exists(w->pid_file) || w->display->shown_windows() > 0;
  };
  ASSERT_TRUE(wait_until(60000, box_shown, &watch)) << "no notice showed";
  pid_t box = -1;
  if (stdfs::exists(box_pid)) {
    // Written before the box waits: read it once it holds a line.
    auto line_written = [](const void* p) {
      return read_text(*static_cast<const stdfs::path*>(p)).find('\n') != std::string::npos;
    };
    wait_until(wait_for_seconds * 1000, line_written, &box_pid);
    box = static_cast<pid_t>(std::atol(read_text(box_pid).c_str()));
  }

  ASSERT_EQ(kill(child.pid, SIGTERM), 0);
  const bool ended = child.wait_for_end(20000);
  if (box > 0 && !process_ended(box)) kill(box, SIGKILL);
  ASSERT_TRUE(ended) << "the notice kept the program after SIGTERM";
  EXPECT_TRUE(WIFEXITED(child.status) && WEXITSTATUS(child.status) == 3) << describe(child.status);
  // The box went with the program, and the folder is as it was.
  if (box > 0) {
    EXPECT_TRUE(wait_until(wait_for_seconds * 1000, [](const void* p) { return process_ended(*static_cast<const pid_t*>(p)); }, &box));
  }
  EXPECT_TRUE(wait_until(wait_for_seconds * 1000, [](const void* d) { return static_cast<const private_display*>(d)->shown_windows() == 0; },
                         &display));
  EXPECT_TRUE(listing(tree).empty());
}

}  // namespace
