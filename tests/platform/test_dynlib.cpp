// Run-time libraries: the data-tree names they are opened by, and the names
// that would reach outside the working folder or the system's search path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dynlib/dynlib.h"
#include "platform/fs/fs.h"
#include "platform/log.h"

namespace {

TEST(dynlib, names_become_paths_inside_the_working_folder_and_names_that_leave_it_are_refused) {
  const std::string here = fs_working_folder();
  char path[4096];
  ASSERT_TRUE(dynlib_path("animals\\gull\\animal.dll", path, sizeof path));
  EXPECT_EQ(std::string(path), here + "/animals/gull/animal.so");
  EXPECT_NE(std::strchr(path, '/'), nullptr);
  for (const char* refused : {"..\\x\\animal.dll", "animals\\..\\..\\animal.dll", "/usr/lib/libc.so.6", "",
                              "c:\\animal.dll", "\\animal.dll"}) {
    EXPECT_FALSE(dynlib_path(refused, path, sizeof path)) << refused;
    EXPECT_EQ(dynlib_open(refused), nullptr) << refused;
  }
  // A bare name that the system would find on its own library path.
  EXPECT_EQ(dynlib_open("libc.so.6"), nullptr);
  EXPECT_EQ(dynlib_open("animals\\nobody\\animal.dll"), nullptr);
  char small[8];
  EXPECT_FALSE(dynlib_path("animals\\gull\\animal.dll", small, sizeof small));
}

std::string logged;
void keep_line(const char* line) { logged += std::string(line) + "\n"; }

// A library file that is a link: to a file of the same folder it is opened
// (and here fails as no library), to a file of another folder, even in the
// tree, or outside the tree, it is refused before dlopen sees it.
TEST(dynlib, a_link_that_leads_out_of_the_library_folder_is_refused) {
  namespace sf = std::filesystem;
  const std::string before = fs_working_folder();
  char pattern[] = "/tmp/korrin_dynlib_XXXXXX";
  const char* made = ::mkdtemp(pattern);
  ASSERT_NE(made, nullptr);
  // The tree one level down, so that a file can lie outside it.
  const std::string tree = std::string(made) + "/tree";
  sf::create_directories(tree);
  std::ofstream(std::string(made) + "/outside.so") << "not a library";
  ASSERT_TRUE(fs_set_working_folder(tree));
  sf::create_directories("animals/near");
  sf::create_directories("animals/gull");
  std::ofstream("animals/near/real.so") << "not a library";
  std::ofstream("animals/gull/animal.so") << "not a library";
  const struct {
    const char* kind;
    const char* target;
    const char* logged;
  } cases[] = {{"near", "real.so", "Cannot load library"},
               {"next_door", "../gull/animal.so", "Refused library"},
               {"far", "../../../outside.so", "Refused library"}};
  set_platform_log_sink(keep_line);
  for (const auto& c : cases) {
    sf::create_directories(std::string("animals/") + c.kind);
    sf::create_symlink(c.target, std::string("animals/") + c.kind + "/animal.so");
    logged.clear();
    EXPECT_EQ(dynlib_open((std::string("animals\\") + c.kind + "\\animal.dll").c_str()), nullptr) << c.kind;
    EXPECT_NE(logged.find(c.logged), std::string::npos) << c.kind << ": " << logged;
  }
  set_platform_log_sink(nullptr);
  fs_set_working_folder(before);
  std::error_code ignored;
  sf::remove_all(made, ignored);
}

}  // namespace
