#pragma once
// Helpers of the scene tests: a private working folder and fresh owners of
// the settings.
#include <cstdint>
#include <string>

class gfx_device;

// Creates an empty folder under the temporary folder and makes it the
// working folder; on destruction the previous working folder comes back and
// the folder is removed.
class temp_work_folder {
 public:
  temp_work_folder();
  ~temp_work_folder();
  temp_work_folder(const temp_work_folder&) = delete;
  temp_work_folder& operator=(const temp_work_folder&) = delete;

  const std::string& path() const { return path_; }
  // Writes a file (folders created as needed), path relative to the folder.
  void write(const std::string& relative, const std::string& contents) const;
  std::string read(const std::string& relative) const;
  bool exists(const std::string& relative) const;

 private:
  std::string previous_;
  std::string path_;
};

// Puts every object that owns a setting back to its construction values:
// g_app, g_sound, g_speech, g_controls, g_overlay, g_world and the scene's
// setting fields.
void reset_setting_owners();

// A null device (no window, no GL; it records draws) of the given back
// buffer size as the application's device. On destruction the world's
// device resources and effects go, then the device.
class null_device_session {
 public:
  explicit null_device_session(uint32_t width = 800, uint32_t height = 600);
  ~null_device_session();
  null_device_session(const null_device_session&) = delete;
  null_device_session& operator=(const null_device_session&) = delete;

  gfx_device* device() const { return device_; }

 private:
  gfx_device* device_ = nullptr;
};

// How often a text occurs in the application's log.
int log_count(const char* text);
