#pragma once
// The program's one source of pseudo-random numbers.
//
// The system's formulas are written for the 15-bit generator of the home
// platform's C library (values 0..32767, "1 - 2 * random / 32767" and the
// like), so this generator has that range and the same linear congruential
// step: state = state * 214013 + 2531011, value = bits 16..30 of the state.
// It starts from seed 1, as that library does; tests seed it to get a known
// sequence. It is meant for the main thread: calls from several threads at
// once would not corrupt anything but would make the sequence unpredictable.
#include <cstdint>

constexpr int random_max = 32767;

void random_seed(uint32_t seed);
// The next value, 0..random_max.
int random_next();
// 1 - 2 r / random_max with r from the generator: uniform in [-1, 1].
float random_signed_unit();
