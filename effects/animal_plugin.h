#ifndef KORRIN_ANIMAL_PLUGIN_H
#define KORRIN_ANIMAL_PLUGIN_H
/* The record an animal shares with its behaviour library
   ("animals/<name>/animal.so"), and the library's three exports.

   The program allocates the record, zeroes it once, owns it and hands its
   address to every call. 1148 bytes, little-endian, no pointers: one layout
   for 32-bit and 64-bit libraries. "In" fields are written by the program
   before each update_animal call (and before create_animal where noted);
   "out" fields are read after update_animal. The last 1024 bytes are never
   touched by the program after the zeroing: they hold the library's own
   state for this animal, so one library serves any number of animals.

   Positions are world coordinates (metres, relative to the floating
   origin, y up); angles radians; times seconds. Plain C, so that a library
   can include it from either language. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct animal_plugin_record {
  float frame_time;            /* in: seconds of this update */
  float time_of_day;           /* in: hours */
  float water_height;          /* in: water surface under the animal */
  float ground_height;         /* in: ground under the animal */
  float medium_velocity[3];    /* in: wind above the water, else the current (x, 0, z), m/s */
  uint8_t night;               /* in: 1 at night */
  uint8_t skinned;             /* in (at creation): a skinned model with animation sets */
  uint8_t reserved_30[2];
  float camera_position[3];    /* in, also at creation */
  float position[3];           /* in and out; in at creation (the start place) */
  float pitch;                 /* out */
  float yaw;                   /* out: heading */
  float roll;                  /* out */
  int32_t anim_slot;           /* out: 0 walk, 1 pause, 2 loiter */
  float anim_time;             /* out; wrapped by one period and written back */
  uint8_t play_sound;          /* out: non-zero plays the call once */
  uint8_t hide;                /* out: non-zero hides the animal; cleared before each call */
  uint8_t reserved_78[2];
  /* In at creation: the animal.cfg settings. */
  float fps;
  float homing_constant;
  float min_angle_flap;
  float change_time;
  float loiter_prob;
  float min_alt;
  float max_alt;
  float min_vel;
  float max_vel;
  float rmin;
  float rmax;
  uint8_t library_state[1024]; /* the library's own */
} animal_plugin_record;

/* The exports, all three required; results are ignored. */
typedef void (*create_animal_function)(animal_plugin_record* record);
typedef void (*update_animal_function)(animal_plugin_record* record);
typedef void (*delete_animal_function)(void);

#ifdef __cplusplus
}
#define ANIMAL_PLUGIN_ASSERT(condition, text) static_assert(condition, text)
#else
#define ANIMAL_PLUGIN_ASSERT(condition, text) _Static_assert(condition, text)
#endif

ANIMAL_PLUGIN_ASSERT(sizeof(animal_plugin_record) == 1148, "record size");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, frame_time) == 0, "frame_time");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, time_of_day) == 4, "time_of_day");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, water_height) == 8, "water_height");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, ground_height) == 12, "ground_height");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, medium_velocity) == 16, "medium_velocity");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, night) == 28, "night");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, skinned) == 29, "skinned");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, camera_position) == 32, "camera_position");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, position) == 44, "position");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, pitch) == 56, "pitch");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, yaw) == 60, "yaw");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, roll) == 64, "roll");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, anim_slot) == 68, "anim_slot");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, anim_time) == 72, "anim_time");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, play_sound) == 76, "play_sound");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, hide) == 77, "hide");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, fps) == 80, "fps");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, homing_constant) == 84, "homing_constant");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, min_angle_flap) == 88, "min_angle_flap");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, change_time) == 92, "change_time");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, loiter_prob) == 96, "loiter_prob");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, min_alt) == 100, "min_alt");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, max_alt) == 104, "max_alt");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, min_vel) == 108, "min_vel");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, max_vel) == 112, "max_vel");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, rmin) == 116, "rmin");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, rmax) == 120, "rmax");
ANIMAL_PLUGIN_ASSERT(offsetof(animal_plugin_record, library_state) == 124, "library_state");

#undef ANIMAL_PLUGIN_ASSERT
#endif
