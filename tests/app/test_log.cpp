/*
 * Checks the text log kept in the global g_app: how log_message formats, cuts and stores lines,
 * how check_hr reports result codes, and how the text reaches Logfile.txt. The log_test cases read
 * g_app.log_text in memory, while the log_file cases compare the file on disk. That file is
 * written into the working directory, so each log_file case moves to a temporary folder of its
 * own. Where a run must end by a signal, a forked child takes that end and the parent reads what
 * is left.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/globals.h"

namespace {

class log_test : public ::testing::Test {
 protected:
  // The log is one global shared by all tests, so without this reset text() would still hold lines
  // of the test before.
  void SetUp() override { g_app.reset(); }
  std::string text() const { return g_app.log_text; }
};

TEST_F(log_test, formats_like_the_windows_formatter) {
  struct format_case {
    const char* format;
    int number;
    const char* expected;
  };
  // Each expected text ends in a newline that log_message adds itself. The width counts the sign,
  // so -42 in %05d gives -0042, and -1 read as unsigned gives 4294967295. In the last case %f
  // comes out as the bare letter and uses up no argument, so the 3 is still there for %d.
  const format_case cases[] = {
      {"Texture memory = %d MB", 256, "Texture memory = 256 MB\n"},
      {"[%5d]", 42, "[   42]\n"},
      {"[%-5d]", 42, "[42   ]\n"},
      {"[%05d]", -42, "[-0042]\n"},
      {"[%x]", 255, "[ff]\n"},
      {"[%X]", 255, "[FF]\n"},
      {"[%#x]", 255, "[0xff]\n"},
      {"[%08X]", 0x1234, "[00001234]\n"},
      {"[%u]", -1, "[4294967295]\n"},
      {"[%c]", 'q', "[q]\n"},
      {"[%.3d]", 7, "[007]\n"},
      {"%f and %d%%", 3, "f and 3%\n"},
  };
  for (const format_case& c : cases) {
    g_app.reset();
    g_app.log_message(c.format, c.number);
    EXPECT_EQ(text(), c.expected) << c.format;
  }
  g_app.reset();
  g_app.log_message("Failed to load %s", "common\\box.x");
  // A width pads on the right with a minus sign and on the left without; a precision on %s cuts,
  // here xyz to xy.
  g_app.log_message("[%-8s|%8s|%.2s]", "ab", "cd", "xyz");
  g_app.log_message("%s", static_cast<const char*>(nullptr));
  EXPECT_EQ(text(), "Failed to load common\\box.x\n[ab      |      cd|xy]\n(null)\n");
}

TEST_F(log_test, cuts_long_lines_at_254_characters) {
  std::string long_text(400, 'a');
  // The cut applies to the text before the newline, so a full line takes 255 characters in the
  // log.
  g_app.log_message("%s", long_text.c_str());
  EXPECT_EQ(text(), std::string(254, 'a') + "\n");
}

TEST_F(log_test, drops_lines_that_would_fill_the_buffer) {
  // 250 lines of 254 + newline = 63,750 characters.
  std::string chunk(254, 'x');
  for (int i = 0; i < 250; ++i) g_app.log_message("%s", chunk.c_str());
  ASSERT_EQ(std::strlen(g_app.log_text), 63750u);
  // 249 more characters would make 63,999: still fits.
  std::string fits(248, 'y');
  // A line that would bring the text to 64,000 is dropped without a trace.
  std::string too_long(249, 'z');
  // With its newline this line is 250 characters, and 63,750 + 250 = 64,000. It comes before the
  // line that fits, which shows that a dropped line neither changes the text nor closes the log to
  // shorter ones.
  g_app.log_message("%s", too_long.c_str());
  EXPECT_EQ(std::strlen(g_app.log_text), 63750u);
  g_app.log_message("%s", fits.c_str());
  EXPECT_EQ(std::strlen(g_app.log_text), 63999u);
  // Full: even a short line is dropped now.
  g_app.log_message("a");
  EXPECT_EQ(std::strlen(g_app.log_text), 63999u);
  EXPECT_EQ(text().back(), '\n');
}

TEST_F(log_test, check_hr_logs_failures_with_name_file_and_line) {
  EXPECT_TRUE(g_app.check_hr(S_OK, "d3d_app", 10));
  EXPECT_EQ(text(), "");
  struct hr_case {
    hresult code;
    const char* line;
  };
  // A logged line is the code's name, then the place and line number passed in; a code without a
  // known name reads Unknown.
  const hr_case cases[] = {
      {D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL scene_proxie line 77\n"},
      {D3DERR_DEVICELOST, "D3DERR_DEVICELOST scene_proxie line 77\n"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY scene_proxie line 77\n"},
      {S_FALSE, "S_FALSE scene_proxie line 77\n"},  // success codes other than 0 count as failures
      {make_result(0x87654321u), "Unknown scene_proxie line 77\n"},
  };
  for (const hr_case& c : cases) {
    g_app.reset();
    EXPECT_FALSE(g_app.check_hr(c.code, "scene_proxie", 77));
    EXPECT_EQ(text(), c.line);
  }
}

}  // namespace

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>

namespace {

TEST(log_file, an_abnormal_end_still_leaves_the_log) {
  char dir[] = "/tmp/korrin_log_XXXXXX";
  // mkdtemp writes the final name over the X characters, so dir has to be a writable array and not
  // a pointer to a literal.
  ASSERT_NE(mkdtemp(dir), nullptr);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The change of folder affects the child alone, so the parent has nothing to restore. _exit
    // leaves without running the test program's own exit handlers a second time.
    if (chdir(dir) != 0) _exit(3);
    g_app.reset();
    install_log_on_fatal_signal(&g_app);
    g_app.log_message("Adapter is %s", "test adapter");
    std::raise(SIGSEGV);
    // Reached only if the signal did not end the child. The parent would then see a normal exit,
    // and WIFSIGNALED would be false.
    _exit(4);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  std::ifstream in(std::string(dir) + "/Logfile.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "Adapter is test adapter\n");
  std::remove((std::string(dir) + "/Logfile.txt").c_str());
  rmdir(dir);
}

TEST(log_file, write_replaces_the_file_with_the_whole_text) {
  char dir[] = "/tmp/korrin_log_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // Here the test process itself changes folder, so the old one is kept and restored before rmdir
  // and before later tests.
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  {
    // The inner scope closes the stream, so the old text is on disk before the log is written. It
    // is longer than the new text, so writing over it without emptying the file would leave a
    // tail.
    std::ofstream old("Logfile.txt");
    old << "an older and longer log from the last run\n";
  }
  g_app.reset();
  g_app.log_message("one");
  g_app.write_log_file();
  std::ifstream in("Logfile.txt");
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "one\n");
  std::remove("Logfile.txt");
  ASSERT_EQ(chdir(cwd), 0);
  rmdir(dir);
}

}  // namespace

namespace {

// Opens the file anew on each call and so sees its present contents; a missing file reads as an
// empty string.
std::string file_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(log_file, a_killed_run_leaves_its_lines_and_none_of_the_last_run) {
  char dir[] = "/tmp/korrin_log_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/Logfile.txt";
  {
    std::ofstream old(path);
    old << "the last run's log\n";
  }
  // The child sends one byte once both lines are logged. Without that wait the parent could read
  // the file too early.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    if (chdir(dir) != 0) _exit(3);
    g_app.reset();
    g_app.log_message("Adapter is %s", "test adapter");
    // One line is logged before this call and one after: the first has to be carried into the
    // file, the second has to reach it without any later call.
    g_app.start_log_file();
    g_app.log_message("Sea worker started");
    // Running on until it is killed: nothing of the exit's writing runs.
    if (write(ready[1], "r", 1) != 1) _exit(4);
    for (;;) pause();
  }
  // With the parent's own write end closed, a child that dies early makes read return 0 instead of
  // blocking for ever.
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  EXPECT_EQ(file_text(path), "Adapter is test adapter\nSea worker started\n") << "while the run goes on";
  // SIGKILL cannot be caught, so no handler gets a chance to write; what the file holds was
  // already there.
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(file_text(path), "Adapter is test adapter\nSea worker started\n") << "after the kill";
  std::remove(path.c_str());
  rmdir(dir);
}

TEST(log_file, the_file_holds_what_the_log_holds_and_no_more) {
  char dir[] = "/tmp/korrin_log_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir), 0);
  g_app.reset();
  g_app.start_log_file();
  // 300 lines of 255 characters: the log takes 250 of them.
  const std::string chunk(254, 'x');
  // 250 x 255 = 63,750 characters are stored and the last 50 lines dropped. The file has to drop
  // the same lines as the log, or its size would pass 63,999 below.
  for (int i = 0; i < 300; ++i) g_app.log_message("%s", chunk.c_str());
  g_app.log_message("%s", std::string(248, 'y').c_str());
  ASSERT_EQ(std::strlen(g_app.log_text), 63999u);
  EXPECT_EQ(file_text("Logfile.txt").size(), 63999u);
  EXPECT_TRUE(file_text("Logfile.txt") == g_app.log_text);
  // The end's writing leaves it the same, and a line after it reaches only
  // the next writing.
  g_app.write_log_file();
  EXPECT_TRUE(file_text("Logfile.txt") == g_app.log_text);
  g_app.reset();
  g_app.start_log_file();
  g_app.log_message("one");
  g_app.write_log_file();
  g_app.log_message("two");
  EXPECT_EQ(file_text("Logfile.txt"), "one\n");
  g_app.write_log_file();
  EXPECT_EQ(file_text("Logfile.txt"), "one\ntwo\n");
  // A run that must leave the folder as it found it writes nothing.
  std::remove("Logfile.txt");
  g_app.reset();
  g_app.log_to_file = 0;
  g_app.start_log_file();
  g_app.log_message("three");
  EXPECT_FALSE(std::ifstream("Logfile.txt").good());
  g_app.reset();
  ASSERT_EQ(chdir(cwd), 0);
  rmdir(dir);
}

}  // namespace
