/* A behaviour library without delete_animal: it must never be bound. */
#include "effects/animal_plugin.h"

int fixture_create_calls = 0;

void create_animal(animal_plugin_record* record) {
  (void)record;
  ++fixture_create_calls;
}

void update_animal(animal_plugin_record* record) { record->position[1] += 1000.0f; }
