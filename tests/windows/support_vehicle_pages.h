#pragma once
// The vehicle pages' fixture: a private data folder, a vehicle index set by
// the test, a loader that builds small vehicles (frames, view frame, main
// element, tow cable and hook) instead of reading folders, flat ground 50 m
// under a still sea, and recorders of the announcements and chat messages.
#include <string>
#include <utility>
#include <vector>

#include "support_windows.h"

struct index_entry {
  const char* name;
  int32_t type;  // the index's code: 11 boat, 12 sub, 5 airplane, 10 car ...
  float length;  // m
};

// Scene messages (type, slot) and messages (type, destination) asked for.
extern std::vector<std::pair<int32_t, int32_t>> g_scene_messages;

class vehicle_pages_test : public vehicle_panel_test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The index the pages list, in this order.
  static void set_index(const std::vector<index_entry>& entries);
  // A vehicle of the index added through the scene; null when it failed.
  static vehicle* add(const char* name);
  static int32_t count() { return g_scene.vehicle_count; }
  static vehicle* at(int32_t i) { return g_scene.vehicles[static_cast<size_t>(i)]; }
  // The page's button (a skinned push button) by its text.
  gui_rect* button(const char* text) const { return gui_driver::find(*page, rk_picture_button_white, text); }
  gui_rect* tab(const char* text) const { return gui_driver::find(*page, rk_tab, text); }
  // A row chosen in a list of the page, as a press tells the page.
  void choose(gui_window* list, int32_t row);
  void frame() { page->handler(page, event_frame); }
  // The message box's last question: caption without the product, text.
  static std::string box_caption();
  // Answers the open question with `answer` and the input text.
  void answer(int32_t answer, const char* input);

  work_folder folder;
};

// Gives the vehicle `records` state records 100 ms apart from 1000 ms, the
// vehicle 1 m further east at each, and as many track points.
void give_records(vehicle& v, int32_t records);
// A replay of a fixture vehicle of the name with that many records, written
// by the vehicle to the path (under "replays").
void write_fixture_replay(const char* vehicle_name, const char* path, int32_t records);

// The default data tree's folder (the test's run folder holds one).
// Loads that fail: the name "Broken" and a full scene.
constexpr const char* failing_vehicle = "Broken";
