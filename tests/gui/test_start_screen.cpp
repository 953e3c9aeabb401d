// The start screen on the headless driver: its layout, the buttons, the
// horns of the drifting ships, the resume preview, Resume, and the news
// fetched from a loopback server while the frames run on.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "../platform/loopback_http_server.h"
#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/start_screen.h"
#include "platform/fs/fs.h"
#include "situations/situation.h"
#include "situations/situation_pages.h"
#include "support_gui.h"
#include "wait_for.h"

namespace {

// OpenAL renders to its null output: the horns load and play without a card.
const bool silent_audio = [] {
  ::setenv("ALSOFT_DRIVERS", "null", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  return true;
}();

// A short 8-bit mono sound.
std::string small_wav() {
  const uint32_t samples = 800, rate = 8000;
  std::string out = "RIFF";
  auto put32 = [&out](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
  };
  auto put16 = [&out](uint16_t v) {
    out.push_back(static_cast<char>(v));
    out.push_back(static_cast<char>(v >> 8));
  };
  put32(36 + samples);
  out += "WAVEfmt ";
  put32(16);
  put16(1);
  put16(1);
  put32(rate);
  put32(rate);
  put16(1);
  put16(8);
  out += "data";
  put32(samples);
  for (uint32_t i = 0; i < samples; ++i) out.push_back(static_cast<char>(128 + (i % 16 < 8 ? 40 : -40)));
  return out;
}

class start_screen_test : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)silent_audio;
    previous = fs_working_folder();
    char pattern[] = "/tmp/korrin_start_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    ASSERT_TRUE(fs_set_working_folder(folder));
    std::filesystem::create_directories(folder + "/situations");
    std::filesystem::create_directories(folder + "/sounds");
    g_world = scene_proxie{};
    g_world.frame_time = 0.1f;
    g_app.check_the_news = 0;
    g_app.resume_realtime = 0;
    g_app.at_start_screen = 0;
    std::snprintf(g_app.product_name, sizeof g_app.product_name, "%s", "Marivane");
    std::snprintf(g_app.version_text, sizeof g_app.version_text, "%s", "1.0");
    start_screen_news_url[0] = start_screen_web_url[0] = 0;
  }
  void TearDown() override {
    root.close();
    root.clear();
    cancel_start_screen_news();
    if (g_sound.device_ready) g_sound.release_device();
    g_app.at_start_screen = 0;
    g_app.check_the_news = 0;
    start_screen_news_url[0] = 0;
    fs_set_working_folder(previous);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  void show() { root.set_page(start_screen); }
  gui_rect* button(const char* text) { return gui_driver::find(root, rk_button, text); }
  gui_rect* news_box() { return gui_driver::find(root, rk_text); }
  gui_rect* check_box() { return gui_driver::find(root, rk_check_box, "Check the news"); }
  gui_rect* preview() { return gui_driver::find(root, rk_picture_button_white); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) root.update();
  }
  // The pointer rests at a point of the root, in its own units.
  void hover_at(float x, float y) {
    driver.refresh(root);
    float rx, ry;
    gui_driver::to_root(root, x, y, rx, ry);
    root.hover(rx, ry);
  }
  // Frames until the news request has finished.
  void frames_until_news_arrived() {
    wait_for([] { return !start_screen_news_pending(); }, [&] { root.update(); }, wait_for_seconds, 10);
  }

  std::string previous, folder;
  gui_driver driver;
  gui root;
};

