// Choosing a situation to start and naming one to save, on the headless
// driver in a data tree of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "platform/fs/fs.h"
#include "situations/situation.h"
#include "situations/situation_pages.h"
#include "support_gui.h"

namespace {

class situation_pages_test : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fs_working_folder();
    char pattern[] = "/tmp/korrin_situations_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    ASSERT_TRUE(fs_set_working_folder(folder));
    std::filesystem::create_directories(folder + "/situations");
    g_world = scene_proxie{};
    g_app.at_start_screen = 1;
    root.kind = wk_panel;
  }
  void TearDown() override {
    root.clear();
    g_app.at_start_screen = 0;
    fs_set_working_folder(previous);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out << bytes;
  }
  gui_window* open(page_handler handler) {
    root.open_page(handler);
    return root.find_page(handler);
  }
  static std::vector<std::string> rows(gui_window* list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list->rect_count; ++i)
      if (list->rect_at(i)->kind == rk_row) out.push_back(list->rect_at(i)->get_text());
    return out;
  }
  void click(gui_window* page, const char* text) {
    gui_window* owner = nullptr;
    gui_rect* r = gui_driver::find(*page, rk_picture_button_white, text, &owner);
    ASSERT_NE(r, nullptr) << text;
    driver.click(root, *owner, *r);
  }

  std::string previous, folder;
  gui_driver driver;
  gui root;
};

TEST_F(situation_pages_test, the_situation_files_are_listed_by_name_sorted) {
  for (const char* name : {"Open Sea.txt", "Harbour Departure.txt", "Harbour Departure.jpg", "notes.dat"})
    write(std::string("situations/") + name, "x");
  for (page_handler handler : {select_situation_page, load_situation_page}) {
    gui_window* page = open(handler);
    ASSERT_NE(page, nullptr);
    gui_window* list = page->last_child();
    ASSERT_EQ(list->kind, wk_list_box);
    EXPECT_EQ(rows(list), (std::vector<std::string>{"Harbour Departure", "Open Sea"}));
    EXPECT_EQ(list->selected_list_index(), 0);
    root.clear();
  }
}

TEST_F(situation_pages_test, start_without_a_row_or_with_an_unreadable_file_stays_with_a_notice) {
  gui_window* page = open(select_situation_page);
  click(page, "Start");
  EXPECT_EQ(g_overlay.message_kind, 1);
  EXPECT_STREQ(g_overlay.message_text, "No situation was selected");
  EXPECT_EQ(g_overlay.gui_command, 0);
  root.clear();

  write("situations/Broken.txt", std::string("\xff\xfe", 2));
  page = open(select_situation_page);
  click(page, "Start");
  EXPECT_EQ(g_overlay.message_kind, 1);
  EXPECT_EQ(g_overlay.gui_command, 0);
  EXPECT_EQ(g_app.at_start_screen, 1);
  EXPECT_EQ(page->open, 1) << "the choice stays for another try";
  click(page, "Cancel");
  EXPECT_EQ(page->open, 0);
}

TEST_F(situation_pages_test, start_with_a_good_file_enters_the_world) {
  situation s;
  ASSERT_TRUE(write_situation(s, "situations\\Harbour Departure.txt", ""));
  gui_window* page = open(select_situation_page);
  click(page, "Start");
  EXPECT_EQ(g_overlay.gui_command, 1);
  EXPECT_EQ(g_app.at_start_screen, 0);
  EXPECT_EQ(page->open, 0);
}

TEST_F(situation_pages_test, a_saved_situation_takes_one_plain_file_name) {
  struct name_case {
    const char* name;
    bool ok;
  };
  const name_case cases[] = {
      {"Harbour at Dusk", true}, {"", false},         {"a/b", false},      {"a\\b", false}, {"..", false},
      {"x..y", false},           {"me@home", false},  {"tab\there", false}, {"c:d", false}, {"new\nline", false},
  };
  for (const name_case& c : cases) EXPECT_EQ(valid_situation_name(c.name), c.ok) << c.name;
}

TEST_F(situation_pages_test, the_save_page_asks_for_a_name_and_refuses_a_bad_one) {
  root.kind = wk_menu_bar;
  gui_window* page = open(save_situation_page);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->open, 0) << "only the question shows";
  EXPECT_EQ(g_overlay.message_kind, 2);
  ASSERT_NE(root.find_page(message_page), nullptr);
  // The answer comes back as event 9 with the name typed.
  g_overlay.message_answer = 1;
  std::snprintf(g_overlay.message_input, sizeof g_overlay.message_input, "%s", "../qorn");
  save_situation_page(page, event_answered);
  EXPECT_EQ(g_overlay.message_kind, 1);
  EXPECT_NE(std::string(g_overlay.message_text).find("no separator"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder + "/qorn.txt"));
}

}  // namespace
