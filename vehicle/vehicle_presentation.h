#pragma once
// What the vehicle update calls of the vehicle's presentation and recording
// each frame: remote interpolation, replay playback, effects, level of
// detail, sounds, the track recorder and the bow wave, and the weapons'
// per-frame work.
struct vehicle;

void interpolate_remote(vehicle& v);
void play_replay(vehicle& v);
void update_effects(vehicle& v);
void update_level_of_detail(vehicle& v);
void update_live_sounds(vehicle& v);
void update_playback_sounds(vehicle& v);
void record_track(vehicle& v);
void update_bow_wave(vehicle& v);
void update_weapons(vehicle& v);
