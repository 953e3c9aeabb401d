#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "platform/fs/fs.h"
#include "platform/win/resource.h"
#include "support_gui.h"

namespace {

std::vector<std::string> shell_targets;
// Records the target and reports failure, so the tests see how a page behaves when the shell
// refuses.
bool fake_shell(const char* target) {
  shell_targets.emplace_back(target);
  return false;
}

// Drops a quit message left by a test so that none reaches the next.
bool take_quit_message(int* code) {
  win_msg m{};
  bool quit = false;
  // The last argument takes each message off the queue, so the loop empties it and discards other
  // kinds too. With several quit messages, code receives the value of the last one.
  while (peek_message(&m, nullptr, 0, 0, true))
    if (m.message == WM_QUIT) {
      quit = true;
      if (code) *code = static_cast<int>(m.wp);
    }
  return quit;
}

// Starts each test in a cruise, unpaused, with no pending command and an empty shell record. Tests
// of the menu state set at_start_screen themselves.
class pages_test : public ::testing::Test {
 protected:
  void SetUp() override {
    g_world = scene_proxie{};
    g_scene.own_vehicle = nullptr;
    std::snprintf(g_app.product_name, sizeof g_app.product_name, "%s", "Marivane");
    g_app.at_start_screen = 0;
    g_app.paused = 0;
    g_overlay.gui_command = 0;
    shell_targets.clear();
    set_shell_open_hook(fake_shell);
    take_quit_message(nullptr);
    // The pages may write files: they land in a folder of the test's own.
    old_folder = fs_working_folder();
    // The process id keeps test programs that run at the same time out of each other's folder.
    folder = fs_temp_folder() + "korrin_quit_pages_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    fs_set_working_folder(folder);
    root.kind = wk_menu_bar;
  }
  void TearDown() override {
    take_quit_message(nullptr);
    set_shell_open_hook(nullptr);
    // The old working folder comes back before the temporary one is deleted, so the process is
    // never left working in a removed folder.
    fs_set_working_folder(old_folder);
    std::filesystem::remove_all(folder);
  }

  gui_rect* rect(gui_window* w, int32_t kind, const char* text) { return gui_driver::find(*w, kind, text); }

  // The assertion returns from this helper only; the calling test goes on after a failed lookup.
  // The owner is fetched too because the driver needs the window that holds the rect.
  void click(gui_window* w, int32_t kind, const char* text) {
    gui_window* owner = nullptr;
    gui_rect* r = gui_driver::find(*w, kind, text, &owner);
    ASSERT_NE(r, nullptr) << text;
    driver.click(root, *owner, *r);
  }

  gui_driver driver;
  gui root;
  std::string old_folder, folder;
};

// ---------------------------------------------------------------- quit

TEST_F(pages_test, the_quit_question_is_built_in_order_and_pauses) {
  root.open_page(quit_page);
  gui_window* w = root.find_page(quit_page);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->kind, wk_dialog_fixed);
  EXPECT_STREQ(w->find_rect_by_kind(rk_caption)->get_text(), "Marivane");
  EXPECT_EQ(g_app.paused, 1);
  // After the frame's own rects: No, Yes, the question, the picture.
  const int32_t first = w->index_of(rect(w, rk_picture_button_white, "No"));
  ASSERT_GE(first, 0);
  EXPECT_STREQ(w->rect_at(first + 1)->get_text(), "Yes");
  EXPECT_EQ(w->rect_at(first + 2)->kind, rk_label);
  EXPECT_STREQ(w->rect_at(first + 2)->get_text(), "Do you really want to quit");
  EXPECT_EQ(w->rect_at(first + 3)->kind, rk_picture);
  EXPECT_EQ(w->rect_at(first + 3)->framed, 0);
  EXPECT_FLOAT_EQ(w->rect_at(first)->x1, 0.07f);
  EXPECT_FLOAT_EQ(w->rect_at(first + 1)->x1, -0.49f);
}

