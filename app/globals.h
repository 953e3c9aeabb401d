#pragma once
// The global objects of the program. They are constructed before the entry
// point in this order and destroyed in the reverse order at exit, the
// application object last (its destructor writes the log).
#include "app/d3d_app.h"
#include "app/overlay.h"
#include "design/scenery_design.h"
#include "devices/controls.h"
#include "devices/sound_manager.h"
#include "devices/speech.h"
#include "gui/gui.h"
#include "navigation/navigation.h"
#include "network/netplay.h"
#include "scene/scene.h"
#include "scene/scene_proxie.h"
#include "situations/situation.h"
#include "windows/heading_tape.h"

extern d3d_application g_app;
extern gps_receiver g_gps;
extern naval_sonar g_sonars[2];
extern naval_radar g_radars[2];
extern netplay_session g_netplay;
extern heading_tape_table heading_tape_vertices;
extern gui g_gui;
extern controls g_controls;
extern sound_manager g_sound;
extern speech g_speech;
extern scene_proxie g_world;
extern overlay g_overlay;
extern scene g_scene;
extern situation g_situation;
