#pragma once
// Test-only: the puffs' fog worked out per pixel, the path that fogging
// camera-facing puffs at their vertices replaces.
extern bool g_cloud_puffs_pixel_fog;
