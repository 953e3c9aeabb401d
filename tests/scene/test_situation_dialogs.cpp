// The Situation menu's Load and Save dialogs over a running cruise, driven
// as a user does: the menu walked with F10 and the arrows, rows and buttons
// clicked, names typed. A load that fails keeps the cruise; a save writes the
// situation and its picture, or says why it could not; and a situation saved
// after a designer took the camera keeps the user's vehicle.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/menu_bar.h"
#include "platform/fs/fs.h"
#include "situations/situation.h"
#include "situations/situation_pages.h"
#include "support_scene.h"
#include "support_update.h"
#include "tests/gui/support_gui.h"
#include "vehicle/vehicle.h"

namespace {

// Menus of the bar and entries of the Situation menu, as the walk counts
// them.
constexpr int situation_menu = 0, design_menu = 3;
constexpr int load_entry = 0, save_entry = 1;

// While it lives, the files' permissions hold for this thread even when it
// runs as root: the capability to override them is set aside, and given
// back at the end.
class without_file_override {
 public:
  without_file_override() {
    if (syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    lowered[0].effective &= ~(1u << CAP_DAC_READ_SEARCH);
    dropped_ = syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~without_file_override() {
    if (dropped_) syscall(SYS_capset, &header_, saved_);
  }
  without_file_override(const without_file_override&) = delete;
  without_file_override& operator=(const without_file_override&) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool dropped_ = false;
};

class situation_dialogs : public update_test {
 protected:
  void SetUp() override {
    update_test::SetUp();
    record_neighbours();
    g_situation = situation();
    g_app.use_scenery_scan = 0;
    folder = std::make_unique<temp_work_folder>();
    device = std::make_unique<null_device_session>(320, 240);
    driver = std::make_unique<gui_driver>();
    g_scene.create_object_arrays(true);
    folder->write("situations/Harbour.txt", two_boats);
    folder->write("situations/Evening.txt",
                  "\r\n5.060000\t[camera_east]\r\n43.040000\t[camera_north]\r\nsloop\t[vehicle_name]\r\n"
                  "5.060000\t[vehicle_east]\r\n43.040000\t[vehicle_north]\r\n1\t[vehicle_own]\r\n@\r\nDusk\r\n");
    start_cruise();
  }
  void TearDown() override {
    g_gui.clear();
    g_scene.unload_scenery(true);
    g_situation = situation();
    g_overlay.gui_command = 0;
    driver.reset();
    device.reset();
    folder.reset();
    update_test::TearDown();
  }

  // The harbour with the launch, the user's, and the tug, entered as the
  // start screen enters a cruise.
  void start_cruise() {
    ASSERT_TRUE(g_scene.load_situation("situations\\Harbour.txt"));
    g_app.at_start_screen = 0;
    g_gui.set_page(main_menu_bar);
  }

  static void key(uint32_t message, int32_t code) {
    g_gui.on_key_message(nullptr, message, static_cast<wparam>(code), 0);
  }
  // F10, to the menu, down to the entry, Enter.
  static void choose_entry(int menu, int entry) {
    key(WM_SYSKEYDOWN, VK_F10);
    for (int i = 0; i < menu; ++i) key(WM_KEYDOWN, VK_RIGHT);
    for (int i = 0; i < entry; ++i) key(WM_KEYDOWN, VK_DOWN);
    key(WM_KEYDOWN, VK_RETURN);
  }
  gui_window* open_dialog(int entry, page_handler page) {
    choose_entry(situation_menu, entry);
    return g_gui.find_page(page);
  }
  // Clicks the rect of that kind and text, wherever it stands in the page.
  bool click(gui_window& page, int32_t kind, const char* text) {
    gui_window* owner = nullptr;
    gui_rect* r = gui_driver::find(page, kind, text, &owner);
    if (!r || !owner) return false;
    driver->click(g_gui, *owner, *r);
    return true;
  }
  void type(const std::string& text) {
    for (char c : text) key(WM_CHAR, static_cast<unsigned char>(c));
  }
  static bool notice_shown() {
    const gui_window* box = g_gui.find_page(message_page);
    return box && box->open;
  }
  static const vehicle* own() { return g_scene.own_vehicle; }
  // The world's steps that run only while a cruise does: the network, the
  // NMEA output and the last position saved every 10 s.
  static bool cruise_runs() {
    g_app.use_nmea_out = 1;
    g_app.auto_save = 1;
    g_calls.clear();
    g_world.now_ms += 1000;
    g_scene.update();
    g_world.now_ms += 11000;
    g_scene.update();
    auto called = [](const std::string& name) { return std::count(g_calls.begin(), g_calls.end(), name) > 0; };
    return called("netplay") && called("nmea") && called("save situations\\# Last Position.txt");
  }
  std::string text_of(const std::string& relative) const { return folder->read(relative); }

  static constexpr const char* two_boats =
      "\r\n5.050000\t[camera_east]\r\n43.050000\t[camera_north]\r\nlaunch\t[vehicle_name]\r\n"
      "5.050000\t[vehicle_east]\r\n43.050000\t[vehicle_north]\r\n1\t[vehicle_own]\r\ntug\t[vehicle_name]\r\n"
      "5.051000\t[vehicle_east]\r\n43.050000\t[vehicle_north]\r\n@\r\nMorning\r\n";

  std::unique_ptr<temp_work_folder> folder;
  std::unique_ptr<null_device_session> device;
  std::unique_ptr<gui_driver> driver;
};

TEST_F(situation_dialogs, a_chosen_row_loads_and_the_dialog_closes) {
  gui_window* page = open_dialog(load_entry, load_situation_page);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(click(*page, rk_row, "Evening"));
  EXPECT_STREQ(page->find_rect_by_kind(rk_caption)->get_text(), "Load Situation - Evening");
  ASSERT_TRUE(click(*page, rk_picture_button_white, "Load"));
  EXPECT_EQ(page->open, 0);
  EXPECT_FALSE(notice_shown());
  EXPECT_EQ(g_overlay.gui_command, 1) << "the menu bar of the new cruise";
  EXPECT_EQ(g_app.at_start_screen, 0);
  ASSERT_EQ(g_scene.present_vehicle_count(), 1);
  ASSERT_NE(own(), nullptr);
  EXPECT_STREQ(own()->vehicle_name, "sloop");
  EXPECT_STREQ(g_world.situation_file, "situations\\Evening.txt");
}

TEST_F(situation_dialogs, a_load_that_fails_says_why_and_the_cruise_runs_on) {
  struct failure {
    const char* what;
    const char* row;
    void (*after_listing)(const temp_work_folder&);
  };
  const failure cases[] = {
      {"removed since the list was made", "Evening",
       [](const temp_work_folder&) { fs_delete_file("situations/Evening.txt"); }},
      {"not a situation", "Garbled",
       [](const temp_work_folder& f) { f.write("situations/Garbled.txt", "\x01\x02 no situation"); }},
  };
  for (const failure& c : cases) {
    SCOPED_TRACE(c.what);
    folder->write("situations/Garbled.txt", "placeholder");
    gui_window* page = open_dialog(load_entry, load_situation_page);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(click(*page, rk_row, c.row));
    c.after_listing(*folder);
    const vehicle* launch = own();
    ASSERT_TRUE(click(*page, rk_picture_button_white, "Load"));

    ASSERT_TRUE(notice_shown());
    EXPECT_NE(std::strstr(g_overlay.message_text, (std::string("situations/") + c.row + ".txt").c_str()), nullptr)
        << g_overlay.message_text;
    EXPECT_NE(std::strstr(g_overlay.message_caption, "Load Situation"), nullptr) << g_overlay.message_caption;
    EXPECT_EQ(page->open, 1) << "the dialog stays for another choice";
    EXPECT_EQ(g_overlay.gui_command, 0);
    // The cruise is the one that ran before.
    EXPECT_EQ(g_app.at_start_screen, 0);
    EXPECT_EQ(g_scene.present_vehicle_count(), 2);
    EXPECT_EQ(own(), launch);
    EXPECT_STREQ(g_world.situation_file, "situations\\Harbour.txt");
    EXPECT_TRUE(cruise_runs());
    g_gui.set_page(main_menu_bar);
  }
}

TEST_F(situation_dialogs, save_writes_the_named_situation_and_its_picture_and_resumes_the_cruise) {
  // A situation of that name and its picture are replaced without asking.
  folder->write("situations/Bay Morning.txt", "old\r\n@\r\n");
  folder->write("situations/Bay Morning.jpg", "old picture");
  gui_window* page = open_dialog(save_entry, save_situation_page);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(g_app.paused, 1) << "the vehicles stand still while the dialog is open";
  gui_window* owner = nullptr;
  gui_rect* name = gui_driver::find(*page, rk_edit, "Situation 000", &owner);
  ASSERT_NE(name, nullptr);
  driver->click(g_gui, *owner, *name);
  for (int i = 0; i < 16; ++i) {
    key(WM_KEYDOWN, VK_DELETE);
    key(WM_CHAR, VK_BACK);
  }
  type("Bay Morning");
  EXPECT_STREQ(name->get_text(), "Bay Morning");
  ASSERT_TRUE(click(*page, rk_picture_button_white, "Save"));

  EXPECT_FALSE(notice_shown()) << g_overlay.message_text;
  EXPECT_EQ(page->open, 0);
  EXPECT_EQ(g_app.paused, 0);
  situation back;
  ASSERT_TRUE(back.read("situations\\Bay Morning.txt"));
  ASSERT_EQ(back.vehicle_count, 2);
  EXPECT_STREQ(back.vehicle_name[0].data(), "launch");
  EXPECT_STREQ(back.vehicle_name[1].data(), "tug");
  EXPECT_EQ(back.own_index, 0);
  EXPECT_NE(text_of("situations/Bay Morning.txt").find("@\r\nSaved in the global scenery\r\n"), std::string::npos);
  const std::string picture = text_of("situations/Bay Morning.jpg");
  ASSERT_GT(picture.size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(picture[0]), 0xFF) << "a JPEG";
  EXPECT_EQ(static_cast<unsigned char>(picture[1]), 0xD8);
  // The picture was made beside it and put in its place whole.
  EXPECT_FALSE(fs_exists("situations/Bay Morning.jpg.part"));
}

TEST_F(situation_dialogs, save_into_an_unwritable_folder_says_so_and_leaves_nothing) {
  ASSERT_EQ(::chmod("situations", 0555), 0);
  without_file_override permissions_hold;
  // Asked as the file calls ask, with the effective rights.
  if (::faccessat(AT_FDCWD, "situations", W_OK, AT_EACCESS) == 0) {
    ::chmod("situations", 0755);
    GTEST_SKIP() << "the folder stays writable for this user";
  }
  gui_window* page = open_dialog(save_entry, save_situation_page);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(click(*page, rk_picture_button_white, "Save"));
  EXPECT_TRUE(notice_shown());
  EXPECT_STREQ(g_overlay.message_text, "The situation could not be saved");
  EXPECT_EQ(page->open, 1);
  EXPECT_EQ(g_app.paused, 1);
  // The notice answered, Cancel ends the dialog and the pause.
  key(WM_KEYDOWN, VK_RETURN);
  EXPECT_FALSE(notice_shown());
  ASSERT_TRUE(click(*page, rk_picture_button_white, "Cancel"));
  EXPECT_EQ(page->open, 0);
  EXPECT_EQ(g_app.paused, 0);
  ::chmod("situations", 0755);
  for (const char* made : {"situations/Situation 000.txt", "situations/Situation 000.jpg",
                           "situations/Situation 000.jpg.part"})
    EXPECT_FALSE(fs_exists(made)) << made;
}

TEST_F(situation_dialogs, a_situation_saved_after_a_design_entry_keeps_the_users_vehicle) {
  struct design_case {
    const char* entry;
    int index;
  };
  const design_case cases[] = {{"Terrain", 0}, {"Vegetation", 1}, {"Objects", 4}, {"Vehicle", 5}, {"Titles", 7}};
  for (const design_case& c : cases) {
    SCOPED_TRACE(c.entry);
    g_gui.clear();
    start_cruise();
    ASSERT_NE(own(), nullptr);
    choose_entry(design_menu, c.index);
    gui_window* page = open_dialog(save_entry, save_situation_page);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(click(*page, rk_picture_button_white, "Save"));
    ASSERT_FALSE(notice_shown()) << g_overlay.message_text;

    situation back;
    ASSERT_TRUE(back.read("situations\\Situation 000.txt"));
    EXPECT_EQ(back.own_index, 0);
    ASSERT_TRUE(g_scene.load_situation("situations\\Situation 000.txt"));
    ASSERT_NE(own(), nullptr);
    EXPECT_STREQ(own()->vehicle_name, "launch");
    fs_delete_file("situations/Situation 000.txt");
    fs_delete_file("situations/Situation 000.jpg");
  }
}

}  // namespace
