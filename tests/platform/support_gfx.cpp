/*
 * Opens the windows and devices the graphics tests draw on, closes them again, and reads pixels
 * back into plain vectors. A test context holds a window and the device made on it; the device is
 * opened after its window and released before it. Both readers copy into a system-memory surface
 * first and return an empty vector when a step fails.
 */
#include "support_gfx.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "wait_for.h"

void null_device_test::SetUp() {
  gfx_reset_test_hooks();
  ASSERT_EQ(gfx_create_null_device(64, 64, &device), S_OK);
}

void null_device_test::TearDown() {
  // gtest calls TearDown even after a fatal failure in SetUp, when device may still be null.
  if (device) device->release();
}

void* gfx_open_test_window(uint32_t width, uint32_t height) {
  // The first window starts SDL's video subsystem and it stays up; later windows find it running
  // and skip the start.
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "no display: %s\n", SDL_GetError());
    return nullptr;
  }
  // SDL wants the GL attributes before the window is created, as they can decide the pixel format
  // it gets.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* w = SDL_CreateWindow("gfx test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                   static_cast<int>(width), static_cast<int>(height),
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!w) return nullptr;
  // Nothing is drawn into the window before the display server shows it at
  // the size asked, which it does in its own time; a window that never
  // shows is left to the reads of the test to tell.
  const auto shown_at_its_size = [w, width, height] {
    int shown_width = 0, shown_height = 0;
    SDL_GL_GetDrawableSize(w, &shown_width, &shown_height);
    return (SDL_GetWindowFlags(w) & SDL_WINDOW_SHOWN) != 0 && shown_width == static_cast<int>(width) &&
           shown_height == static_cast<int>(height);
  };
  // Pumping events is what lets SDL learn that the window was shown or resized. Running out of
  // time only prints a message, and the window is still returned.
  if (!wait_for(shown_at_its_size, [] { SDL_PumpEvents(); }))
    std::fprintf(stderr, "the test window never showed at %u x %u\n", width, height);
  return w;
}

void gfx_close_test_window(void* window) {
  if (window) SDL_DestroyWindow(static_cast<SDL_Window*>(window));
}

bool gfx_open_test_device(uint32_t width, uint32_t height, gfx_test_context* out, uint32_t multisample) {
  *out = gfx_test_context{};
  out->window = gfx_open_test_window(width, height);
  if (!out->window) return false;
  gfx_system* system = gfx_create_system(32);
  gfx_present_parameters p = gfx_windowed_present_parameters(width, height);
  p.multisample_type = multisample;
  p.presentation_interval = PRESENT_INTERVAL_IMMEDIATE;
  hresult r = system->create_device_on_native(out->window, CREATE_HARDWARE_VERTEXPROCESSING, &p, &out->device);
  // The system serves only the creation call, so it is released before the result is checked and
  // neither outcome leaks it.
  system->release();
  if (failed(r)) {
    std::fprintf(stderr, "device creation failed: 0x%08x\n", static_cast<unsigned>(r));
    gfx_close_test_window(out->window);
    // Cleared so that a later gfx_close_test_device on this context does not destroy the window
    // twice.
    out->window = nullptr;
    return false;
  }
  out->width = width;
  out->height = height;
  return true;
}

void gfx_close_test_device(gfx_test_context* c) {
  if (c->device) c->device->release();
  gfx_close_test_window(c->window);
  *c = gfx_test_context{};
}

namespace {

// The A8R8G8B8 words of a system-memory surface, row 0 first; empty when it
// cannot be locked.
std::vector<uint32_t> words_of(gfx_surface* copy, uint32_t width, uint32_t height) {
  std::vector<uint32_t> pixels;
  gfx_locked_rect lr;
  if (failed(copy->lock_rect(&lr, nullptr, LOCK_READONLY))) return pixels;
  pixels.resize(static_cast<size_t>(width) * height);
  // Copied row by row because the surface's pitch may exceed width * 4, while the vector is
  // packed: at width 32, row 2 starts at word 64 but at byte 2 * pitch.
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(&pixels[static_cast<size_t>(y) * width], static_cast<uint8_t*>(lr.bits) + y * lr.pitch, width * 4);
  copy->unlock_rect();
  return pixels;
}

}  // namespace

std::vector<uint32_t> gfx_read_target(gfx_device* device, gfx_surface* target) {
  std::vector<uint32_t> pixels;
  gfx_surface* rt = target;
  if (!rt && failed(device->get_back_buffer(0, 0, 0, &rt))) return pixels;
  // get_back_buffer hands over a reference, a caller's target does not; taking one here lets the
  // single release below fit both cases.
  if (target) rt->add_ref();
  gfx_surface_desc desc;
  rt->get_desc(&desc);
  gfx_surface* copy = nullptr;
  // The copy takes the target's own format, and words_of moves four bytes a pixel, so the target
  // needs a 32-bit format.
  if (succeeded(device->create_offscreen_plain_surface(desc.width, desc.height, desc.format, POOL_SYSTEMMEM, &copy)) &&
      succeeded(device->get_render_target_data(rt, copy)))
    pixels = words_of(copy, desc.width, desc.height);
  if (copy) copy->release();
  rt->release();
  return pixels;
}

std::vector<uint32_t> gfx_read_window(gfx_device* device, void* window, uint32_t width, uint32_t height) {
  std::vector<uint32_t> pixels;
  gfx_surface* copy = nullptr;
  if (failed(device->create_offscreen_plain_surface(width, height, FMT_A8R8G8B8, POOL_SYSTEMMEM, &copy))) return pixels;
  if (succeeded(device->get_front_buffer_data_native(window, copy))) pixels = words_of(copy, width, height);
  copy->release();
  return pixels;
}

int gfx_color_distance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Converted to int before subtracting, as an unsigned difference would wrap. For 0xFF102030
    // and 0xFF0F2840 the channels differ by 16, 8, 1 and 0, so the result is 16.
    int d = std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    if (d > worst) worst = d;
  }
  return worst;
}
