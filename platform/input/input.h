#pragma once
// Game controllers in place of DirectInput 8, built on the SDL2 joystick API.
//
// An `input_system` stands for the DirectInput object: it lists the attached
// controllers and creates an `input_device` for one of them. A device keeps
// DirectInput's calls and values: axes scaled to the range set for them
// (0..65535 until one is set), buttons as bytes that are non-zero while
// pressed, point-of-view values in hundredths of a degree clockwise from
// straight ahead with 0xFFFFFFFF for a centred hat.
//
// SDL axes 0 to 7 are the axes X, Y, Z, X rotation, Y rotation, Z rotation,
// slider 1 and slider 2 in that order; the first four hats are the four
// point-of-view values.
//
// Cooperative levels have no Linux meaning: no program can take a joystick
// away from another, and SDL reports it whether or not our window is
// active, so set_cooperative_level only keeps the flags. Acquiring decides
// whether a device is read: an unacquired device refuses to poll and to
// report its state, so its input is ignored.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/result.h"

struct win_window;

constexpr hresult DIERR_NOTACQUIRED = make_result(0x8007000Cu);
constexpr hresult DIERR_INPUTLOST = make_result(0x8007001Eu);

// Cooperative-level flags, kept but without effect.
constexpr uint32_t DISCL_EXCLUSIVE = 0x1;
constexpr uint32_t DISCL_FOREGROUND = 0x4;
constexpr uint32_t DISCL_BACKGROUND = 0x8;

constexpr int input_axis_count = 8;
constexpr int input_pov_count = 4;
constexpr int input_button_count = 128;
constexpr int input_name_size = 260;
// Most controllers the system lists.
constexpr int input_max_devices = 8;

// What a controller has (the counts of DirectInput's capability record).
struct input_caps {
  uint32_t axes = 0;
  uint32_t buttons = 0;
  uint32_t povs = 0;
};

// The extended joystick state: eight axes in axis order, four
// point-of-view values, 128 button bytes.
struct input_state {
  std::array<int32_t, input_axis_count> axes{};
  std::array<uint32_t, input_pov_count> pov{};
  std::array<uint8_t, input_button_count> buttons{};
};

// Kinds of axis object; both sliders are of kind slider.
enum class input_axis_kind : uint8_t { x, y, z, rx, ry, rz, slider };

struct input_axis_object {
  input_axis_kind kind;
  int id;  // the axis's place in the state, 0 to 7
};

// One attached controller as the listing reports it.
struct input_instance {
  int index = 0;  // the controller's place in the system's list
  char product_name[input_name_size] = {};
};

class input_device {
 public:
  virtual ~input_device() = default;
  virtual hresult set_data_format() = 0;
  virtual hresult set_cooperative_level(win_window* window, uint32_t flags) = 0;
  virtual hresult get_capabilities(input_caps* caps) = 0;
  // Calls `each` once per axis object in axis order; the listing stops when
  // it answers false.
  virtual hresult enum_axes(bool (*each)(const input_axis_object& axis, void* context), void* context) = 0;
  virtual hresult set_axis_range(int axis_id, int32_t low, int32_t high) = 0;
  virtual hresult acquire() = 0;
  virtual hresult unacquire() = 0;
  // Takes the controller's present state; DIERR_NOTACQUIRED while not
  // acquired, DIERR_INPUTLOST once the controller is gone.
  virtual hresult poll() = 0;
  virtual hresult get_state(input_state* state) = 0;
  // The product name, always terminated.
  virtual void product_name(char* out, size_t size) const = 0;
  virtual void release() = 0;
};

class input_system {
 public:
  virtual ~input_system() = default;
  // Calls `each` once per attached controller; the listing stops when it
  // answers false.
  virtual hresult enum_devices(bool (*each)(const input_instance& instance, void* context), void* context) = 0;
  virtual hresult create_device(const input_instance& instance, input_device** out) = 0;
  virtual void release() = 0;
};

// Starts SDL's joystick subsystem and makes the system object; E_FAIL when
// the subsystem does not start.
hresult input_create(input_system** out);
