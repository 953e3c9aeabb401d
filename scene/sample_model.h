#pragma once
// A stand-in for the world until the scene draws its own: the animated
// sample models in front of a fixed camera, lit by a sun and a lamp. Loaded
// at the first draw, released at shut-down.

// Draws it into the current back buffer (clears nothing); does nothing
// without a device.
void draw_sample_model();
void release_sample_model();
