/*
 * Exercises the message box without reading any pixels: its layout per kind, its widening for long
 * text, and the way an answer travels back. A test asks through the root gui's message_box, finds
 * the resulting message_page window and answers it by a simulated click or Enter. The answer lands
 * in g_overlay and the owner window gets event_answered, which its page handler writes to the
 * fixture's log. Since g_overlay outlives a box, tests put a marker value in message_answer before
 * they act. The file kinds run on a folder made for each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/message_box.h"
#include "platform/fs/fs.h"
#include "support_gui.h"

namespace {

// Page handlers are plain functions with no place for test data, so they reach the running
// fixture's log through this pointer. It is null outside SetUp to TearDown, which is why the
// handlers check it.
event_log* recording = nullptr;

// The page that asks: it logs its events and reopens nothing.
void asking_page(gui_window* w, int event) {
  if (recording) recording->events.push_back(event);
  if (event == event_build) {
    w->set_frame(-0.3f, -0.2f, 0.3f, 0.2f, wk_dialog);
    w->open = 1;
  }
}

// A second page whose events are logged 100 higher, so one log tells which owner was called: an
// answer shows as event_answered from asking_page and as 100 + event_answered from here.
void another_page(gui_window* w, int event) {
  if (recording) recording->events.push_back(100 + event);
  if (event == event_build) {
    w->set_frame(-0.3f, -0.2f, 0.3f, 0.2f, wk_dialog);
    w->open = 1;
  }
}

// Holds a root with one open owner page, ready to be asked questions. Members are destroyed in
// reverse order, so root goes before the log; by then TearDown has cleared the recording pointer.
class message_box_test : public ::testing::Test {
 protected:
  void SetUp() override {
    recording = &log;
    std::snprintf(g_app.product_name, sizeof g_app.product_name, "%s", "Marivane");
    // The root acts as a menu bar window here without running a page of its own; the owner and the
    // message box are opened as pages under it.
    root.kind = wk_menu_bar;
    root.open_page(asking_page);
    owner = root.find_page(asking_page);
    // Opening the owner has already logged its build event, so the log is emptied to let tests
    // compare it exactly.
    log.clear();
  }
  void TearDown() override { recording = nullptr; }

  // Asks as the owner with tag 42. What input means depends on the kind: the check box label for
  // 7, the starting name for 2, a file pattern for 3 to 6.
  gui_window* ask(int32_t kind, const char* text = "Really?", const char* input = "") {
    root.message_box(owner, "Question", text, kind, 42, input);
    return root.find_page(message_page);
  }

  gui_rect* button(gui_window* box, const char* text) { return driver.find(*box, rk_picture_button_white, text); }

  // A failed ASSERT returns from this helper alone, so the calling test carries on after a missing
  // button.
  void click(gui_window* box, const char* text) {
    gui_rect* r = button(box, text);
    ASSERT_NE(r, nullptr) << text;
    driver.click(root, *box, *r);
  }

  gui_driver driver;
  event_log log;
  gui root;
  gui_window* owner = nullptr;
};

// A rect in GUI units with y pointing up, so y1 is the lower edge and y2 the upper one.
struct corners {
  float x1, y1, x2, y2;
};

// The null check comes first and returns, so a missing rect is reported under its name rather than
// dereferenced.
void expect_corners(const gui_rect* r, corners c, const char* what) {
  ASSERT_NE(r, nullptr) << what;
  EXPECT_NEAR(r->x1, c.x1, 1e-5f) << what;
  EXPECT_NEAR(r->y1, c.y1, 1e-5f) << what;
  EXPECT_NEAR(r->x2, c.x2, 1e-5f) << what;
  EXPECT_NEAR(r->y2, c.y2, 1e-5f) << what;
}

// A null button name in a case means that the kind lacks that button; kind 9 has neither and still
// must open with its text and icon.
TEST_F(message_box_test, each_kind_has_its_dialog_buttons_and_icon) {
  struct layout_case {
    int32_t kind;
    corners dialog;
    const char* yes;  // the accepting button, with its rect
    corners yes_at;
    const char* no;
    corners no_at;
    bool icon;
    bool list;
  };
  const layout_case cases[] = {
      {0, {-0.52f, -0.25f, 0.52f, 0.31f}, "Yes", {-0.49f, -0.2f, -0.07f, -0.08f}, "No", {0.07f, -0.2f, 0.49f, -0.08f},
       true, false},
      {1, {-0.52f, -0.25f, 0.52f, 0.31f}, "OK", {-0.2f, -0.2f, 0.2f, -0.08f}, nullptr, {}, true, false},
      {2, {-0.52f, -0.25f, 0.52f, 0.31f}, "Accept", {-0.49f, -0.2f, -0.07f, -0.08f}, "Cancel",
       {0.07f, -0.2f, 0.49f, -0.08f}, false, false},
      {3, {-0.52f, -0.75f, 0.52f, 0.83f}, "Accept", {-0.49f, -0.7f, -0.07f, -0.58f}, "Cancel",
       {0.07f, -0.7f, 0.49f, -0.58f}, false, true},
      {4, {-0.62f, -0.75f, 0.62f, 0.83f}, "Accept", {-0.59f, -0.7f, -0.07f, -0.58f}, "Cancel",
       {0.07f, -0.7f, 0.59f, -0.58f}, false, true},
      {5, {-0.52f, -0.75f, 0.52f, 0.83f}, "Accept", {-0.49f, -0.7f, -0.07f, -0.58f}, "Cancel",
       {0.07f, -0.7f, 0.49f, -0.58f}, false, true},
      {6, {-0.62f, -0.75f, 0.62f, 0.83f}, "Accept", {-0.59f, -0.7f, -0.07f, -0.58f}, "Cancel",
       {0.07f, -0.7f, 0.59f, -0.58f}, false, true},
      {7, {-0.52f, -0.3f, 0.52f, 0.31f}, "Yes", {-0.49f, -0.27f, -0.07f, -0.15f}, "No",
       {0.07f, -0.27f, 0.49f, -0.15f}, true, false},
      {9, {-0.62f, -0.23f, 0.62f, 0.31f}, nullptr, {}, nullptr, {}, true, false},
  };
  for (const layout_case& c : cases) {
    SCOPED_TRACE(c.kind);
    gui_window* box = ask(c.kind);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->kind, wk_dialog_fixed);
    EXPECT_EQ(box->open, 1);
    EXPECT_NEAR(box->frame_rect[0], c.dialog.x1, 1e-5f);
    EXPECT_NEAR(box->frame_rect[1], c.dialog.y1, 1e-5f);
    EXPECT_NEAR(box->frame_rect[2], c.dialog.x2, 1e-5f);
    EXPECT_NEAR(box->frame_rect[3], c.dialog.y2, 1e-5f);
    EXPECT_EQ(box->find_rect_by_kind(rk_background)->fill_colour[3], 255);
    EXPECT_STREQ(box->find_rect_by_kind(rk_caption)->get_text(), "Marivane - Question");
    const gui_rect* text = box->find_rect_by_kind(rk_label);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->get_text(), "Really?");
    EXPECT_EQ(text->multi_line, 1);
    if (c.yes) expect_corners(button(box, c.yes), c.yes_at, c.yes);
    if (c.no) expect_corners(button(box, c.no), c.no_at, c.no);
    int buttons = 0;
    // Counting the buttons catches an extra one that the lookups by text above would miss.
    for (int32_t i = 0; i < box->rect_count; ++i) buttons += box->rect_at(i)->kind == rk_picture_button_white;
    EXPECT_EQ(buttons, (c.yes ? 1 : 0) + (c.no ? 1 : 0));
    const gui_rect* icon = box->find_rect_by_kind(rk_picture);
    // A case without an icon does not assert that the picture is absent, because kind 5 uses a
    // rect of the same kind for its preview.
    if (c.icon) {
      ASSERT_NE(icon, nullptr);
      EXPECT_EQ(icon->framed, 0);
    }
    EXPECT_EQ(box->find_child_by_kind(wk_list_box) != nullptr, c.list);
  }
}

TEST_F(message_box_test, long_lines_widen_the_box_but_keep_the_buttons_on_the_screen) {
  struct widening_case {
    int32_t length;
    float half_width;  // W of the screen, GUI units
    // Expected widening of each side, so the whole box grows by twice this.
    float e;
  };
  // The buttons of a box 0.52 wide each way stay on the screen: at most
  // W - 0.55.
  const widening_case cases[] = {
      {35, 2.0f, 0.0f},  {20, 2.0f, 0.0f},  {60, 2.0f, 0.25f}, {256, 2.0f, 1.45f},
      {256, 3.0f, 2.21f}, {300, 3.0f, 2.21f}, {60, 0.5f, 0.0f},
  };
  // The expected values follow 0.01 per character beyond 35, counting at most 256: 60 gives 0.25,
  // and both 256 and 300 give 2.21 when there is room. At W = 2 the room is 2 - 0.55 = 1.45, which
  // cuts 2.21 down to 1.45. At W = 0.5 the room is negative and the result is 0.
  for (const widening_case& c : cases) {
    const std::string text(static_cast<size_t>(c.length), 'w');
    EXPECT_NEAR(message_widening(text.c_str(), c.half_width - 0.55f), c.e, 1e-4f) << c.length << " at " << c.half_width;
  }
  // The longest line counts, not the whole text.
  const std::string lines = std::string(40, 'a') + "\n" + std::string(60, 'b') + "\r\n" + std::string(10, 'c');
  // All 113 characters together would give 0.78. The 60-character line gives 0.25, which also
  // shows that the carriage return ending it is not counted.
  EXPECT_NEAR(message_widening(lines.c_str(), 2.0f), 0.25f, 1e-4f);
  EXPECT_EQ(message_widening(nullptr, 2.0f), 0.0f);
  // Negative room must give 0, not a negative widening that would shrink the box.
  EXPECT_EQ(message_widening(std::string(90, 'w').c_str(), -1.0f), 0.0f);

  // 60 characters: the buttons and icon move out by 0.25; the check box of
  // kind 7 stays.
  gui_window* box = ask(7, std::string(60, 'x').c_str(), "Again");
  // The left button's edges -0.49 and -0.07 both move by -0.25, so the button keeps its width of
  // 0.42.
  expect_corners(button(box, "Yes"), {-0.74f, -0.27f, -0.32f, -0.15f}, "Yes");
  expect_corners(button(box, "No"), {0.32f, -0.27f, 0.74f, -0.15f}, "No");
  expect_corners(box->find_rect_by_kind(rk_picture), {0.55f, -0.04f, 0.74f, 0.18f}, "icon");
  expect_corners(box->find_rect_by_kind(rk_check_box), {-0.49f, -0.1f, -0.1f, 0}, "check box");
  // The widest message of all stays inside the 1280 x 720 screen (W = 2).
  for (int32_t kind : {0, 1, 7, 9}) {
    box = ask(kind, std::string(300, 'x').c_str());
    // Kinds 0, 1 and 7 start 0.52 wide each way and grow by 1.45. Kind 9 starts at 0.62, so it may
    // grow by just 1.35 to end at the same 1.97.
    EXPECT_NEAR(box->frame_rect[2], 1.97f, 1e-4f) << kind;
    EXPECT_NEAR(box->frame_rect[0], -1.97f, 1e-4f) << kind;
  }
}

TEST_F(message_box_test, buttons_answer_and_the_owner_hears_once) {
  struct answer_case {
    int32_t kind;
    const char* button;
    int32_t answer;
  };
  const answer_case cases[] = {
      {0, "Yes", 1}, {0, "No", 0}, {1, "OK", 1}, {2, "Cancel", 0}, {2, "Accept", 1}, {7, "Yes", 1}, {7, "No", 0},
  };
  for (const answer_case& c : cases) {
    log.clear();
    gui_window* box = ask(c.kind, "Question", "typed");
    // Neither answer is -1, so a click that writes nothing cannot pass on the value left by the
    // previous case.
    g_overlay.message_answer = -1;
    click(box, c.button);
    EXPECT_EQ(g_overlay.message_answer, c.answer) << c.kind << " " << c.button;
    EXPECT_EQ(box->open, 0);
    // Comparing the whole log proves that the owner heard the answer once and got no other event.
    EXPECT_EQ(log.events, (std::vector<int>{event_answered})) << c.kind << " " << c.button;
    EXPECT_EQ(g_overlay.message_tag, 42);
  }
}

// The ticked state outlives the box: Yes stores it in g_overlay.message_check and the next box
// starts from it. The second round unticks the box and answers No, so the stored 1 must remain.
TEST_F(message_box_test, kind_seven_yes_takes_the_check_box_and_no_leaves_it) {
  gui_window* box = ask(7, "Move?", "Keep heading");
  gui_rect* check = box->find_rect_by_kind(rk_check_box);
  ASSERT_NE(check, nullptr);
  EXPECT_STREQ(check->get_text(), "Keep heading");
  EXPECT_EQ(check->centred, 0);
  driver.click(root, *box, *check);
  EXPECT_EQ(check->checked, 1);
  click(box, "Yes");
  EXPECT_EQ(g_overlay.message_check, 1);
  box = ask(7, "Move?", "Keep heading");
  EXPECT_EQ(box->find_rect_by_kind(rk_check_box)->checked, 1);
  driver.click(root, *box, *box->find_rect_by_kind(rk_check_box));
  click(box, "No");
  EXPECT_EQ(g_overlay.message_check, 1);
}

TEST_F(message_box_test, enter_accepts_as_the_kind_accepts) {
  // Kind 9 has no buttons, so Enter is tested there as a way to accept. Kind 2 has to stay last,
  // because the check after the loop reads the name its edit field left in message_input.
  const int32_t kinds[] = {0, 1, 7, 9, 2};
  for (int32_t kind : kinds) {
    log.clear();
    gui_window* box = ask(kind, "Question", "name");
    g_overlay.message_answer = -1;
    root.key_down(VK_RETURN);
    EXPECT_EQ(g_overlay.message_answer, 1) << kind;
    EXPECT_EQ(box->open, 0) << kind;
    EXPECT_EQ(log.count(event_answered), 1) << kind;
  }
  EXPECT_STREQ(g_overlay.message_input, "name");
}

TEST_F(message_box_test, a_typed_name_ends_at_its_first_line_break_and_fits_the_answer) {
  gui_window* box = ask(2, "Name?", "old");
  gui_rect* edit = box->find_rect_by_kind(rk_edit);
  ASSERT_NE(edit, nullptr);
  EXPECT_STREQ(edit->get_text(), "old");
  // Enter in the field accepts rather than breaking the name.
  EXPECT_EQ(edit->multi_line, 0);
  edit->set_text("harbour\nsecond line");
  click(box, "Accept");
  EXPECT_STREQ(g_overlay.message_input, "harbour");

  box = ask(2, "Name?", "");
  // The field holds all 2047 characters, while the answer keeps the first 255; the cut happens on
  // accepting, not on typing.
  const std::string long_name(2047, 'n');
  box->find_rect_by_kind(rk_edit)->set_text(long_name.c_str());
  EXPECT_EQ(std::strlen(box->find_rect_by_kind(rk_edit)->get_text()), 2047u);
  click(box, "Accept");
  EXPECT_EQ(std::strlen(g_overlay.message_input), 255u);
  EXPECT_EQ(g_overlay.message_answer, 1);
}

// Adds a real folder on disk for the kinds that list files or folders.
class message_box_files_test : public message_box_test {
 protected:
  void SetUp() override {
    message_box_test::SetUp();
    // The process id keeps test processes running side by side from sharing, and deleting, each
    // other's folder.
    folder = fs_temp_folder() + "/korrin_message_box_" + std::to_string(::getpid());
    std::filesystem::create_directories(folder + "/beta_folder");
    std::filesystem::create_directories(folder + "/alpha_folder");
    // The names are created out of order. Mike.txt has a capital because a plain byte sort would
    // put it before alpha.txt, and other.dat must be filtered out by the *.txt pattern.
    for (const char* name : {"zulu.txt", "alpha.txt", "Mike.txt", "other.dat"}) {
      if (FILE* f = std::fopen((folder + "/" + name).c_str(), "w")) std::fclose(f);
    }
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    message_box_test::TearDown();
  }
  std::string folder;
};

// Collects row texts in rect order, which is the order the list shows, and skips rects of other
// kinds that the list window may hold.
std::vector<std::string> rows_of(const gui_window* list) {
  std::vector<std::string> rows;
  for (int32_t i = 0; i < list->rect_count; ++i)
    if (list->rect_at(i)->kind == rk_row) rows.emplace_back(list->rect_at(i)->get_text());
  return rows;
}

// Kind 3 keeps the extensions and kind 4 drops them. Kind 6 lists folders alone, although its
// pattern matches the files as well.
TEST_F(message_box_files_test, file_lists_are_sorted_with_or_without_extensions) {
  const std::string pattern = folder + "/*.txt";
  gui_window* box = ask(3, "Pick", pattern.c_str());
  EXPECT_EQ(rows_of(box->find_child_by_kind(wk_list_box)), (std::vector<std::string>{"alpha.txt", "Mike.txt", "zulu.txt"}));
  box = ask(4, "Pick", pattern.c_str());
  EXPECT_EQ(rows_of(box->find_child_by_kind(wk_list_box)), (std::vector<std::string>{"alpha", "Mike", "zulu"}));
  box = ask(6, "Pick", (folder + "/*").c_str());
  EXPECT_EQ(rows_of(box->find_child_by_kind(wk_list_box)), (std::vector<std::string>{"alpha_folder", "beta_folder"}));
  // The object choice keeps the folder part of the pattern for its rows.
  box = ask(5, "Pick", pattern.c_str());
  EXPECT_EQ(std::string(g_overlay.message_input), folder + "/");
}

TEST_F(message_box_files_test, accept_without_a_row_answers_no_and_keeps_the_pattern) {
  const std::string pattern = folder + "/*.txt";
  // Kind 5 is left out because it cuts message_input down to the folder part, so the pattern would
  // not survive there.
  for (int32_t kind : {3, 4, 6}) {
    log.clear();
    gui_window* box = ask(kind, "Pick", pattern.c_str());
    g_overlay.message_answer = -1;
    click(box, "Accept");
    EXPECT_EQ(g_overlay.message_answer, 0) << kind;
    EXPECT_EQ(std::string(g_overlay.message_input), pattern) << kind;
    EXPECT_EQ(log.count(event_answered), 1) << kind;
  }
  // A pattern that matches nothing: an empty list, and Accept answers 0.
  gui_window* box = ask(3, "Pick", (folder + "/*.none").c_str());
  EXPECT_TRUE(rows_of(box->find_child_by_kind(wk_list_box)).empty());
  click(box, "Accept");
  EXPECT_EQ(g_overlay.message_answer, 0);
}

TEST_F(message_box_files_test, enter_on_a_selected_row_answers_its_text_as_accept_does) {
  gui_window* box = ask(4, "Pick", (folder + "/*.txt").c_str());
  gui_window* list = box->find_child_by_kind(wk_list_box);
  // Rows count from 0 in sorted order, alpha, Mike, zulu, so row 1 is Mike. The kind is 4, hence
  // the answer without an extension.
  list->select_list_item(1);
  g_overlay.message_answer = -1;
  root.key_down(VK_RETURN);
  EXPECT_EQ(g_overlay.message_answer, 1);
  EXPECT_STREQ(g_overlay.message_input, "Mike");
  EXPECT_GE(log.count(event_answered), 1);
}

// The cases place misleading extensions earlier in the path: .xmas and .wav before a final .jpg,
// and a folder named objects.x whose file has none. An empty or null path counts as a picture.
TEST_F(message_box_test, preview_kinds_go_by_the_final_extension_in_any_case) {
  struct kind_case {
    const char* path;
    preview_kind kind;
  };
  const kind_case cases[] = {
      {"objects\\buoy.x", preview_kind::mesh},       {"objects\\BUOY.X", preview_kind::mesh},
      {"sounds\\horn.WAV", preview_kind::sound},     {"sounds\\horn.wav", preview_kind::sound},
      {"graphics\\x.xmas.jpg", preview_kind::picture}, {"graphics\\a.wav.jpg", preview_kind::picture},
      {"objects.x\\buoy", preview_kind::picture},    {"graphics\\sky.jpg", preview_kind::picture},
      {"", preview_kind::picture},                   {nullptr, preview_kind::picture},
  };
  for (const kind_case& c : cases) EXPECT_EQ(preview_kind_of(c.path), c.kind) << (c.path ? c.path : "null");
}

TEST_F(message_box_test, an_over_long_preview_path_is_shown_but_not_loaded) {
  // The pattern is 250 + 5 = 255 characters, the longest that message_input is seen to keep, but
  // folder and row together make 250 + 7 = 257.
  const std::string folder(250, 'f');
  gui_window* box = ask(5, "Pick", (folder + "*.jpg").c_str());
  gui_window* list = box->find_child_by_kind(wk_list_box);
  // The row is added by hand and the handler called directly, so the test needs no such file on
  // disk. The list must be the active child before event_child_changed is sent.
  list->add_list_item("sky.jpg");
  list->select_list_item(0);
  box->set_active_child(list);
  message_page(box, event_child_changed);
  const gui_rect* heading = box->find_rect_by_kind(rk_heading);
  EXPECT_EQ(std::string(heading->get_text()).substr(0, 10), std::string(10, 'f'));
  EXPECT_EQ(box->find_rect_by_kind(rk_picture)->texture, nullptr);
}

TEST_F(message_box_test, a_long_caption_is_cut_to_its_rect) {
  root.message_box(owner, std::string(400, 'c').c_str(), "Text", 1, 0, "");
  gui_window* box = root.find_page(message_page);
  const std::string caption = box->find_rect_by_kind(rk_caption)->get_text();
  // The prefix takes 11 characters and the title 400, so 411 are cut to 255 and 244 of the title
  // remain.
  EXPECT_EQ(caption.size(), 255u);
  EXPECT_EQ(caption.substr(0, 11), "Marivane - ");
}

// ---------------------------------------------------------------- owners

TEST_F(message_box_test, without_an_owner_a_click_or_enter_closes_the_box_silently) {
  // The asking page is still open during this test, so the empty log at the end shows that an
  // answer without an owner is not passed to some other page.
  root.message_box(nullptr, "Notice", "Nobody asked", 0, 1, "");
  gui_window* box = root.find_page(message_page);
  click(box, "Yes");
  EXPECT_EQ(box->open, 0);
  root.message_box(nullptr, "Notice", "Nobody asked", 1, 1, "");
  root.key_down(VK_RETURN);
  EXPECT_EQ(box->open, 0);
  EXPECT_TRUE(log.events.empty());
}

TEST_F(message_box_test, an_owner_hidden_by_a_tab_still_hears_the_answer) {
  gui_window* box = ask(0);
  // Being closed is not being destroyed: the window still exists under the root, so the answer
  // must reach it.
  owner->open = 0;
  click(box, "Yes");
  EXPECT_EQ(log.events, (std::vector<int>{event_answered}));
}

TEST_F(message_box_test, a_destroyed_owner_hears_nothing) {
  gui_window* box = ask(0);
  // The box stays open after its owner is gone and must still close on a click, without calling
  // into the destroyed window.
  root.close_page(asking_page);
  log.clear();
  click(box, "Yes");
  EXPECT_EQ(box->open, 0);
  EXPECT_TRUE(log.events.empty());
}

TEST_F(message_box_test, an_owner_running_another_page_hears_nothing) {
  // The root asks, then is rebuilt as another page: the box goes with it.
  root.message_box(&root, "Root", "From the root", 0, 3, "");
  ASSERT_NE(root.find_page(message_page), nullptr);
  root.set_page(another_page);
  EXPECT_EQ(root.find_page(message_page), nullptr);
  // A window whose handler changed after asking.
  root.kind = wk_menu_bar;
  root.open_page(asking_page);
  owner = root.find_page(asking_page);
  gui_window* box = ask(0);
  // The window is the same but now runs another page, which never asked. A wrongly delivered
  // answer would be logged as 100 + event_answered.
  owner->handler = another_page;
  log.clear();
  click(box, "Yes");
  EXPECT_TRUE(log.events.empty());
}

// Asking again while a box is open replaces the question, its owner and its tag, 42 by 7. The
// first owner gets no answer, not even a refusal.
TEST_F(message_box_test, a_replaced_message_answers_only_its_new_owner) {
  ask(0);
  root.open_page(another_page);
  gui_window* second = root.find_page(another_page);
  log.clear();
  root.message_box(second, "Second", "Replaced", 0, 7, "");
  gui_window* box = root.find_page(message_page);
  click(box, "No");
  EXPECT_EQ(log.events, (std::vector<int>{100 + event_answered}));
  EXPECT_EQ(g_overlay.message_tag, 7);
}

TEST_F(message_box_test, the_close_box_hides_without_an_answer) {
  gui_window* box = ask(0);
  // No button answers 5, so finding it unchanged shows that the close box wrote nothing, not even
  // a 0 for No.
  g_overlay.message_answer = 5;
  gui_rect* close_box = box->find_rect_by_kind(rk_close_box);
  ASSERT_NE(close_box, nullptr);
  driver.click(root, *box, *close_box);
  EXPECT_EQ(box->open, 0);
  EXPECT_EQ(g_overlay.message_answer, 5);
  EXPECT_TRUE(log.events.empty());
}

TEST_F(message_box_test, other_rects_and_events_do_nothing) {
  gui_window* box = ask(0);
  driver.click(root, *box, *box->find_rect_by_kind(rk_label));
  EXPECT_EQ(box->open, 1);
  // These events go straight to the page handler. Even event_answered, which the box sends to
  // owners, must have no effect when the box itself receives it.
  for (int event : {event_press, event_drag, event_frame, event_answered, event_wheel_back}) message_page(box, event);
  EXPECT_EQ(box->open, 1);
  EXPECT_TRUE(log.events.empty());
}

}  // namespace
