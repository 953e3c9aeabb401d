/* A behaviour library that keeps the animal in place, always asks for the
   loiter entry and counts its calls. */
#include "effects/animal_plugin.h"

int fixture_calls[3] = {0, 0, 0}; /* create, update, delete */

void create_animal(animal_plugin_record* record) {
  (void)record;
  ++fixture_calls[0];
}

void update_animal(animal_plugin_record* record) {
  ++fixture_calls[1];
  record->anim_slot = 2;
  record->anim_time += 0.75f;
  record->play_sound = 0;
}

void delete_animal(void) { ++fixture_calls[2]; }
