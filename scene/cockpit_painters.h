#pragma once
// The two cockpit pictures painted with GDI calls into 640 x 480 canvases:
// the attitude indicator (sky and ground under the attitude marks, white
// lines) and the flight-data display (black lines on white, which the HUD
// page's shader turns into green light over the view). Both carry the
// heading, speed and altitude tapes, the pitch ladder, the wind and waypoint
// marks and a block of text about the own vehicle.
//
// Layout units: x from -1 (left) to 1 (right), y from -1 (bottom) to 1
// (top) over the 640 x 480 picture; the attitude marks are drawn in a frame
// turned by the roll about the picture's centre.
#include <array>
#include <cstdint>

class canvas;

enum class cockpit_display : uint8_t { attitude_indicator, flight_data };

// What a painter wrote, in layout units at the text's top-left corner
// (`turned`: in the frame turned by the roll, relative to the centre).
struct painted_text {
  char text[64] = {};
  float x = 0, y = 0;
  bool turned = false;
};

struct painted_texts {
  static constexpr int capacity = 96;
  std::array<painted_text, capacity> items{};
  int32_t count = 0;
  void add(const char* text, float x, float y, bool turned);
  // The first text that equals `text`, or null.
  const painted_text* find(const char* text) const;
};

// Paints one picture into a canvas of 640 x 480 pixels from the own vehicle,
// the view and the world's wind; the texts written go into `log` when one is
// given.
void paint_cockpit_display(canvas& dc, cockpit_display kind, painted_texts* log = nullptr);
