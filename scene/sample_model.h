#pragma once
// A stand-in for the world until the scene draws its own: the sample boat of
// the data tree ("common\boat1.x") turning slowly and riding the waves in
// front of a fixed camera, lit by a sun and a lamp. Loaded at the first
// draw, released at shut-down.

// Draws it into the current back buffer (clears nothing); does nothing
// without a device or when the model cannot be loaded.
void draw_sample_model();
void release_sample_model();