TEST_F(pages_test, no_and_the_close_box_give_back_the_pause_found) {
  // The pause state before the question, and which of the two ways of declining is used.
  struct pause_case {
    uint8_t before;
    bool close_box;
  };
  // A program that was already paused must stay paused afterwards, so each way out is tried with
  // both starting states.
  for (const pause_case c : {pause_case{0, false}, pause_case{1, false}, pause_case{0, true}, pause_case{1, true}}) {
    g_app.paused = c.before;
    root.open_page(quit_page);
    gui_window* w = root.find_page(quit_page);
    EXPECT_EQ(g_app.paused, 1);
    if (c.close_box)
      click(w, rk_close_box, nullptr);
    else
      click(w, rk_picture_button_white, "No");
    EXPECT_EQ(w->open, 0);
    EXPECT_EQ(g_app.paused, c.before) << int(c.before) << c.close_box;
  }
  EXPECT_FALSE(take_quit_message(nullptr));
}

TEST_F(pages_test, a_reused_quit_page_pauses_again_and_removal_restores) {
  root.open_page(quit_page);
  gui_window* w = root.find_page(quit_page);
  click(w, rk_picture_button_white, "No");
  EXPECT_EQ(g_app.paused, 0);
  // The closed page is kept and used again, so the pause has to be taken on each showing and not
  // just when the page is built.
  root.open_page(quit_page);
  EXPECT_EQ(root.find_page(quit_page), w);
  EXPECT_EQ(g_app.paused, 1);
  // Asked twice while shown: the pause found first is the one kept.
  root.open_page(quit_page);
  // Had the second request saved the pause anew, it would have saved 1, and the close below would
  // leave the program paused.
  EXPECT_EQ(g_app.paused, 1);
  root.close_page(quit_page);
  EXPECT_EQ(g_app.paused, 0);
}

TEST_F(pages_test, yes_in_the_menu_state_writes_the_settings_and_ends_the_program) {
  g_app.at_start_screen = 1;
  for (bool enter : {false, true}) {
    // Removes the file of the earlier pass, so the check below proves that this pass wrote it.
    std::filesystem::remove(folder + "/qorn.ini");
    root.open_page(quit_page);
    gui_window* w = root.find_page(quit_page);
    if (enter)
      root.key_down(VK_RETURN);
    else
      click(w, rk_picture_button_white, "Yes");
    // Starts at a value other than the expected 0, so the code has to come from the message.
    int code = -1;
    EXPECT_TRUE(take_quit_message(&code)) << enter;
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(std::filesystem::exists(folder + "/qorn.ini")) << enter;
    EXPECT_FALSE(std::filesystem::exists(folder + "/situations")) << enter;
    EXPECT_EQ(w->open, 0);
    EXPECT_EQ(g_app.paused, 0);
  }
}

TEST_F(pages_test, yes_with_settings_that_cannot_be_written_tells_the_user_and_waits) {
  g_app.at_start_screen = 1;
  const std::string old_settings = "1\t[window_mode]\n";
  // Known contents are written first, so the comparison further down shows that the failed save
  // left the file untouched.
  ASSERT_TRUE(fs_write_file_atomic("qorn.ini", old_settings.data(), old_settings.size()));
  ASSERT_TRUE(fs_set_read_only("qorn.ini", true));
  root.open_page(quit_page);
  click(root.find_page(quit_page), rk_picture_button_white, "Yes");
  // The program does not end yet: the notice names the file and the cause.
  EXPECT_FALSE(take_quit_message(nullptr));
  // The notice opens in the global g_gui and not in the fixture's root.
  const gui_window* box = g_gui.find_page(message_page);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->open, 1);
  EXPECT_EQ(g_overlay.message_kind, 1);
  const std::string text = g_overlay.message_text;
  EXPECT_NE(text.find(fs_working_folder() + "/qorn.ini cannot be written (Permission denied)"), std::string::npos)
      << text;
  EXPECT_EQ(g_app.close_after_notice, 1);
  // The pause stays in force while the notice waits for its answer.
  EXPECT_EQ(g_app.paused, 1);
  EXPECT_EQ(g_scene.settings_write_error, EACCES);
  std::string kept;
  ASSERT_TRUE(fs_read_whole_file("qorn.ini", kept));
  EXPECT_EQ(kept, old_settings);

  // Once the file can be written again the next write clears the error.
  ASSERT_TRUE(fs_set_read_only("qorn.ini", false));
  EXPECT_TRUE(g_scene.save_settings());
  EXPECT_EQ(g_scene.settings_write_error, 0);

  // The fixture resets neither g_gui nor close_after_notice, so both are put back here, or the
  // next test would inherit them.
  g_gui.close_page(message_page);
  g_app.close_after_notice = 0;
  g_app.paused = 0;
}

