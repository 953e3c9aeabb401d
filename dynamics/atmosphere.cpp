#include "dynamics/atmosphere.h"

#include <cmath>

namespace {

constexpr float tropopause = 11000.0f;  // m
constexpr float sea_level_density = 1.225f;  // kg/m3
// Density ratio 1 - h / 44331 m raised to the exponent of a 6.5 K/km lapse;
// the temperature's own lapse here is 6.48 K/km from 288 K, which reaches
// the stratosphere's 216.7 K at the tropopause.
constexpr float density_lapse = 2.2557e-5f;  // 1/m
constexpr float density_exponent = 4.2561f;
constexpr float sea_level_temperature = 288.0f;  // K
constexpr float temperature_lapse = 0.006481818f;  // K/m
// Above the tropopause: rho = 2.06211 exp(-h / 6341.6 m), continuous with
// the troposphere's 0.364 kg/m3 at 11000 m.
constexpr float stratosphere_density_scale = 2.06211f;  // kg/m3
constexpr float stratosphere_decay = 1.57688e-4f;  // 1/m
constexpr float stratosphere_temperature = 216.7f;  // K
// gamma R of dry air, m2/(s2 K): the speed of sound is sqrt(gamma R T).
constexpr float gamma_r = 401.87f;

}  // namespace

atmosphere standard_atmosphere(float altitude) {
  atmosphere a;
  if (altitude <= tropopause) {
    a.density = sea_level_density * std::pow(1.0f - density_lapse * altitude, density_exponent);
    a.temperature = sea_level_temperature - temperature_lapse * altitude;
  } else {
    a.density = stratosphere_density_scale / std::exp(stratosphere_decay * altitude);
    a.temperature = stratosphere_temperature;
  }
  a.speed_of_sound = std::sqrt(gamma_r * a.temperature);
  return a;
}
