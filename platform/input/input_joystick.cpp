// The controllers on SDL's joystick API.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "platform/input/input.h"

namespace {

// The hat's direction in hundredths of a degree clockwise from straight
// ahead; a centred hat (or an impossible pair such as up and down together)
// reports the all-ones value.
constexpr uint32_t pov_centred = 0xFFFFFFFFu;

uint32_t pov_of_hat(uint8_t hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return pov_centred;
  }
}

// A null name becomes an empty string, and a name too long for the buffer is cut to size - 1
// characters plus the terminator.
void copy_name(const char* from, char* out, size_t size) {
  if (!out || size == 0) return;
  std::snprintf(out, size, "%s", from ? from : "");
}

// One opened controller, owning its SDL joystick from construction to release(). A caller acquires
// it, then calls poll() to refresh SDL's values and get_state() to read them.
class sdl_device final : public input_device {
 public:
  explicit sdl_device(SDL_Joystick* joystick) : joystick_(joystick) {
    for (auto& r : range_) r = {0, 65535};
  }
  ~sdl_device() override {
    if (joystick_) SDL_JoystickClose(joystick_);
  }

  hresult set_data_format() override { return S_OK; }
  hresult set_cooperative_level(win_window*, uint32_t flags) override {
    cooperative_flags_ = flags;
    return S_OK;
  }
  hresult get_capabilities(input_caps* caps) override {
    if (!caps) return E_POINTER;
    // SDL answers a negative number on error, which the clamp turns into 0. The upper limits match
    // the arrays of input_state, so no reported count goes past them.
    caps->axes = static_cast<uint32_t>(std::clamp(SDL_JoystickNumAxes(joystick_), 0, input_axis_count));
    caps->buttons = static_cast<uint32_t>(std::clamp(SDL_JoystickNumButtons(joystick_), 0, input_button_count));
    caps->povs = static_cast<uint32_t>(std::clamp(SDL_JoystickNumHats(joystick_), 0, input_pov_count));
    return S_OK;
  }
  hresult enum_axes(bool (*each)(const input_axis_object&, void*), void* context) override {
    if (!each) return E_POINTER;
    static constexpr input_axis_kind kinds[input_axis_count] = {
        input_axis_kind::x,  input_axis_kind::y,  input_axis_kind::z,      input_axis_kind::rx,
        input_axis_kind::ry, input_axis_kind::rz, input_axis_kind::slider, input_axis_kind::slider};
    // The same clamp as in get_state, so each id handed out is a valid index into both `axes` and
    // `range_`.
    const int n = std::clamp(SDL_JoystickNumAxes(joystick_), 0, input_axis_count);
    for (int a = 0; a < n; ++a)
      if (!each({kinds[a], a}, context)) break;
    return S_OK;
  }
  hresult set_axis_range(int axis_id, int32_t low, int32_t high) override {
    // Refusing low >= high keeps the span in scaled() positive; a refused call leaves the earlier
    // range in force.
    if (axis_id < 0 || axis_id >= input_axis_count || low >= high) return E_INVALIDARG;
    range_[static_cast<size_t>(axis_id)] = {low, high};
    return S_OK;
  }
  hresult acquire() override {
    acquired_ = true;
    return S_OK;
  }
  hresult unacquire() override {
    acquired_ = false;
    return S_OK;
  }
  hresult poll() override {
    if (!acquired_) return DIERR_NOTACQUIRED;
    // Joystick events are not taken from SDL's queue, so the state is
    // brought up to date here.
    SDL_JoystickUpdate();
    // Checked after the update, so that a removal noticed by it is reported by this same call.
    if (!SDL_JoystickGetAttached(joystick_)) return DIERR_INPUTLOST;
    return S_OK;
  }
  // Does not update SDL itself, so without a poll() beforehand the values may be old. On failure
  // the caller's record is left untouched.
  hresult get_state(input_state* state) override {
    if (!state) return E_POINTER;
    if (!acquired_) return DIERR_NOTACQUIRED;
    if (!SDL_JoystickGetAttached(joystick_)) return DIERR_INPUTLOST;
    *state = input_state{};
    const int axes = std::clamp(SDL_JoystickNumAxes(joystick_), 0, input_axis_count);
    for (int a = 0; a < axes; ++a) state->axes[static_cast<size_t>(a)] = scaled(a, SDL_JoystickGetAxis(joystick_, a));
    const int hats = std::clamp(SDL_JoystickNumHats(joystick_), 0, input_pov_count);
    // Hats the controller lacks must read as centred, because the 0 left by the reset above would
    // mean straight ahead.
    for (int h = 0; h < input_pov_count; ++h)
      state->pov[static_cast<size_t>(h)] = h < hats ? pov_of_hat(SDL_JoystickGetHat(joystick_, h)) : pov_centred;
    const int buttons = std::clamp(SDL_JoystickNumButtons(joystick_), 0, input_button_count);
    for (int b = 0; b < buttons; ++b)
      state->buttons[static_cast<size_t>(b)] = SDL_JoystickGetButton(joystick_, b) ? 0x80 : 0;
    return S_OK;
  }
  void product_name(char* out, size_t size) const override { copy_name(SDL_JoystickName(joystick_), out, size); }
  // Frees the object itself, so it must have come from `new` and the pointer is dead afterwards.
  void release() override { delete this; }

