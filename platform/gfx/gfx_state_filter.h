#pragma once
// The device and its effects send the programs only what changed: a
// material, a transform, a block of shader constants or an effect constant
// set to the value it already holds is not marked for upload again, and an
// effect's texture, which reaches the program through its unit and not as a
// constant, never marks the effect's constants for upload. Draws see the
// same values either way; only repeated uploads go.
//
// Test-only switch: off, every set marks its values for upload, as before.
void gfx_set_state_filtering(bool on);
bool gfx_state_filtering();
