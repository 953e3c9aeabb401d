#pragma once
// The world object: clock, time of day, shared state of the world and the
// facade through which the subsystems reach the scene.

constexpr int status_text_size = 128;

struct scene_proxie {
  char status_text[status_text_size] = {};
  // Folder name of the current scenery under "scenery"; empty when none is
  // loaded.
  char scenery_name[128] = {};
  // "vehicles\<name>" while a vehicle loads or a panel is attached, so that
  // its own copies of shared files are found first; empty otherwise.
  char current_vehicle_folder[128] = {};

  // Copies a text into the one-line status text, cut to fit.
  void set_status_text(const char* text);
  // Starts the next music track after one ended.
  void play_next_music();
};
