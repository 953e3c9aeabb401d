#pragma once
// A scratch working folder holding "situations", a small scenery index in
// the world, and field-by-field comparison of situation records.
#include <filesystem>
#include <string>

#include "situations/situation.h"

class situation_folder {
 public:
  situation_folder();
  ~situation_folder();
  situation_folder(const situation_folder&) = delete;
  situation_folder& operator=(const situation_folder&) = delete;
  bool ok() const { return ok_; }
  // Writes the bytes as the file (a data-tree path with '\\').
  void write(const std::string& path, const std::string& bytes) const;
  std::string read(const std::string& path) const;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  bool ok_ = false;
  std::filesystem::path old_dir_;
  std::filesystem::path dir_;
};

// Two sceneries: "Bay" over 10..11 E, 50..51 N and "Wide" over 9..12 E,
// 49..52 N; two indexed vehicles, "Sloop" a boat (11) and "Kite" a plane (4).
void set_test_indexes();

// Lines joined with CR LF, a header before them and "@" with notes after.
std::string situation_file(const std::string& key_lines);

// Empty when equal, else the first field that differs.
std::string record_difference(const situation& a, const situation& b);

// The application log's text.
std::string app_log_text();
void clear_app_log();
