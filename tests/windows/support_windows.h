#pragma once
// The vehicle panels' fixture: the GUI driver and a root, the scene's object
// root, and hand-made own vehicles: a 6 m boat with its frames, a main
// element, sixteen dock points and a model box, or an aircraft.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../gui/support_gui.h"
#include "devices/sound_buffer.h"
#include "gui/gui.h"
#include "scene/scene.h"
#include "vehicle/vehicle.h"

struct gfx_device;

// A vehicle of the type with its frames and main element, a model box of
// 2 x 2 x 6 m (x, y, z; y from 0 up) and dock points round it; not in the
// scene.
std::unique_ptr<vehicle> make_panel_vehicle(int32_t type = vehicle_boat);
// The same built into a vehicle record: its name, type and mass (kg).
void build_panel_vehicle(vehicle& v, int32_t type, const char* name, float mass);

// The corners of a recorded draw's vertices: min and max x and y.
struct drawn_box {
  uint32_t colour;
  float x1, y1, x2, y2;
};

// The bytes of a file (a path from the working folder); empty when none.
std::string file_text(const char* path);

class vehicle_panel_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Makes the vehicle the scene's only one and its own vehicle (null: none).
  void own(vehicle* v);
  // Opens the page as a dialog of the root; the page window.
  gui_window* open(page_handler page);
  // The page built on a window without parent, as a cockpit panel holds it.
  void build_parentless(page_handler page);
  // A press and release on the rect.
  void click(gui_rect* r);
  // What the status line says after a click on a page's Save button that
  // writes `file` of the boat, then after one with a folder in its place.
  std::pair<std::string, std::string> save_reports(gui_rect* save, const char* file);
  // Whether the scene sound has been played since the last forget_sounds.
  bool played(int32_t index) const { return fake_sounds[static_cast<size_t>(index)].playing; }
  void forget_sounds();
  // The pointer over the middle of a rect of the page, as the frame finds it.
  void hover(gui_rect* r);
  // The draws of one event of the page (a draw), each as its colour and
  // bounding corners.
  std::vector<drawn_box> drawn(int32_t event = event_draw);
  // The texts one event of the page lays out (a draw), in order.
  std::vector<std::string> texts_drawn(int32_t event = event_draw);
  // Whether the last texts_drawn laid out exactly this text.
  bool text_shown(const std::string& text) const;

  // A null device of 1280 x 720 that records draws, the program's device.
  gfx_device* device = nullptr;
  gui_driver driver;
  gui root;
  gui_window* page = nullptr;
  gui_window cockpit;
  std::unique_ptr<vehicle> boat;
  // The scene's sounds, without a device: playing says they were played.
  std::array<sound_buffer, scene_sound_count> fake_sounds{};
  // The overlay's fonts were made on this test's device for texts_drawn.
  bool fonts_made = false;
  std::vector<std::string> last_texts;
};
