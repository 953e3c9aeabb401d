#pragma once
// What the keyboard commands, the joystick button actions and the cockpit
// controls share: the vehicle's three command sounds, the status line and
// how a value shows there.
#include <cstdint>

struct vehicle;

// Vehicle sound slots the commands play once.
constexpr int32_t sound_slot_chute_release = 8;
constexpr int32_t sound_slot_winch = 24;
constexpr int32_t sound_slot_click = 27;
constexpr int32_t sound_slot_check = 28;
constexpr int32_t sound_slot_change = 29;

// Radians to the degrees the trim text shows.
constexpr float trim_degrees_per_radian = 57.29578f;

// Plays a vehicle sound slot once; an empty slot is silent.
void play_command_sound(vehicle& v, int32_t slot);
// Writes the status line, replacing the last one.
void command_status(const char* format, ...) __attribute__((format(printf, 1, 2)));
// 100 x value as the status line shows it, toward zero. Values are stepped
// by 0.05 or 0.02 in floats, so 0.8 is 0.79999995: a hundredth of a percent
// keeps the step's own number.
int32_t shown_percent(float value);
// Flaps and spoilers steps show as tens of degrees.
int32_t shown_step_degrees(int32_t step);
