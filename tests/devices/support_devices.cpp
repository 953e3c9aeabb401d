/*
 * Gives each test object a folder of its own, named by process id and a running number, and reads
 * and writes files by names relative to it.
 */
#include "support_devices.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>

#include "platform/fs/fs.h"

device_test_folder::device_test_folder() {
  static std::atomic<int> serial{0};
  previous_ = fs_working_folder();
  path_ = fs_temp_folder() + "korrin_devices_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++);
  // Process ids come round again, so leftovers of an aborted run are cleared first.
  fs_remove_tree(path_);
  EXPECT_TRUE(fs_create_directories(path_));
  EXPECT_TRUE(fs_set_working_folder(path_));
}

device_test_folder::~device_test_folder() {
  fs_set_working_folder(previous_);
  fs_remove_tree(path_);
}

void device_test_folder::write(const std::string& name, const std::string& contents) const {
  FILE* f = std::fopen((path_ + "/" + name).c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(contents.data(), 1, contents.size(), f);
  std::fclose(f);
}

std::string device_test_folder::read(const std::string& name) const {
  std::string contents;
  // A failed read is not reported here.
  fs_read_whole_file(path_ + "/" + name, contents);
  return contents;
}