TEST_F(start_screen_test, the_screen_fills_the_root_with_its_pictures_label_and_five_buttons) {
  g_app.check_the_news = 1;
  show();
  // The driver's screen is 1280 x 720: W = 2 and H = 1.5 GUI units.
  EXPECT_EQ(root.kind, wk_panel);
  EXPECT_EQ(g_app.at_start_screen, 1);
  EXPECT_EQ(root.fade_in, 1);
  EXPECT_EQ(root.frame_events, 1);
  const gui_rect* label = gui_driver::find(root, rk_label, "Marivane - 1.0");
  ASSERT_NE(label, nullptr);
  EXPECT_FLOAT_EQ(label->x1, 1.0f);
  EXPECT_FLOAT_EQ(label->y2, 1.4f);
  EXPECT_EQ(label->text_colour, (gui_rgba{255, 255, 255, 255}));
  const char* texts[5] = {"   Situations", "   Settings", "   Help", "   Resume", "   Exit"};
  for (int i = 0; i < 5; ++i) {
    const gui_rect* b = button(texts[i]);
    ASSERT_NE(b, nullptr) << texts[i];
    EXPECT_FLOAT_EQ(b->x1, -1.8f);
    EXPECT_FLOAT_EQ(b->x2, -1.3f);
    EXPECT_NEAR(b->y1, 0.78f - 0.36f * i, 1e-5f) << texts[i];
    EXPECT_NEAR(b->y2, 1.05f - 0.36f * i, 1e-5f) << texts[i];
    EXPECT_EQ(b->left_aligned, 1);
    EXPECT_EQ(b->centred, 0);
    EXPECT_EQ(b->font_4, 1);
    EXPECT_EQ(b->fill_colour[3], 128);
  }
  // No address: no fetch, and the news box stays hidden.
  EXPECT_FALSE(start_screen_news_pending());
  ASSERT_NE(news_box(), nullptr);
  EXPECT_EQ(news_box()->visible, 0);
  ASSERT_NE(check_box(), nullptr);
  EXPECT_EQ(check_box()->checked, 1);
  ASSERT_NE(preview(), nullptr);
  EXPECT_EQ(preview()->visible, 0);
  EXPECT_EQ(preview()->on_top, 1);
  EXPECT_FLOAT_EQ(preview()->x1, news_box()->x1);
  EXPECT_FLOAT_EQ(preview()->y2, news_box()->y2);
}

TEST_F(start_screen_test, each_button_opens_its_page_and_one_dialog_stands_at_a_time) {
  struct button_case {
    const char* text;
    page_handler page;
  };
  const button_case cases[] = {
      {"   Situations", select_situation_page},
      {"   Settings", video_page},
      {"   Help", keys_page},
      {"   Exit", quit_page},
  };
  show();
  for (const button_case& c : cases) {
    driver.click(root, root, *button(c.text));
    EXPECT_NE(root.find_page(c.page), nullptr) << c.text;
    // The dialog opened before was closed: only the newest stands.
    EXPECT_EQ(root.child_count, 1) << c.text;
    // Select Situation covers the whole screen: it is left by its Close.
    if (c.page == select_situation_page) root.close_page(select_situation_page);
  }
  EXPECT_EQ(g_app.at_start_screen, 1);
  EXPECT_EQ(g_overlay.gui_command, 0);
}

