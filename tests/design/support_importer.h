#pragma once
// Helpers of the importer tests: a private data tree as the working
// folder, a fresh world and log, message boxes answered through the hook
// (every question and notice kept), and older 8-bit bitmaps written by the
// project's own bitmap writer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scene/support_scene.h"

struct shown_box {
  std::string text, caption;
  uint32_t flags = 0;
};

class importer_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The answer the next message boxes get, and the boxes shown so far.
  static void answer_boxes(int answer);
  static const std::vector<shown_box>& boxes();

  // An older bitmap of side x side pixels, its rows unpadded and each one
  // byte into its row slot; `pixel(row, column)` gives the grey levels, row
  // 0 stored first.
  template <typename F>
  static std::string older_bitmap(int32_t side, F pixel) {
    std::vector<uint8_t> map(static_cast<size_t>(side) * static_cast<size_t>(side));
    for (int32_t r = 0; r < side; ++r)
      for (int32_t c = 0; c < side; ++c) map[static_cast<size_t>(r * side + c)] = pixel(r, c);
    return bitmap_bytes(map, side);
  }
  static std::string bitmap_bytes(const std::vector<uint8_t>& map, int32_t side);
  // How often the text occurs in the application's log.
  static int log_count(const char* text);

  temp_work_folder folder;
};