 private:
  struct axis_range {
    int32_t low, high;
  };

  // SDL's -32768..32767 onto the axis's range, ends onto ends; the middle
  // (0) lands on the middle of a symmetric range.
  int32_t scaled(int axis, int16_t raw) const {
    // With the default range, raw -32768 gives 0, raw 0 gives 32768 and raw 32767 gives 65535.
    // With -1000..1000, raw 0 comes to about 0.015 and rounds to 0. `high` is widened to double
    // before the subtraction because the span of two int32_t values can overflow 32 bits.
    const axis_range r = range_[static_cast<size_t>(axis)];
    const double t = (static_cast<double>(raw) + 32768.0) / 65535.0;
    return static_cast<int32_t>(std::lround(r.low + t * (static_cast<double>(r.high) - r.low)));
  }

  SDL_Joystick* joystick_;
  std::array<axis_range, input_axis_count> range_{};
  uint32_t cooperative_flags_ = 0;
  bool acquired_ = false;
};

class sdl_input_system final : public input_system {
 public:
  // Pairs with the SDL_InitSubSystem in input_create. Release the devices before the system, since
  // shutting the subsystem down closes joysticks they still hold.
  ~sdl_input_system() override { SDL_QuitSubSystem(SDL_INIT_JOYSTICK); }

  hresult enum_devices(bool (*each)(const input_instance&, void*), void* context) override {
    if (!each) return E_POINTER;
    // A negative answer, SDL's error value, skips the loop, so the listing is then empty but still
    // succeeds.
    const int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
      // Lives for one turn only; a callback that wants to keep the record must copy it.
      input_instance instance;
      instance.index = i;
      copy_name(SDL_JoystickNameForIndex(i), instance.product_name, sizeof instance.product_name);
      if (!each(instance, context)) break;
    }
    return S_OK;
  }
  hresult create_device(const input_instance& instance, input_device** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    // The index is a place in SDL's present list and can shift when controllers come or go, so use
    // an instance from a recent listing.
    SDL_Joystick* joystick = SDL_JoystickOpen(instance.index);
    if (!joystick) return E_FAIL;
    *out = new (std::nothrow) sdl_device(joystick);
    if (!*out) {
      // No device took ownership of the joystick, so it is closed here.
      SDL_JoystickClose(joystick);
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  void release() override { delete this; }
};

}  // namespace

hresult input_create(input_system** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return E_FAIL;
  // The devices are read by polling once a frame; queued joystick events
  // would only pile up unread.
  SDL_JoystickEventState(SDL_IGNORE);
  *out = new (std::nothrow) sdl_input_system();
  if (!*out) {
    // Undoes the successful start above, as no system object exists whose destructor would do it.
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    return E_OUTOFMEMORY;
  }
  return S_OK;
}
