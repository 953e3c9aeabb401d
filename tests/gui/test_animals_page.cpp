// The Select animals page over a fixture animals folder and a scene of
// plain animal frames: the rows, the description after "@", the pictures,
// Add, Remove among namesakes, the refresh that keeps the choice, and names
// that are no folder name.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "gui/animals_page.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "platform/gfx/gfx_device.h"
#include "platform/image/image.h"
#include "scene_graph/frame.h"
#include "support_gui.h"

namespace {

// Folder names in the order the maker was called. Frames that a test puts in the scene itself go
// through the same maker and are recorded too.
std::vector<std::string> made;
int32_t clock_start = 0;

// Stands in for the creatures' maker: it returns a named frame without adding it to the scene,
// which is left to the caller.
frame* make_animal(const char* folder) {
  made.push_back(folder);
  auto* f = new frame;
  f->type = frame_type_animal;
  f->set_name(folder);
  return f;
}

// Opens the page on a scratch folder and an empty scene of its own, swapping out the global scene
// objects, maker and clock for the test. Helpers act on the page in two ways: buttons are clicked
// through the driver, while list choices and frames are sent straight to the page's handler.
class animals_page_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // The entries cover the cases: a folder with a description, one without a config, one whose
    // config has no "@", a plain file that must not be listed, and a config outside the animals
    // folder that must not be reached.
    folder.write("animals/gull/animal.cfg", "speed 12\nscale 1\n@A herring gull.\nIt circles the harbour.");
    folder.make_folder("animals/empty");
    folder.write("animals/Bear/animal.cfg", "no description here");
    folder.write("animals/notes.txt", "not a folder");
    folder.write("x/animal.cfg", "@outside the animals folder");
    objects = new frame;
    kept_objects = g_scene.objects;
    // The scene, the maker and the clock are in place before the page opens, so that its first
    // look already finds the test's state.
    g_scene.objects = objects;
    made.clear();
    set_animal_maker(make_animal);
    // The refresh time is the page's own and outlives a test: each test's
    // clock starts well past the last one's.
    clock_start += 1000000;
    g_world.now_ms = clock_start;
    root.kind = wk_menu_bar;
    root.open_page(animals_page);
    page = root.find_page(animals_page);
    ASSERT_NE(page, nullptr);
  }
  void TearDown() override {
    root.clear();
    set_animal_maker(nullptr);
    // Goes from the last child down, so a removal does not shift those still to come. Each frame
    // is detached before it is deleted, so that the parent holds no dangling pointer.
    for (int32_t i = objects->child_count - 1; i >= 0; --i) {
      frame* f = objects->children[i];
      objects->remove_child(f);
      delete f;
    }
    delete objects;
    g_scene.objects = kept_objects;
    g_world.now_ms = 0;
  }
  gui_window* in_scene() { return page->child_slot(0, 0); }
  gui_window* available() { return page->child_slot(0, 1); }
  std::string description() {
    const gui_rect* t = page->child_slot(0, 2)->find_rect_by_kind(rk_text);
    return t ? t->get_text() : "";
  }
  static std::vector<std::string> rows(const gui_window* list) { return list_rows(*list); }
  // Selecting a row does not by itself go through the page's handler, so the list is made the
  // active child and the change event is sent by hand.
  void choose(gui_window* list, int32_t row) {
    list->select_list_item(row);
    page->set_active_child(list);
    animals_page(page, event_child_changed);
  }
  void click(const char* text) {
    // The button may sit in a child window, and the driver needs the owner's transform to turn the
    // rect's centre into a root point.
    gui_window* owner = nullptr;
    gui_rect* r = gui_driver::find(*page, rk_picture_button_white, text, &owner);
    ASSERT_NE(r, nullptr) << text;
    driver.click(root, *owner, *r);
  }
  // Bypasses the page's Add button, so the page does not list the frame until a later refresh.
  frame* put(const char* name) {
    frame* f = make_animal(name);
    objects->add_child(f);
    return f;
  }
  // The frame clock moves past the refresh time and the page takes a frame.
  void next_frame(int32_t ms = 3001) {
    // The default of 3001 ms is enough for a refresh by time alone, while 2000 ms is not. Tests
    // that pass 1 rely on Add or Remove having asked for one.
    g_world.now_ms += ms;
    animals_page(page, event_frame);
  }

  // Declared first, so it is the working folder before the other members are built and is removed
  // after they are gone.
  work_folder folder;
  gui_driver driver;
  gui root;
  gui_window* page = nullptr;
  frame* objects = nullptr;
  frame* kept_objects = nullptr;
};

TEST_F(animals_page_test, available_rows_are_the_animal_folders_sorted) {
  ASSERT_NE(gui_driver::find(*page, rk_caption, "Select animals"), nullptr);
  EXPECT_EQ(rows(available()), (std::vector<std::string>{"Bear", "empty", "gull"}));
  EXPECT_EQ(available()->selected_list_index(), -1);
  EXPECT_EQ(description(), "") << "nothing chosen, nothing described";
}

