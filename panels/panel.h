#pragma once
// A cockpit panel: instruments and page windows drawn in 3D, picked and
// turned with the mouse. The scene has one default panel; a vehicle may have
// its own.
#include <array>
#include <cstdint>

constexpr int panel_name_size = 64;
// The gauge source table: each slot points at one value that the built-in
// and plug-in instruments read by slot number, so the order is part of the
// instrument plug-in interface.
constexpr int panel_gauge_slot_count = 75;

// What the gauges of a panel read: speeds in m/s, heights in m, angles in
// radians, the position in degrees, and the name of the place.
struct panel_gauge_sources {
  const float* speed = nullptr;
  const float* altitude = nullptr;
  const float* vertical_speed = nullptr;
  const float* heading = nullptr;
  const float* height = nullptr;
  const float* east = nullptr;
  const float* north = nullptr;
  const float* wind_angle = nullptr;
  const float* wind_speed = nullptr;
  const char* place_name = nullptr;
};

class frame;

struct panel {
  // The frame the panel's instruments hang under; null while it has none.
  frame* panel_frame = nullptr;
  // Type code of the instrument picked last, passed to the own vehicle so
  // that it selects the matching control.
  int32_t picked_control_key = 0;
  // Name of the panel's instrument set, and its place in the view: scale,
  // position and the three angles alfa, beta, gama.
  char name[panel_name_size] = {};
  float scale = 1.0f;
  float x = 0, y = 0, z = 0;
  float alfa = 0, beta = 0, gama = 1.0f;
  // Its frame is drawn.
  uint8_t frame_visible = 0;
  panel_gauge_sources gauges;
  std::array<const void*, panel_gauge_slot_count> gauge_slots{};

  // Hover with no button held: the pick ray goes to every page window.
  void hover(int32_t x, int32_t y);
  // Drag or wheel on the panel: the selected page window gets the pick ray;
  // a selected knob turns by pi x delta.
  void drag(int32_t x, int32_t y, int32_t buttons, float delta);
  // A page window or instrument under the pointer is selected; true when
  // something was picked.
  bool pick(int32_t x, int32_t y, int32_t buttons);
  // Clears the selection and releases every page window's pointer capture.
  void unpick();
  // Loads the instruments of the set `name`.
  void load();
  // Points every gauge at a still value, so that nothing reads a vehicle
  // that is gone.
  void unbind_gauges();
  // The per-frame step of the instruments, at most once every 30 ms.
  void update();
  void set_frame_visible(bool visible);
  // The beacon tuned on a receiver (1 ADF, 2 NAV 1 or ILS, 3 NAV 2) and the
  // distance to it, m; false when the receiver is absent or untuned.
  bool get_nav_station(int32_t* index, int32_t receiver) const;
  bool get_nav_distance(float* metres, int32_t receiver) const;
  // Removes every instrument and page.
  void clear();
};
