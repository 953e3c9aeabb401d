// Chat input: the field takes the keyboard on opening and reopening, Enter
// sends message 10 to every player and echoes the line, long lines are cut
// to the chat body.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/globals.h"
#include "network/netplay.h"
#include "support_vehicle_pages.h"
#include "windows/sim_pages.h"

namespace {

class chat_input_page_test : public vehicle_pages_test {
 protected:
  void SetUp() override {
    vehicle_pages_test::SetUp();
    std::snprintf(g_netplay.player_name, sizeof g_netplay.player_name, "%s", "Skipper");
  }
  gui_rect* field() { return page->rect_slot(5, 1); }
  void type(const std::string& text) {
    std::snprintf(g_gui_context.edit_buffer, sizeof g_gui_context.edit_buffer, "%s", text.c_str());
    g_gui_context.caret = static_cast<int32_t>(std::strlen(g_gui_context.edit_buffer));
  }
  // The page opened afresh: the GUI drops every keyboard hold after a
  // build, so the field takes the keyboard on the first frame.
  void open_chat() {
    open(chat_input_page);
    frame();
  }
  void expect_focus() {
    const gui_context& c = g_gui_context;
    EXPECT_EQ(c.edit_mode, 1);
    EXPECT_EQ(resolve(c.edit_window), page);
    EXPECT_EQ(c.caret, 0);
    EXPECT_STREQ(c.edit_buffer, "");
    EXPECT_EQ(page->focus, page->index_of(field()) + 1);
    EXPECT_STREQ(field()->get_text(), "");
  }
};

TEST_F(chat_input_page_test, opening_puts_the_keyboard_in_the_empty_field) {
  open_chat();
  ASSERT_NE(field(), nullptr);
  EXPECT_EQ(field()->kind, rk_edit);
  EXPECT_EQ(field()->centred, 0);
  expect_focus();
  EXPECT_TRUE(g_gui_context.holds_keyboard());
}

TEST_F(chat_input_page_test, enter_sends_the_line_echoes_it_and_closes) {
  open_chat();
  type("Ahoy");
  page->handler(page, event_enter);
  EXPECT_STREQ(g_netplay.chat.text, "Ahoy");
  EXPECT_EQ(g_scene_messages, (std::vector<std::pair<int32_t, int32_t>>{{10, 99}}));
  EXPECT_STREQ(g_world.status_text, "Skipper (me) - Ahoy");
  EXPECT_FALSE(page->open);
  EXPECT_STREQ(field()->get_text(), "");
}

TEST_F(chat_input_page_test, an_empty_line_still_goes_out) {
  open_chat();
  page->handler(page, event_enter);
  EXPECT_EQ(g_scene_messages.size(), 1u);
  EXPECT_STREQ(g_world.status_text, "Skipper (me) - ");
}

TEST_F(chat_input_page_test, a_long_line_is_cut_to_the_chat_body) {
  open_chat();
  type(std::string(1000, 'x'));
  page->handler(page, event_enter);
  EXPECT_EQ(std::strlen(g_netplay.chat.text), 127u);
  EXPECT_EQ(strnlen(g_world.status_text, sizeof g_world.status_text), sizeof g_world.status_text - 1);
  // A field holding more than the editor, 2000 characters, is cut alike.
  open_chat();
  g_gui_context.edit_mode = 0;
  field()->set_text(std::string(2000, 'y').c_str());
  page->handler(page, event_enter);
  EXPECT_EQ(std::string(g_netplay.chat.text), std::string(127, 'y'));
}

TEST_F(chat_input_page_test, reopening_after_a_message_starts_empty_with_the_caret_at_0) {
  open_chat();
  type("first");
  page->handler(page, event_enter);
  root.open_page(chat_input_page);
  page = root.find_page(chat_input_page);
  EXPECT_TRUE(page->open);
  expect_focus();
}

}  // namespace
