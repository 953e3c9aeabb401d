// The device side of the hand-back: bindings that alone keep objects alive.
#include "platform/gfx/gfx_hand_back.h"

#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gl_backend.h"

void gfx_let_go_unowned_bindings(gfx_device* device) {
  if (!device) return;
  // An object nobody holds a reference to any more has no owner to set it
  // again: no draw samples or reads it before its slot is set anew.
  auto unowned = [](const gfx_object* o) { return o && o->ref_count() == 0; };
  for (uint32_t unit = 0; unit < max_samplers; ++unit)
    if (unowned(device->state_.textures[unit])) device->set_texture(unit, nullptr);
  if (unowned(device->state_.stream)) device->set_stream_source(0, nullptr, 0, 0);
  if (unowned(device->state_.indices)) device->set_indices(nullptr);
  gfx_for_each_effect(device, [&](gfx_effect* e) {
    for (gfx_base_texture*& slot : e->textures_) {
      if (!unowned(slot)) continue;
      gfx_base_texture* gone = slot;
      slot = nullptr;
      gone->unbind_ref();
    }
  });
}

void gfx_hand_back_memory(gfx_device* device) {
  if (!device) return;
  gfx_let_go_unowned_bindings(device);
  if (device->backend_) gl_hand_back(device->backend_, device);
}
