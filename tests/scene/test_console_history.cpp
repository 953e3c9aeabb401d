/*
 * Checks the message history and the progress line that scene_proxie keeps. push_message puts the
 * newest text at index 0, moves the older ones back and returns the running count, which
 * clear_messages sets back to zero. Every test makes its own object, so counts start afresh.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "scene/scene_proxie.h"

namespace {

// Copies up to the terminating null, so comparisons are by text and not by address.
std::string line(const scene_proxie& w, size_t i) { return w.messages[i].data(); }

TEST(console_history, newest_first_and_counts_every_message) {
  auto world = std::make_unique<scene_proxie>();
  EXPECT_EQ(world->push_message("first"), 1);
  EXPECT_EQ(world->push_message("second"), 2);
  EXPECT_EQ(world->push_message("third"), 3);
  EXPECT_EQ(line(*world, 0), "third");
  EXPECT_EQ(line(*world, 1), "second");
  EXPECT_EQ(line(*world, 2), "first");
  EXPECT_EQ(line(*world, 3), "");
}

TEST(console_history, the_1025th_message_drops_the_oldest) {
  auto world = std::make_unique<scene_proxie>();
  // The history holds 1024 lines, while the count runs on past that. Index i ends up with message
  // 1024 - i, so the last, 1023, holds message 1 and message 0 is gone.
  for (int i = 0; i < 1025; ++i) world->push_message(("message " + std::to_string(i)).c_str());
  EXPECT_EQ(world->message_count, 1025);
  EXPECT_EQ(line(*world, 0), "message 1024");
  EXPECT_EQ(line(*world, 1023), "message 1");
}

TEST(console_history, texts_are_cut_to_the_line) {
  struct text_case {
    std::string text;
    std::string kept;
  };
  // 127 characters fit whole; 128 is the shortest text to lose one.
  const text_case cases[] = {
      {std::string(127, 'a'), std::string(127, 'a')},
      {std::string(128, 'b'), std::string(127, 'b')},
      {std::string(400, 'c'), std::string(127, 'c')},
      {"", ""},
  };
  auto world = std::make_unique<scene_proxie>();
  for (const text_case& c : cases) {
    world->push_message(c.text.c_str());
    EXPECT_EQ(line(*world, 0), c.kept);
  }
  world->push_message(nullptr);
  EXPECT_EQ(line(*world, 0), "");
}

TEST(console_history, clear_empties_every_line) {
  auto world = std::make_unique<scene_proxie>();
  for (int i = 0; i < 5; ++i) world->push_message("x");
  world->clear_messages();
  EXPECT_EQ(world->message_count, 0);
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(line(*world, i), "");
  // Numbering restarts at 1 instead of going on to 6.
  EXPECT_EQ(world->push_message("again"), 1);
}

TEST(console_history, the_progress_line_is_formatted_and_cut) {
  auto world = std::make_unique<scene_proxie>();
  world->print_status("Loading %s", "Sample Bay");
  EXPECT_STREQ(world->progress_text, "Loading Sample Bay");
  std::string long_name(300, 'n');
  world->print_status("Loading %s", long_name.c_str());
  // The cut counts the whole formatted text: 8 characters of "Loading " and 111 of the name make
  // 119.
  EXPECT_EQ(std::string(world->progress_text), "Loading " + std::string(111, 'n'));
}

}  // namespace
