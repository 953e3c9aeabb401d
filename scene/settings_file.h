#pragma once
// Reading the keyed lines of the settings file: a number, a tab and the key in
// square brackets. Keys are found by substring; later lines win.
#include <string>
#include <vector>

struct keyed_line {
  std::string text;
  float value = 0.0f;
};

constexpr int settings_max_lines = 1024;
constexpr const char* settings_file_name = "qorn.ini";

// Reads at most max_lines lines; false when the file cannot be opened.
bool read_keyed_lines(const char* path, int max_lines, std::vector<keyed_line>* lines);
