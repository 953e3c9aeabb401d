#pragma once
// What the command and cockpit-control tests share: a heap vehicle whose
// command sound slots (and the scene's beep) hold silent buffers that note
// being played, the status line emptied before each command, and Shift
// released.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devices/sound_buffer.h"
#include "vehicle/vehicle.h"

struct command_sounds {
  sound_buffer chute, winch, click, check, change, beep;
  // The slots played since the last call: "click", "check", "change",
  // "chute", "winch", "beep", in that order of naming, space separated.
  std::string take();
};

struct commands_test : ::testing::Test {
  std::unique_ptr<vehicle> v;
  command_sounds sounds;
  void SetUp() override;
  void TearDown() override;
  // A fresh vehicle of the type (the constructor's values otherwise) with
  // the recording sound slots.
  void fresh(int32_t type);
  static std::string status();
  static void clear_status();
};
