#pragma once

// The 2D overlay: fonts, text, symbols, splash and progress screens.
struct overlay {
  // Viewport width / 640 and height / 480 once the GUI fits the viewport.
  float base_text_scale_x = 1.0f;
  float base_text_scale_y = 1.0f;
  // Setting [transparency]: the highest alpha of the GUI pages, 0 to 255.
  float transparency = 255.0f;
};
