#pragma once
// The graphics device layer in one include: the device and its resources
// (gfx_device.h, with the layer's design notes), the system object and test
// hooks (gfx_system.h), effects and render-to-surface (gfx_effect.h), and
// textures from and to image files (gfx_loader.h).
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_effect.h"
#include "platform/gfx/gfx_loader.h"
#include "platform/gfx/gfx_system.h"
