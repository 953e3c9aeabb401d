#pragma once
// The standard atmosphere the dynamics, the vehicle state and placement share:
// a troposphere whose density follows the lapse-rate power law up to the
// tropopause at 11000 m, and an isothermal stratosphere above it, where the
// density falls exponentially.

struct atmosphere {
  float density = 1.225f;       // kg/m3
  float temperature = 288.0f;   // K
  float speed_of_sound = 340.2f;  // m/s
};

// The air at an absolute altitude, m. Exactly 11000 m is still troposphere.
atmosphere standard_atmosphere(float altitude);
