// Harbour Departure as the program loads it, its gulls and dolphins about:
// Design > Objects adds box.x, Files > Save user objects writes objects.txt.
// The animals belong to the situation, not to the scenery's objects: the
// file gains the box alone, and a second save writes the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "app/globals.h"
#include "design/design_pages.h"
#include "design/scenery_files_page.h"
#include "gui/gui.h"
#include "platform/fs/fs.h"
#include "scene_graph/frame.h"
#include "support_world_frame.h"

namespace {

constexpr const char* objects_file = "scenery/Sample Bay/objects.txt";
// Slots of the Objects page (Add, the Files tab, the names list) and of the
// Files page (Save user objects), and that button's answer code.
constexpr int32_t add_slot = 3, files_tab_slot = 12, names_slot = 1;
constexpr int32_t save_user_slot = 3, save_user_code = 2;

struct user_objects_save_display : world_window_test {
  // The scenery is copied: the saves write into it.
  user_objects_save_display() : world_window_test("user_objects_save_display", true) {}
  void TearDown() override {
    for (page_handler p : {object_design_page, scenery_files_page}) g_gui.close_page(p);
    world_window_test::TearDown();
  }
};

void click(gui_window* page, int32_t slot) {
  page->set_pressed_rect(page->rect_slot(0, slot));
  page->handler(page, event_click);
}

int32_t animals_under_objects() {
  int32_t n = 0;
  for (int32_t i = 0; g_scene.objects && i < g_scene.objects->child_count; ++i)
    if (const frame* f = g_scene.objects->children[i]) n += f->type == frame_type_animal ? 1 : 0;
  return n;
}

// "Save user objects" asked and answered yes, as the page's question box
// answers it; the file as it then is.
std::string save_user_objects(gui_window* files) {
  click(files, save_user_slot);
  EXPECT_EQ(g_overlay.message_tag, save_user_code);
  g_overlay.message_answer = 1;
  files->handler(files, event_answered);
  EXPECT_STREQ(g_world.status_text, "[objects.txt] saved");
  std::string text;
  EXPECT_TRUE(fs_read_whole_file(objects_file, text));
  return text;
}

TEST_F(user_objects_save_display, a_save_in_harbour_departure_writes_the_added_box_and_no_animal) {
  if (!start_world("situations\\Harbour Departure.txt")) GTEST_SKIP() << "no GL device";
  ASSERT_EQ(animals_under_objects(), 5) << "three gulls and two dolphins";
  std::string original;
  ASSERT_TRUE(fs_read_whole_file(objects_file, original));

  g_gui.open_page(object_design_page);
  gui_window* objects_page = g_gui.find_page(object_design_page);
  ASSERT_NE(objects_page, nullptr);
  gui_window* names = objects_page->child_slot(0, names_slot);
  ASSERT_NE(names, nullptr);
  names->select_list_item_by_text("box.x");
  ASSERT_STREQ(names->selected_item_text(), "box.x");
  objects_page->set_active_child(names);
  objects_page->handler(objects_page, event_child_changed);
  click(objects_page, add_slot);
  ASSERT_NE(g_world.current_design_object, nullptr);

  click(objects_page, files_tab_slot);
  for (int i = 0; i < 4 && !g_gui.page_open(scenery_files_page); ++i) {
    g_scene.update();
    g_scene.render_scene();
  }
  ASSERT_TRUE(g_gui.page_open(scenery_files_page));
  gui_window* files = g_gui.find_page(scenery_files_page);

  const std::string first = save_user_objects(files);
  ASSERT_EQ(first.rfind(original, 0), 0u) << "the lines read come first, as they were";
  const std::string added = first.substr(original.size());
  EXPECT_EQ(added.rfind("\n// User objects added in geographic coordinates\n\nbox.x\t", 0), 0u) << added;
  EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 4) << added;
  EXPECT_EQ(first.find("gull"), std::string::npos);
  EXPECT_EQ(first.find("dolphin"), std::string::npos);
  EXPECT_EQ(save_user_objects(files), first) << "a second save adds nothing";
  EXPECT_EQ(animals_under_objects(), 5) << "the animals stay in the situation";
}

}  // namespace
