// The in-simulation windows in least form: a frame with its close and size
// boxes and nothing inside yet.
#include "windows/sim_pages.h"

#include "gui/gui.h"

void marine_autopilot_page(gui_window* window, int event) { framed_page(window, event); }
void aviation_autopilot_page(gui_window* window, int event) { framed_page(window, event); }
void flight_data_page(gui_window* window, int event) { framed_page(window, event); }
void aviation_radar_page(gui_window* window, int event) { framed_page(window, event); }
void sails_page(gui_window* window, int event) { framed_page(window, event); }
void select_vehicles_page(gui_window* window, int event) { framed_page(window, event); }
void script_manager_page(gui_window* window, int event) { framed_page(window, event); }
void instant_replay_page(gui_window* window, int event) { framed_page(window, event); }
void lights_page(gui_window* window, int event) { framed_page(window, event); }
void dock_page(gui_window* window, int event) { framed_page(window, event); }
void vehicle_views_page(gui_window* window, int event) { framed_page(window, event); }
void sight_page(gui_window* window, int event) { framed_page(window, event); }
void vehicle_parts_page(gui_window* window, int event) { framed_page(window, event); }
void chat_input_page(gui_window* window, int event) { framed_page(window, event); }
void vehicle_gallery_page(gui_window* window, int event) { framed_page(window, event); }
void weapons_page(gui_window* window, int event) { framed_page(window, event); }
