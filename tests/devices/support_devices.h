#pragma once
// Helpers of the device tests: a private working folder.
#include <string>

// Creates an empty folder under the temporary folder and makes it the
// working folder; on destruction the previous working folder comes back and
// the folder is removed.
class device_test_folder {
 public:
  device_test_folder();
  ~device_test_folder();
  device_test_folder(const device_test_folder&) = delete;
  device_test_folder& operator=(const device_test_folder&) = delete;

  const std::string& path() const { return path_; }
  void write(const std::string& name, const std::string& contents) const;
  std::string read(const std::string& name) const;

 private:
  std::string previous_;
  std::string path_;
};