TEST_F(pages_test, yes_in_a_cruise_returns_to_the_start_screen) {
  // Starts paused to show the difference from No: Yes clears the pause instead of giving back the
  // one found.
  g_app.paused = 1;
  root.open_page(quit_page);
  gui_window* w = root.find_page(quit_page);
  click(w, rk_picture_button_white, "Yes");
  // Outside the menu state Yes only leaves a command. No quit message is sent and no settings file
  // is written.
  EXPECT_EQ(g_overlay.gui_command, 2);
  EXPECT_EQ(g_app.paused, 0);
  EXPECT_EQ(w->open, 0);
  EXPECT_FALSE(take_quit_message(nullptr));
  EXPECT_FALSE(std::filesystem::exists(folder + "/qorn.ini"));
}

TEST_F(pages_test, the_quit_question_ignores_other_rects_and_events) {
  root.open_page(quit_page);
  gui_window* w = root.find_page(quit_page);
  click(w, rk_label, "Do you really want to quit");
  // These events go straight to the handler, which must neither close the page nor leave a
  // command.
  for (int event : {event_press, event_drag, event_frame, event_answered}) quit_page(w, event);
  EXPECT_EQ(w->open, 1);
  EXPECT_EQ(g_app.paused, 1);
  EXPECT_EQ(g_overlay.gui_command, 0);
}

// ---------------------------------------------------------------- about and keys

TEST_F(pages_test, about_shows_the_whole_about_text_in_a_text_box) {
  root.open_page(about_page);
  gui_window* w = root.find_page(about_page);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->kind, wk_dialog);
  gui_window* box = w->find_child_by_kind(wk_text_box);
  ASSERT_NE(box, nullptr);
  const gui_rect* text = box->find_rect_by_kind(rk_text);
  EXPECT_EQ(text->multi_line, 1);
  const resource_entry* about = find_resource("TEXT", 175);
  ASSERT_NE(about, nullptr);
  // The expected text is built from the resource's stated size, so a text cut short in the box
  // would fail.
  EXPECT_EQ(std::string(text->get_text()), std::string(reinterpret_cast<const char*>(about->data), about->size));
  const std::string shown = text->get_text();
  for (const char* part : {"Marivane", "Version", "SDL2", "OpenAL Soft", "licence"})
    EXPECT_NE(shown.find(part), std::string::npos) << part;
  const gui_rect* keys = rect(w, rk_tab, "Keys");
  const gui_rect* manual = rect(w, rk_tab, "Manual");
  ASSERT_NE(keys, nullptr);
  ASSERT_NE(manual, nullptr);
  EXPECT_FLOAT_EQ(keys->x1, -0.95f);
  EXPECT_FLOAT_EQ(manual->x2, 0.05f);
  EXPECT_FLOAT_EQ(keys->y1, -1.1f);
}

