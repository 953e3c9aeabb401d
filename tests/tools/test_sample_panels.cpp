// The generated panels: every instrument folder is of the kind its name
// promises, and every panel names only instruments that were written, or
// pages, which need no folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "panels/panel.h"
#include "platform/fs/fs.h"
#include "tools/datagen/sample_instruments.h"
#include "tools/datagen/sample_panels.h"

namespace {

TEST(sample_panels, each_instrument_folder_has_the_type_code_it_was_made_for) {
  ASSERT_FALSE(sample_instrument_list().empty());
  for (const sample_instrument& s : sample_instrument_list())
    EXPECT_EQ(instrument_type_of_name(s.name), s.type) << s.name;
}

TEST(sample_panels, the_written_panels_read_back_with_every_instrument_present) {
  char pattern[] = "/tmp/korrin_sample_panels_XXXXXX";
  const char* made = ::mkdtemp(pattern);
  ASSERT_NE(made, nullptr);
  const std::string run = made;
  ASSERT_TRUE(write_sample_panels(run));
  const std::string before = fs_working_folder();
  ASSERT_TRUE(fs_set_working_folder(run));
  std::set<std::string> written;
  for (const sample_instrument& s : sample_instrument_list()) written.insert(s.name);
  for (const std::string& name : sample_panel_names()) {
    panel p;
    ASSERT_TRUE(read_panel_cfg(&p, ("panels\\" + name).c_str())) << name;
    EXPECT_GT(p.instrument_count, 0) << name;
    EXPECT_TRUE(fs_exists("panels/" + name + "/panel.x")) << name;
    for (int k = 0; k < p.instrument_count; ++k) {
      const instrument& i = *p.instruments[static_cast<size_t>(k)];
      // A page instrument is a GUI page on the board: no folder of its own.
      if (instrument_type_of_name(i.name) <= 200) {
        EXPECT_TRUE(written.count(i.name)) << name << " names " << i.name;
        EXPECT_TRUE(fs_exists(std::string("instruments/") + i.name + "/dial.x")) << i.name;
      }
      // Within the narrowest screen's width (4:3) and the board's height.
      EXPECT_LE(std::abs(i.x), 0.66f) << name << " " << i.name;
      EXPECT_LE(std::abs(i.y), 0.1667f) << name << " " << i.name;
    }
  }
  // The radio tuning box on the aeroplane, the attitude indicator on the
  // helicopter, the conning display on the boat, the sample plug-in on the
  // boat and the aeroplane, the dive lever on the submarine.
  for (const auto& [board, part] : {std::pair{"trainer", "dgnav"}, std::pair{"rotorcraft", "dgatti"},
                                    std::pair{"launch", "dgconn"}, std::pair{"launch", "compass_dll"},
                                    std::pair{"trainer", "compass_dll"}, std::pair{"sub", "dive"}}) {
    panel p;
    ASSERT_TRUE(read_panel_cfg(&p, (std::string("panels\\") + board).c_str()));
    bool found = false;
    for (int k = 0; k < p.instrument_count; ++k) found = found || std::string(p.instruments[static_cast<size_t>(k)]->name) == part;
    EXPECT_TRUE(found) << board << " " << part;
  }
  // The file of each vehicle type of the sample fleet names a board that
  // was written.
  for (const char* chooser : {"compass", "boat", "plane", "helicopter", "sail", "boat_azipod", "sub", "balloon", "car"}) {
    std::string text;
    ASSERT_TRUE(fs_read_whole_file(std::string("panels/") + chooser + ".cfg", text)) << chooser;
    const std::string board = text.substr(0, text.find(' '));
    EXPECT_TRUE(fs_exists("panels/" + board + "/panel.cfg")) << chooser << " names " << board;
  }
  fs_set_working_folder(before);
  std::error_code ignored;
  std::filesystem::remove_all(run, ignored);
}

}  // namespace
