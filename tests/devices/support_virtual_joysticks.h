#pragma once
// Virtual game controllers made with SDL for the joystick tests: attached
// under their product names, driven by setting their axes, buttons and
// hats. Header only, so that the scene tests can use it too.
#include <SDL.h>

#include <cstdlib>
#include <vector>

class virtual_joysticks {
 public:
  virtual_joysticks() {
    // No window is made; the dummy driver keeps SDL off any display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ready_ = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
  }
  ~virtual_joysticks() {
    detach_all();
    if (ready_) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
  }
  virtual_joysticks(const virtual_joysticks&) = delete;
  virtual_joysticks& operator=(const virtual_joysticks&) = delete;

  bool ready() const { return ready_; }

  // Attaches one controller after those attached so far; false when SDL
  // refuses. The handle kept here sets its values.
  bool attach(const char* name, int axes = 8, int buttons = 32, int hats = 1) {
    if (!ready_) return false;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    desc.name = name;
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    if (index < 0) return false;
    SDL_Joystick* j = SDL_JoystickOpen(index);
    if (!j) return false;
    // SDL starts some axes of a controller (its triggers) at one end; every
    // axis starts centred here.
    for (int a = 0; a < axes; ++a) SDL_JoystickSetVirtualAxis(j, a, 0);
    handles_.push_back(j);
    return true;
  }

  void detach_all() {
    for (SDL_Joystick* j : handles_) {
      const SDL_JoystickID id = SDL_JoystickInstanceID(j);
      SDL_JoystickClose(j);
      for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
          SDL_JoystickDetachVirtual(i);
          break;
        }
    }
    handles_.clear();
  }

  void set_axis(size_t which, int axis, Sint16 value) { SDL_JoystickSetVirtualAxis(handles_.at(which), axis, value); }
  void set_button(size_t which, int button, bool down) {
    SDL_JoystickSetVirtualButton(handles_.at(which), button, down ? SDL_PRESSED : SDL_RELEASED);
  }
  void set_hat(size_t which, int hat, Uint8 value) { SDL_JoystickSetVirtualHat(handles_.at(which), hat, value); }

 private:
  bool ready_ = false;
  std::vector<SDL_Joystick*> handles_;
};
