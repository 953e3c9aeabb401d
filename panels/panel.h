#pragma once
// A cockpit panel: instruments and page windows drawn in 3D, picked and
// turned with the mouse. The scene has one default panel; a vehicle may have
// its own.
#include <cstdint>

class frame;

struct panel {
  // The frame the panel's instruments hang under; null while it has none.
  frame* panel_frame = nullptr;
  // Type code of the instrument picked last, passed to the own vehicle so
  // that it selects the matching control.
  int32_t picked_control_key = 0;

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
  // Removes every instrument and page.
  void clear();
};