// Pictures are optional: the page loads the one a chosen folder holds and
// looks up nothing else, so the log names no picture it failed to load.
TEST_F(animals_page_test, only_a_picture_a_folder_holds_is_loaded) {
  gfx_device* device = nullptr;
  ASSERT_EQ(gfx_create_null_device(640, 480, &device), S_OK);
  // The page that SetUp opened is older than both the device and the picture file, so it is closed
  // and opened again below.
  g_app.device = device;
  image picture;
  ASSERT_EQ(image_create(picture, image_resource_type::texture, FMT_X8R8G8B8, 8, 8, 1, 1), S_OK);
  ASSERT_EQ(image_write_file((folder.path() + "/animals/gull/animal.jpg").c_str(), picture, image_file_format::jpg),
            S_OK);
  // Emptied so that the search for a load failure at the end sees just what this test logged.
  g_app.log_text[0] = 0;
  root.clear();
  root.open_page(animals_page);
  page = root.find_page(animals_page);
  ASSERT_NE(page, nullptr);
  // Points at the rect's texture field, not at the texture, so each check reads what the latest
  // choice put there.
  gfx_texture* const* shown = &page->rect_slot(0, 0)->texture;
  EXPECT_EQ(*shown, nullptr) << "nothing chosen, nothing shown";
  choose(available(), 1);
  EXPECT_EQ(*shown, nullptr) << "a folder without a picture";
  choose(available(), 2);
  EXPECT_NE(*shown, nullptr) << "the gull's picture";
  EXPECT_EQ(std::strstr(g_app.log_text, "Failed to load"), nullptr) << g_app.log_text;
  // The page and the texture cache let go of their textures before the device that made them is
  // released.
  root.clear();
  g_app.release_cached_textures();
  g_app.device = nullptr;
  device->release();
}

TEST_F(animals_page_test, a_chosen_folder_shows_the_text_after_its_marker_or_nothing) {
  struct show_case {
    int32_t row;
    const char* text;
  };
  // The gull comes first so that there is text to clear: the empty results for row 1, without a
  // config, and row 0, without a marker, then show that the old description went away.
  for (const show_case& c : {show_case{2, "A herring gull.\nIt circles the harbour."}, show_case{1, ""},
                             show_case{0, ""}}) {
    choose(available(), c.row);
    EXPECT_EQ(description(), c.text) << c.row;
  }
}

TEST_F(animals_page_test, add_makes_the_chosen_animal_and_the_next_frame_lists_it) {
  click("Add");
  EXPECT_TRUE(made.empty()) << "no folder chosen";
  choose(available(), 2);
  click("Add");
  EXPECT_EQ(made, (std::vector<std::string>{"gull"}));
  ASSERT_EQ(objects->child_count, 1);
  // One millisecond is far short of the timed refresh, so the new row shows that Add itself brings
  // the refresh forward.
  next_frame(1);
  EXPECT_EQ(rows(in_scene()), (std::vector<std::string>{"gull"}));
  EXPECT_EQ(in_scene()->selected_list_index(), 0);
  // Without the creatures' maker Add does nothing.
  set_animal_maker(nullptr);
  click("Add");
  EXPECT_EQ(objects->child_count, 1);
}

TEST_F(animals_page_test, remove_marks_the_first_namesake_in_scene_order) {
  frame* first = put("gull");
  frame* seal = put("seal");
  frame* second = put("gull");
  next_frame();
  EXPECT_EQ(rows(in_scene()), (std::vector<std::string>{"gull", "seal", "gull"}));
  // Row 2 is the second gull, yet the first is marked: Remove goes by the name, not by the row.
  // The frames are read afterwards, so it must mark them and not delete them.
  in_scene()->select_list_item(2);
  click("Remove");
  EXPECT_TRUE(first->remove_pending);
  EXPECT_FALSE(second->remove_pending);
  EXPECT_FALSE(seal->remove_pending);
  next_frame(1);
  EXPECT_EQ(rows(in_scene()), (std::vector<std::string>{"seal", "gull"})) << "a leaving animal is not listed";
  // A second Remove of the name takes the next namesake.
  in_scene()->select_list_item(1);
  click("Remove");
  EXPECT_TRUE(second->remove_pending);
  // Nothing chosen: nothing removed.
  next_frame(1);
  in_scene()->select_list_item(-1);
  click("Remove");
  EXPECT_FALSE(seal->remove_pending);
}

TEST_F(animals_page_test, the_refresh_keeps_the_chosen_name_while_it_is_in_the_scene) {
  put("gull");
  frame* seal = put("seal");
  next_frame();
  in_scene()->select_list_item(1);
  next_frame(2000);
  EXPECT_EQ(in_scene()->selected_list_index(), 1) << "not yet time";
  // 2000 + 1001 makes 3001 ms since the last refresh, which is now due.
  next_frame(1001);
  EXPECT_STREQ(in_scene()->selected_item_text(), "seal");
  put("albatross");
  next_frame();
  EXPECT_STREQ(in_scene()->selected_item_text(), "seal");
  // The frame is still in the scene but leaving, so the refresh drops its row and the chosen name
  // can no longer be found.
  seal->remove_pending = true;
  next_frame();
  EXPECT_EQ(in_scene()->selected_list_index(), 0) << "gone: back to the first row";
}

TEST_F(animals_page_test, an_in_scene_name_that_is_no_folder_name_shows_nothing) {
  for (const char* name : {"../x", "..\\x", "a/b", ".."}) {
    SCOPED_TRACE(name);
    // A description is put on show first, so that the empty one checked at the end must come from
    // the page clearing it.
    choose(available(), 2);
    ASSERT_NE(description(), "");
    // The scene is emptied so that the odd name becomes row 0. Taken as a path from the animals
    // folder, "../x" would reach x/animal.cfg, whose text would then appear.
    while (objects->child_count) {
      frame* f = objects->children[0];
      objects->remove_child(f);
      delete f;
    }
    put(name);
    next_frame();
    choose(in_scene(), 0);
    EXPECT_EQ(description(), "");
  }
}

}  // namespace
