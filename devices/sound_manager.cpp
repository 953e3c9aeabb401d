#include "devices/sound_manager.h"

// No audio layer is attached yet: the device is never ready, and every user
// of the sound buffers skips them.
void sound_manager::init_device() { ready = 0; }

void sound_manager::release_device() { ready = 0; }
