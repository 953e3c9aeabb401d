// Opening, acquiring and releasing the joysticks.
#include <cstdio>

#include "app/globals.h"
#include "devices/controls.h"

namespace {

// Axis kinds onto input bits; both sliders are of one kind, so a second
// slider is never found by itself.
uint16_t input_bit(input_axis_kind kind) {
  switch (kind) {
    case input_axis_kind::x: return 0x1;
    case input_axis_kind::y: return 0x2;
    case input_axis_kind::z: return 0x4;
    case input_axis_kind::rx: return 0x8;
    case input_axis_kind::ry: return 0x10;
    case input_axis_kind::rz: return 0x20;
    case input_axis_kind::slider: return 0x40;
  }
  return 0;
}

// Axes report -1000..1000.
constexpr int32_t axis_range = 1000;

uint32_t cooperative_level(bool background) {
  return DISCL_EXCLUSIVE | (background ? DISCL_BACKGROUND : DISCL_FOREGROUND);
}

// One call per attached controller: its device goes into the next free
// entry; a controller that cannot be opened is skipped.
bool enum_joystick(const input_instance& instance, void* context) {
  controls& c = *static_cast<controls*>(context);
  input_device* device = nullptr;
  if (failed(c.direct_input->create_device(instance, &device)) || !device) return true;
  c.devices[static_cast<size_t>(c.joystick_count++)] = device;
  return c.joystick_count < joystick_capacity;
}

struct axis_listing {
  controls* c;
  input_device* device;
};

// One call per axis of the joystick being set up.
bool enum_joystick_axis(const input_axis_object& axis, void* context) {
  auto& listing = *static_cast<axis_listing*>(context);
  controls& c = *listing.c;
  c.inputs_found[static_cast<size_t>(c.device_index)] |= input_bit(axis.kind);
  return succeeded(listing.device->set_axis_range(axis.id, -axis_range, axis_range));
}

hresult set_up_joystick(controls& c, int index) {
  c.device_index = index;
  input_device* device = c.devices[static_cast<size_t>(index)];
  hresult r = device->set_data_format();
  if (failed(r)) return r;
  r = device->set_cooperative_level(g_app.main_window, cooperative_level(c.background_input != 0));
  if (failed(r)) return r;
  input_caps& caps = c.device_caps[static_cast<size_t>(index)];
  r = device->get_capabilities(&caps);
  if (failed(r)) return r;
  axis_listing listing{&c, device};
  r = device->enum_axes(enum_joystick_axis, &listing);
  if (failed(r)) return r;
  if (caps.povs > 0) c.inputs_found[static_cast<size_t>(index)] |= hat_input_bit;
  return S_OK;
}

// Role sources of the first joystick's axes (joystick 0, so the axis
// number itself).
void default_bindings(controls& c) {
  c.inputs_used = c.inputs_found;
  const uint16_t found = c.inputs_found[0];
  auto has = [found](int axis) { return (found & (1u << (axis - 1))) != 0; };
  if (has(1)) c.role_source[0] = 1;
  if (has(2)) c.role_source[1] = 2;
  if (has(3))
    c.role_source[2] = 3;
  else if (has(7))
    c.role_source[2] = 7;
  if (has(6))
    c.role_source[3] = 6;
  else if (has(4))
    c.role_source[3] = 4;
}

// Lets go of every joystick and the input object and forgets what they
// reported.
void release_joysticks(controls& c) {
  for (input_device*& device : c.devices) {
    if (!device) continue;
    device->unacquire();
    device->release();
    device = nullptr;
  }
  if (c.direct_input) c.direct_input->release();
  c.direct_input = nullptr;
  c.joystick_count = 0;
  c.inputs_found = {};
  c.device_caps = {};
  c.devices = {};
}

}  // namespace

hresult controls::init_devices(bool keep_bindings) {
  start_head_tracking(*this);
  // Joysticks of an earlier start are let go before the new search.
  release_joysticks(*this);

  hresult r = input_create(&direct_input);
  if (failed(r)) return r;
  r = direct_input->enum_devices(enum_joystick, this);
  if (failed(r)) return r;
  if (joystick_count == 0) {
    g_app.use_joystick = 0;
    g_app.log_message("No joystick found: joystick control is off");
    return E_FAIL;
  }
  for (int i = 0; i < joystick_count; ++i) {
    r = set_up_joystick(*this, i);
    if (failed(r)) return r;
  }
  if (!keep_bindings) default_bindings(*this);
  set_acquired(true);
  return S_OK;
}

void controls::release_devices() {
  release_joysticks(*this);
  acquired = false;
  stop_head_tracking(*this);
}

void controls::set_acquired(bool active) {
  acquired = active || background_input != 0;
  for (int i = 0; i < joystick_count && i < joystick_capacity; ++i) {
    input_device* device = devices[static_cast<size_t>(i)];
    if (!device) continue;
    if (acquired)
      device->acquire();
    else
      device->unacquire();
  }
}

void controls::set_background_input(bool background) {
  for (int i = 0; i < joystick_count && i < joystick_capacity; ++i)
    if (input_device* device = devices[static_cast<size_t>(i)])
      device->set_cooperative_level(g_app.main_window, cooperative_level(background));
  background_input = background ? 1 : 0;
}

bool controls::joystick_name(int index, char* out, size_t size) const {
  if (!out || size == 0) return false;
  out[0] = 0;
  if (index < 0 || index >= joystick_count || index >= joystick_capacity) return false;
  const input_device* device = devices[static_cast<size_t>(index)];
  if (!device) return false;
  device->product_name(out, size);
  return true;
}
