// panel.cfg and effects.cfg: how many instruments a file gives, scales,
// saving and reading back, and the entries that must not reach a path, an
// index or a position.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "app/globals.h"
#include "panels/panel.h"
#include "platform/fs/fs.h"
#include "scene_graph/frame.h"
#include "support_panels.h"

namespace {

// Files are written under forward slash paths and read back through the backslash paths the panel
// uses; both spellings reach the same file.
struct panel_files : panel_tree_test {
  // A panel.cfg with `announced` instruments and `names` [name] entries,
  // instrument k placed at x = k.
  static std::string panel_text(const std::string& announced, int names) {
    // The announced count is pasted in as text, so a case can hand the reader a word, a fraction
    // or a number beyond the float range. Each value stands before its [key], and a [name] opens
    // the block of the instrument it names.
    std::string text = "0.5 [xpos]\n0 [ypos]\n0 [zpos]\n" + announced + " [instruments]\n";
    for (int k = 0; k < names; ++k)
      text += "dgspeed [name]\n" + std::to_string(k) + " [xpos]\n0.1 [ypos]\n-0.01 [zpos]\n0.2 [scale]\n";
    return text;
  }
};

TEST_F(panel_files, the_count_is_the_smaller_of_the_announced_count_the_names_and_128) {
  const struct {
    const char* announced;
    int names;
    int expected;
  } cases[] = {
      {"200", 130, 128},  // at most 128
      {"2", 3, 2},        // names beyond the count end the reading
      {"3", 2, 2},        // fewer names than announced
      {"2.9", 3, 2},      // truncated
      {"-5", 3, 0},       // a negative count would index before the array
      {"many", 3, 0},     // no number
      {"nan", 3, 0},
      {"1e999", 3, 0},    // beyond the float range
  };
  for (const auto& c : cases) {
    // Each turn overwrites the same file and reads it into a new panel, so no slot filled by one
    // case can show up in the next.
    write("panels/count/panel.cfg", panel_text(c.announced, c.names));
    panel p;
    // The read succeeds even when the count is unusable: "-5" or "many" gives an empty panel, not
    // a failure.
    ASSERT_TRUE(read_panel_cfg(&p, "panels\\count")) << c.announced;
    EXPECT_EQ(p.instrument_count, c.expected) << c.announced << " with " << c.names << " names";
    // Walks the whole array, not just the counted part. With a count of 2, slots 0 and 1 must be
    // filled and all later ones null, so a stray instrument behind a correct count still fails.
    for (int k = 0; k < panel_instrument_capacity; ++k)
      EXPECT_EQ(p.instruments[static_cast<size_t>(k)] != nullptr, k < c.expected) << c.announced << " slot " << k;
  }
}

TEST_F(panel_files, entries_after_the_last_announced_instrument_are_ignored) {
  // The third name lies beyond the announced two. Its 9 must not land on instrument 1 either,
  // which keeps the x of 1 that panel_text gave it.
  write("panels/p/panel.cfg", panel_text("2", 2) + "dgclock [name]\n9 [xpos]\n");
  panel p;
  ASSERT_TRUE(read_panel_cfg(&p, "panels\\p"));
  EXPECT_EQ(p.instrument_count, 2);
  EXPECT_FLOAT_EQ(p.instruments[1]->x, 1.0f);
}

TEST_F(panel_files, the_owner_scale_times_the_file_scale_places_the_instruments) {
  write("panels/p/panel.cfg", "0.5 [scale]\n1 [instruments]\ndgspeed [name]\n0.4 [xpos]\n0.2 [ypos]\n0.3 [scale]\n");
  panel p;
  // The owner's scale has to be set before the read, because reading multiplies it by the file's:
  // 2 x 0.5 = 1. The file's own factor is kept apart in cfg_scale.
  p.scale = 2;
  ASSERT_TRUE(read_panel_cfg(&p, "panels\\p"));
  EXPECT_FLOAT_EQ(p.scale, 1.0f);
  EXPECT_FLOAT_EQ(p.cfg_scale, 0.5f);
  EXPECT_FLOAT_EQ(p.instruments[0]->x, 0.4f);
  EXPECT_FLOAT_EQ(p.instruments[0]->scale, 0.3f);

  ASSERT_TRUE(fs_create_directories("panels/saved"));
  ASSERT_TRUE(p.save("panels\\saved"));
  std::string text;
  ASSERT_TRUE(fs_read_whole_file("panels/saved/panel.cfg", text));
  // What is saved is the file's 0.5 and not the product 1. Otherwise the owner's scale would be
  // multiplied in again at every save and load.
  EXPECT_NE(text.find("0.5\t[scale]\n1\t[instruments]"), std::string::npos) << text;
}

TEST_F(panel_files, saving_and_reading_back_gives_the_same_places_and_scales) {
  write("panels/p/panel.cfg", "1 [xpos]\n2 [ypos]\n3 [zpos]\n0.5 [scale]\n2 [instruments]\n"
                              "dgspeed [name]\n0.25 [xpos]\n-0.125 [ypos]\n-0.01 [zpos]\n0.3 [scale]\n0.1 [alfa]\n"
                              "0.2 [beta]\n0.3 [gama]\ndgclock [name]\n-0.5 [xpos]\n0.75 [ypos]\n0 [zpos]\n0.07 [scale]\n");
  panel first;
  first.scale = 4;
  ASSERT_TRUE(read_panel_cfg(&first, "panels\\p"));
  ASSERT_TRUE(first.save("panels\\p"));
  panel second;
  // The owner's scale is not part of the file, so the second panel needs the same 4 to arrive at
  // the same product, 4 x 0.5 = 2.
  second.scale = 4;
  ASSERT_TRUE(read_panel_cfg(&second, "panels\\p"));
  EXPECT_FLOAT_EQ(second.xpos, 1);
  EXPECT_FLOAT_EQ(second.ypos, 2);
  EXPECT_FLOAT_EQ(second.zpos, 3);
  EXPECT_FLOAT_EQ(second.scale, first.scale);
  ASSERT_EQ(second.instrument_count, 2);
  for (int k = 0; k < 2; ++k) {
    const instrument& a = *first.instruments[static_cast<size_t>(k)];
    const instrument& b = *second.instruments[static_cast<size_t>(k)];
    EXPECT_STREQ(a.name, b.name);
    // Numbers pass through text on the way, so they may differ by a small rounding; the names must
    // match exactly.
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
    EXPECT_NEAR(a.scale, b.scale, 1e-5f);
    EXPECT_NEAR(a.alfa, b.alfa, 1e-6f);
    EXPECT_NEAR(a.beta, b.beta, 1e-6f);
    EXPECT_NEAR(a.gama, b.gama, 1e-6f);
  }
}

TEST_F(panel_files, a_scale_that_cannot_divide_writes_nothing) {
  // The old content serves as a marker: a refused save must give up before it opens the file, or
  // the text would be lost.
  write("panels/p/panel.cfg", "old");
  // None of these leaves a usable quotient: 0 and NAN give no finite result, and dividing by
  // INFINITY turns any finite value into 0.
  for (float scale : {0.0f, NAN, INFINITY}) {
    g_app.log_text[0] = 0;
    panel p;
    p.scale = scale;
    EXPECT_FALSE(p.save("panels\\p")) << scale;
    EXPECT_TRUE(log_has("Failed to save panels\\p\\panel.cfg")) << g_app.log_text;
    std::string text;
    ASSERT_TRUE(fs_read_whole_file("panels/p/panel.cfg", text));
    EXPECT_EQ(text, "old");
  }
}

TEST_F(panel_files, a_folder_that_cannot_be_written_fails_with_its_path) {
  panel p;
  // Saving does not create the folder, so a folder that is absent is an error and not a reason to
  // make one.
  EXPECT_FALSE(p.save("panels\\missing"));
  EXPECT_TRUE(log_has("Failed to save panels\\missing\\panel.cfg")) << g_app.log_text;
}

TEST_F(panel_files, a_missing_file_is_logged_and_leaves_an_empty_framed_panel) {
  panel p;
  std::snprintf(p.name, sizeof p.name, "%s", "absent");
  // The path is built from the panel's name, which therefore has to be set before the load. The
  // frame is made even though the file cannot be read, so callers still get a board.
  p.load(nullptr);
  EXPECT_TRUE(log_has("Failed to load panels\\absent\\panel.cfg")) << g_app.log_text;
  EXPECT_NE(p.frame, nullptr);
  EXPECT_EQ(p.instrument_count, 0);
}

TEST_F(panel_files, names_that_are_no_plain_folder_name_are_left_out_with_a_log_line) {
  // One character too many: 64 letters leave no room for the terminator in a name that holds 63.
  const std::string long_name(64, 'a');
  // Three are announced and dgclock is the fourth name, so a refused name must not use up the
  // count. The positions 1 and 2 belong to refused names and must vanish with them, leaving
  // dgclock at 4.
  write("panels/p/panel.cfg", "3 [instruments]\n..\\secret [name]\n1 [xpos]\nup/dgspeed [name]\n2 [xpos]\n" + long_name +
                                  " [name]\ndgclock [name]\n4 [xpos]\n");
  panel p;
  ASSERT_TRUE(read_panel_cfg(&p, "panels\\p"));
  ASSERT_EQ(p.instrument_count, 1);
  EXPECT_STREQ(p.instruments[0]->name, "dgclock");
  EXPECT_FLOAT_EQ(p.instruments[0]->x, 4);
  EXPECT_TRUE(log_has("Failed to load ..\\secret"));
  EXPECT_TRUE(log_has("Failed to load up/dgspeed"));
  EXPECT_TRUE(log_has(("Failed to load " + long_name).c_str()));

  // A panel name is a folder name too.
  g_app.log_text[0] = 0;
  panel q;
  std::snprintf(q.name, sizeof q.name, "%s", "..\\p");
  q.load(nullptr);
  EXPECT_TRUE(log_has("Failed to load panels\\..\\p"));
  EXPECT_EQ(q.instrument_count, 0);

  // And so is an added instrument's; 63 characters still fit.
  EXPECT_EQ(q.add_instrument("../dgspeed"), 0);
  EXPECT_EQ(q.add_instrument(std::string(63, 'b').c_str()), 1);
}

TEST_F(panel_files, numbers_that_are_not_finite_read_as_zero) {
  // The values fail in different ways: nan and inf are spelled out, -1e999 exceeds even a double,
  // and 1e40 fits a double but not a float, whose limit is about 3.4e38.
  write("panels/p/panel.cfg", "nan [xpos]\ninf [ypos]\n-1e999 [zpos]\n1 [instruments]\ndgspeed [name]\nnan [xpos]\n"
                              "inf [ypos]\n1e40 [alfa]\n");
  panel p;
  ASSERT_TRUE(read_panel_cfg(&p, "panels\\p"));
  EXPECT_EQ(p.xpos, 0);
  EXPECT_EQ(p.ypos, 0);
  EXPECT_EQ(p.zpos, 0);
  ASSERT_EQ(p.instrument_count, 1);
  EXPECT_EQ(p.instruments[0]->x, 0);
  EXPECT_EQ(p.instruments[0]->y, 0);
  EXPECT_EQ(p.instruments[0]->alfa, 0);
}

// Counts the board's parts that received an effect.
struct effect_probe : frame {
  int applied = 0;
  std::string texture;
  void set_effect(float, float, const char* texture_file) override {
    ++applied;
    // A null name is stored as an empty string, since a std::string cannot be made from a null
    // pointer.
    texture = texture_file ? texture_file : "";
  }
};

TEST_F(panel_files, effects_stop_at_the_end_of_the_file_and_keep_their_textures_in_the_folder) {
  // A file starts with its count, followed by records of a part name, two numbers and a texture.
  // In the case with two bad textures both records are dropped whole: no effect is applied and a
  // log line is written.
  const struct {
    const char* text;
    int applied;
    bool logged;
  } cases[] = {
      {"1 glass 0.5 0.5 bump.png\n", 1, false},
      {"1000000 glass 0.5 0.5 bump.png\n", 1, false},  // the file ends first
      {"-3 glass 0.5 0.5 bump.png\n", 0, false},       // a negative count reads none
      {"2 glass 0.5 0.5 ..\\..\\x.png glass 1 1 a/b.png\n", 0, true},
      {"", 0, false},
  };
  for (const auto& c : cases) {
    g_app.log_text[0] = 0;
    write("panels/p/effects.cfg", c.text);
    panel p;
    ASSERT_TRUE(create_frame(nullptr, &p.frame, "p"));
    auto* glass = new effect_probe;
    // Effects find their part by name, so the probe is attached under the name the records use.
    attach_created_frame(p.frame, glass, "glass");
    p.load_effects("panels\\p");
    EXPECT_EQ(glass->applied, c.applied) << c.text;
    // A texture is compared only where an effect arrived; the probe's string stays empty
    // otherwise.
    if (c.applied) {
      EXPECT_EQ(glass->texture, "panels\\p\\bump.png");
    }
    EXPECT_EQ(log_has("Failed to load panels\\p\\"), c.logged) << c.text;
  }
}

}  // namespace
