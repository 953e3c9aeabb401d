#pragma once
// The object frame tests on a real window (Xvfb): the fixture of the frame
// tests with the GL device in place of the null one, the fixture camera
// given to the device, and the picture read back.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene_graph/frame.h"
#include "support_array_frames.h"

class frames_display_test : public array_frames_test {
 protected:
  static constexpr uint32_t view_side = 128;

  void SetUp() override;
  void TearDown() override;

  // The fixture camera into the device's view and projection.
  void use_camera();
  // Clears to black, runs `draw` in a scene and reads the back buffer
  // (view_side x view_side, X8R8G8B8, row 0 at the top).
  std::vector<uint32_t> picture(const std::function<void()>& draw);
  // A picture file under the working folder: w x h texels of `texel`
  // (x, y), written as DDS.
  void write_texture(const std::string& relative, uint32_t w, uint32_t h,
                     const std::function<uint32_t(uint32_t, uint32_t)>& texel);
  // Frames the test made; deleted before the device goes.
  std::vector<frame*> made;
  gfx_device* screen = nullptr;
};

int colour_distance(uint32_t a, uint32_t b);
// Pixels farther than `tolerance` (summed over the channels) apart.
int differing_pixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int tolerance);
// Pixels brighter than `least` in their brightest channel.
int lit_pixels(const std::vector<uint32_t>& p, int least);
// Writes a picture as PNG for a look at it (KORRIN_KEEP_PICTURES set).
void keep_picture(const std::string& name, const std::vector<uint32_t>& p, uint32_t side);