TEST_F(start_screen_test, the_horn_sounds_once_per_crossing_and_the_two_horns_alternate) {
  write("sounds/horn2.wav", small_wav());
  write("sounds/horn3.wav", small_wav());
  ASSERT_TRUE(g_sound.init_device());
  show();
  sound_buffer* first = start_screen_horn(0);
  sound_buffer* second = start_screen_horn(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  g_world.frame_time = 1.0f;
  // The ships start 4 units apart and close in at 0.06 units a second:
  // under 2 units after 34 s.
  frames(30);
  EXPECT_FALSE(first->playing);
  frames(6);
  EXPECT_TRUE(first->playing);
  EXPECT_FALSE(second->playing);
  g_sound.stop(first);
  // They pass each other and wrap at 1.25 W after 150 s: no second horn on
  // the same crossing.
  frames(110);
  EXPECT_FALSE(first->playing);
  EXPECT_FALSE(second->playing);
  // The next crossing comes 50 s after the wrap, with the other horn.
  frames(60);
  EXPECT_TRUE(second->playing);
  EXPECT_FALSE(first->playing);
}

TEST_F(start_screen_test, the_last_position_fades_in_over_two_seconds_on_resume_and_out_in_one) {
  show();
  const gui_rect* resume = button("   Resume");
  ASSERT_NE(resume, nullptr);
  hover_at((resume->x1 + resume->x2) / 2, (resume->y1 + resume->y2) / 2);
  ASSERT_EQ(root.hovered_rect(), resume);
  g_world.frame_time = 0.5f;
  frames(2);
  EXPECT_EQ(preview()->fill_colour[3], 128);
  EXPECT_EQ(preview()->visible, 1);
  frames(2);
  EXPECT_EQ(preview()->fill_colour[3], 255);
  hover_at(0, -1.4f);
  frames(1);
  EXPECT_EQ(preview()->fill_colour[3], 127);
  EXPECT_EQ(preview()->visible, 1);
  frames(1);
  EXPECT_EQ(preview()->fill_colour[3], 0);
  EXPECT_EQ(preview()->visible, 0);
}

TEST_F(start_screen_test, resume_without_a_last_position_says_there_is_none) {
  show();
  // The preview that fades in over Resume says so instead of showing an
  // empty panel.
  EXPECT_EQ(preview()->texture, nullptr);
  EXPECT_NE(std::string(preview()->get_text()).find("no last position yet"), std::string::npos);
  driver.click(root, root, *button("   Resume"));
  EXPECT_EQ(g_overlay.gui_command, 0);
  EXPECT_EQ(g_app.at_start_screen, 1);
  const gui_window* box = root.find_page(message_page);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->open, 1);
  EXPECT_EQ(g_overlay.message_kind, 1);
  EXPECT_NE(std::string(g_overlay.message_text).find("no last position yet"), std::string::npos);
  EXPECT_EQ(root.handler, start_screen);
}

TEST_F(start_screen_test, a_last_position_without_its_picture_says_so_in_the_preview) {
  situation s;
  ASSERT_TRUE(write_situation(s, "situations\\# Last Position.txt", ""));
  show();
  EXPECT_EQ(preview()->texture, nullptr);
  EXPECT_STREQ(preview()->get_text(), "The last position has no picture");
}

// `--hour` without a situation: the start screen shows as ever, and the
// hour is the clock of the cruise then started from it.
TEST_F(start_screen_test, the_hour_of_the_command_line_waits_for_the_cruise_started_from_the_screen) {
  situation s;
  ASSERT_TRUE(write_situation(s, "situations\\# Last Position.txt", ""));
  set_cruise_start_hour(22.0f);
  show();
  frames(2);
  EXPECT_EQ(g_app.at_start_screen, 1);
  EXPECT_EQ(root.handler, start_screen);
  EXPECT_GT(std::abs(g_world.time_of_day - 22.0f), 0.5f) << "the start screen keeps the clock";
  driver.click(root, root, *button("   Resume"));
  EXPECT_EQ(g_app.at_start_screen, 0);
  EXPECT_NEAR(g_world.time_of_day, 22.0f, 1e-3f);
  // Asked once: a later cruise keeps its own clock.
  g_world.time_of_day = 9.0f;
  ASSERT_TRUE(start_cruise_from_file(&root, "situations\\# Last Position.txt"));
  EXPECT_GT(std::abs(g_world.time_of_day - 22.0f), 0.5f);
}

class start_screen_news_test : public start_screen_test {
 protected:
  void tick_news(const loopback_http_server& server, const char* path) {
    std::snprintf(start_screen_news_url, sizeof start_screen_news_url, "%s", server.url(path).c_str());
    g_app.check_the_news = 1;
  }
};

