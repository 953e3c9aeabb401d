/* A behaviour library whose answers are not numbers after its first. */
#include <math.h>

#include "effects/animal_plugin.h"

void create_animal(animal_plugin_record* record) { record->library_state[0] = 0; }

void update_animal(animal_plugin_record* record) {
  if (record->library_state[0]++ == 0) {
    record->position[0] = 5.0f;
    record->position[1] = 6.0f;
    record->position[2] = 7.0f;
    record->yaw = 0.5f;
    record->anim_time = 0.25f;
    return;
  }
  record->position[0] = NAN;
  record->yaw = NAN;
  record->pitch = INFINITY;
  record->anim_time = NAN;
}

void delete_animal(void) {}
