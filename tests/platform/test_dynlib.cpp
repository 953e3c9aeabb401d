// Run-time libraries: the data-tree names they are opened by, and the names
// that would reach outside the working folder or the system's search path.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/dynlib/dynlib.h"
#include "platform/fs/fs.h"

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

}  // namespace
