// Every global object is defined here, in one translation unit, so that the
// construction order is the one below and destruction runs in reverse.
#include "app/globals.h"
#include "navigation/naval_map.h"
#include "navigation/naval_radar.h"

d3d_application g_app;
gps_receiver g_gps;
naval_map cockpit_chart;
naval_map gui_chart;
naval_sonar g_sonars[2];
naval_radar g_radars[2];
netplay_session g_netplay;
heading_tape_table heading_tape_vertices;
designer_state g_designer;
gui g_gui;
controls g_controls;
sound_manager g_sound;
speech g_speech;
scene_proxie g_world;
overlay g_overlay;
scene g_scene;
situation g_situation;