TEST_F(start_screen_news_test, the_news_arrive_while_the_frames_run_and_a_rebuild_keeps_them) {
  loopback_http_server::route news{"/news", loopback_http_server::reply(200, "<p>Harbour news at dusk")};
  news.gated = true;
  loopback_http_server server({news});
  tick_news(server, "/news");
  show();
  // The frames run on while the server holds its answer back.
  ASSERT_TRUE(start_screen_news_pending());
  frames(5);
  EXPECT_TRUE(start_screen_news_pending());
  EXPECT_EQ(news_box()->visible, 0);
  server.open_gate();
  frames_until_news_arrived();
  ASSERT_FALSE(start_screen_news_pending());
  EXPECT_EQ(news_box()->visible, 1);
  EXPECT_NE(std::strstr(news_box()->get_text(), "Harbour news"), nullptr) << news_box()->get_text();
  // A new screen size builds the page again: the news stay, unfetched.
  root.fit_to_viewport();
  start_screen(&root, event_build);
  EXPECT_EQ(news_box()->visible, 1);
  EXPECT_NE(std::strstr(news_box()->get_text(), "Harbour news"), nullptr);
  EXPECT_FALSE(start_screen_news_pending());
  EXPECT_EQ(server.request_count(), 1);
}

TEST_F(start_screen_news_test, replies_are_cut_to_five_thousand_bytes_and_documents_hidden) {
  struct reply_case {
    const char* name;
    std::string body;
    bool shown;
    size_t length;
  };
  const reply_case cases[] = {
      {"6000 bytes", std::string(6000, 'n'), true, 4999},
      {"a whole document", "<!DOCTYPE html><html><body>news</body></html>", false, 0},
      {"an error status", "", false, 0},
  };
  for (const reply_case& c : cases) {
    const int status = c.body.empty() ? 500 : 200;
    loopback_http_server server({{"/news", loopback_http_server::reply(status, c.body)}});
    tick_news(server, "/news");
    show();
    frames_until_news_arrived();
    EXPECT_EQ(news_box()->visible, c.shown ? 1 : 0) << c.name;
    EXPECT_EQ(std::strlen(news_box()->get_text()), c.length) << c.name;
    root.close();
  }
}

TEST_F(start_screen_news_test, unticking_cancels_and_hides_and_ticking_fetches_again) {
  loopback_http_server::route news{"/news", loopback_http_server::reply(200, "Ferry times")};
  news.gated = true;
  loopback_http_server server({news});
  tick_news(server, "/news");
  show();
  ASSERT_TRUE(start_screen_news_pending());
  driver.click(root, root, *check_box());
  EXPECT_EQ(check_box()->checked, 0);
  EXPECT_EQ(g_app.check_the_news, 0);
  EXPECT_FALSE(start_screen_news_pending());
  EXPECT_EQ(news_box()->visible, 0);
  driver.click(root, root, *check_box());
  EXPECT_EQ(g_app.check_the_news, 1);
  EXPECT_TRUE(start_screen_news_pending());
  server.open_gate();
  frames_until_news_arrived();
  EXPECT_EQ(news_box()->visible, 1);
  EXPECT_STREQ(news_box()->get_text(), "Ferry times");
  // Unticked with the news shown: hidden at once.
  driver.click(root, root, *check_box());
  EXPECT_EQ(news_box()->visible, 0);
}

TEST_F(start_screen_news_test, closing_the_screen_mid_request_cancels_and_joins_it) {
  loopback_http_server server({{"/news", loopback_http_server::reply(200, "late"), 0, true}});
  tick_news(server, "/news");
  show();
  ASSERT_TRUE(start_screen_news_pending());
  // Waits until the server has the request, so that the transfer is under
  // way when the screen goes.
  ASSERT_TRUE(wait_for([&] { return server.request_count() > 0; }));
  root.close();
  EXPECT_FALSE(start_screen_news_pending());
  // The same through the GUI's reset.
  show();
  ASSERT_TRUE(start_screen_news_pending());
  g_gui_context.reset();
  EXPECT_FALSE(start_screen_news_pending());
}

TEST_F(start_screen_news_test, a_click_on_the_news_without_a_web_address_does_nothing) {
  loopback_http_server server({{"/news", loopback_http_server::reply(200, "Regatta")}});
  tick_news(server, "/news");
  show();
  frames_until_news_arrived();
  ASSERT_EQ(news_box()->visible, 1);
  driver.click(root, root, *news_box());
  EXPECT_EQ(root.child_count, 0);
  EXPECT_EQ(g_app.at_start_screen, 1);
}

}  // namespace
