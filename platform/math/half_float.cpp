// IEEE 754 binary16 conversion for half-float vertex data and textures.
#include "platform/math/math.h"

#include <cstring>

uint16_t float32_to_16(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  uint16_t sign = static_cast<uint16_t>((bits >> 16) & 0x8000u);
  uint32_t exponent = (bits >> 23) & 0xFFu;
  uint32_t mantissa = bits & 0x7FFFFFu;

  if (exponent == 0xFFu) {
    // Infinity stays infinity; NaN keeps a quiet payload bit so it stays NaN.
    return static_cast<uint16_t>(sign | 0x7C00u | (mantissa ? 0x200u | (mantissa >> 13) : 0u));
  }
  int half_exponent = static_cast<int>(exponent) - 127 + 15;
  if (half_exponent >= 31) return static_cast<uint16_t>(sign | 0x7C00u);
  if (half_exponent <= 0) {
    // Subnormal half (or zero): shift the mantissa with its implicit 1 into
    // place; below half the smallest subnormal everything rounds to zero.
    if (half_exponent < -10) return sign;
    uint32_t m = mantissa | 0x800000u;
    int shift = 14 - half_exponent;  // 24-bit mantissa down to the 10 bits left
    uint32_t result = m >> shift;
    uint32_t remainder = m & ((1u << shift) - 1u);
    uint32_t halfway = 1u << (shift - 1);
    if (remainder > halfway || (remainder == halfway && (result & 1u))) ++result;
    return static_cast<uint16_t>(sign | result);
  }
  uint32_t result = (static_cast<uint32_t>(half_exponent) << 10) | (mantissa >> 13);
  uint32_t remainder = mantissa & 0x1FFFu;
  // Round to nearest even; a carry out of the mantissa steps the exponent,
  // up to infinity for the largest values.
  if (remainder > 0x1000u || (remainder == 0x1000u && (result & 1u))) ++result;
  return static_cast<uint16_t>(sign | result);
}

float float16_to_32(uint16_t h) {
  uint32_t sign = static_cast<uint32_t>(h & 0x8000u) << 16;
  uint32_t exponent = (h >> 10) & 0x1Fu;
  uint32_t mantissa = h & 0x3FFu;
  uint32_t bits;
  if (exponent == 0x1Fu) {
    bits = sign | 0x7F800000u | (mantissa << 13);
  } else if (exponent != 0) {
    bits = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
  } else if (mantissa == 0) {
    bits = sign;
  } else {
    // Subnormal: normalise the mantissa into a float exponent.
    int e = -1;
    do {
      ++e;
      mantissa <<= 1;
    } while ((mantissa & 0x400u) == 0);
    bits = sign | (static_cast<uint32_t>(127 - 15 - e) << 23) | ((mantissa & 0x3FFu) << 13);
  }
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

void float32_to_16_array(uint16_t* out, const float* in, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = float32_to_16(in[i]);
}

void float16_to_32_array(float* out, const uint16_t* in, size_t count) {
  for (size_t i = 0; i < count; ++i) out[i] = float16_to_32(in[i]);
}
