// The Scenery Object Design page's lists: each type fills the names list,
// sorted, with the keywords and the weapon folders as rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/globals.h"
#include "design/design_pages.h"
#include "gui/gui.h"
#include "support_design.h"
#include "tests/gui/support_gui.h"

namespace {

// The page's types drop-down and names list (its child slots 0 and 1).
constexpr int32_t types_slot = 0, names_slot = 1;
constexpr int32_t weapons_type = 10, others_type = 11;

class object_design_page_test : public design_test {
 protected:
  void SetUp() override {
    design_test::SetUp();
    folder.write("weapons/cannon/weapon.cfg", "");
    g_gui.open_page(object_design_page);
    page = g_gui.find_page(object_design_page);
  }
  void TearDown() override {
    g_gui.close_page(object_design_page);
    design_test::TearDown();
  }
  std::vector<std::string> rows_of_type(int32_t type) {
    gui_window* types = page->child_slot(0, types_slot);
    types->select_combo_item(type);
    page->set_active_child(types);
    page->handler(page, event_child_changed);
    return list_rows(*page->child_slot(0, names_slot));
  }
  gui_window* page = nullptr;
};

TEST_F(object_design_page_test, the_keywords_and_the_weapon_folders_fill_the_list_sorted) {
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(g_world.design_mode, design_pick_bit);
  const std::vector<std::string> others = rows_of_type(others_type);
  ASSERT_EQ(others.size(), 16u);
  EXPECT_EQ(others[0], "[Beam]");
  EXPECT_EQ(others[1], "[Blink]");

  const std::vector<std::string> weapons = rows_of_type(weapons_type);
  EXPECT_NE(std::find(weapons.begin(), weapons.end(), "cannon.wpn"), weapons.end());
  for (const std::string& row : weapons) EXPECT_EQ(row.substr(row.size() - 4), ".wpn") << row;
}

}  // namespace