TEST_F(pages_test, tabs_close_the_page_and_ask_for_the_other_or_the_manual) {
  // One click on a tab: the page it is made on, the tab's text and the command it must leave.
  struct tab_case {
    page_handler page;
    const char* tab;
    int32_t command;
    size_t shell_calls;
  };
  // A page's own tab acts like the others: Keys on the Keys page closes it and leaves 33, which
  // shows it again later. Manual leaves no command.
  const tab_case cases[] = {
      {about_page, "Keys", 33, 0},   {about_page, "About", 34, 0}, {about_page, "Manual", 0, 0},
      {keys_page, "Keys", 33, 0},    {keys_page, "About", 34, 0},  {keys_page, "Manual", 0, 0},
  };
  std::filesystem::create_directories(folder + "/help");
  for (const tab_case& c : cases) {
    SCOPED_TRACE(c.tab);
    // Cleared on each pass, so a command left by the row before cannot satisfy the check.
    g_overlay.gui_command = 0;
    root.open_page(c.page);
    gui_window* w = root.find_page(c.page);
    click(w, rk_tab, c.tab);
    EXPECT_EQ(w->open, 0);
    EXPECT_EQ(g_overlay.gui_command, c.command);
  }
  // No manual in the folder: nothing handed to the shell, the page closed.
  EXPECT_TRUE(shell_targets.empty());
  // An empty file is enough here: with it in place, the click on Manual hands one target to the
  // shell.
  std::fclose(std::fopen((folder + "/help/index.htm").c_str(), "w"));
  root.open_page(about_page);
  click(root.find_page(about_page), rk_tab, "Manual");
  // The shell refuses: the page closes all the same.
  ASSERT_EQ(shell_targets.size(), 1u);
  EXPECT_EQ(root.find_page(about_page)->open, 0);
}

TEST_F(pages_test, keys_lists_the_assignments_and_follows_a_reassigned_key) {
  g_controls.build_command_list();
  root.open_page(keys_page);
  gui_window* w = root.find_page(keys_page);
  EXPECT_STREQ(w->find_rect_by_kind(rk_caption)->get_text(), "Keys and controls");
  gui_window* box = w->find_child_by_kind(wk_text_box);
  ASSERT_NE(box, nullptr);
  const gui_rect* text = box->find_rect_by_kind(rk_text);
  EXPECT_EQ(text->font_2, 1);
  std::string expected;
  g_controls.help_text(expected);
  // text_size includes the closing zero, so a size of 100 means 99 characters to compare. A longer
  // help text is checked only as far as the box holds it.
  EXPECT_EQ(std::string(text->get_text()), expected.substr(0, static_cast<size_t>(text->text_size - 1)));
  EXPECT_NE(std::string(text->get_text()).find("Camera and View"), std::string::npos);

  // A key given to another command shows when the page is shown again,
  // here through its own Keys tab and the pending command.
  int32_t command = 0;
  // Finds the first command that has a key. Commands count from 1 and the key table from 0, so the
  // key of command 3 is at index 2.
  for (int32_t c = 1; c <= g_controls.command_count && command == 0; ++c)
    if (g_controls.command_key[static_cast<size_t>(c - 1)] > 0) command = c;
  ASSERT_GT(command, 0);
  // A copy, because the text behind the rect changes when the page is shown again.
  const std::string before = text->get_text();
  g_controls.assign_key(command, 0);
  click(w, rk_tab, "Keys");
  EXPECT_EQ(g_overlay.gui_command, 33);
  // The update carries out the pending command, which opens the page again.
  root.update();
  EXPECT_EQ(w->open, 1);
  // Looked up afresh, since the earlier pointer may not outlast the page being refilled.
  text = w->find_child_by_kind(wk_text_box)->find_rect_by_kind(rk_text);
  EXPECT_NE(std::string(text->get_text()), before);
  std::string after;
  g_controls.help_text(after);
  EXPECT_EQ(std::string(text->get_text()), after.substr(0, static_cast<size_t>(text->text_size - 1)));
  g_controls.build_command_list();
}

}  // namespace
