// The in-simulation windows in least form: each a dialog with its caption
// saying that it is not available yet.
#include "windows/sim_pages.h"

#include "gui/gui.h"

void marine_autopilot_page(gui_window* window, int event) { least_form_page(window, event, "Autopilot"); }
void aviation_autopilot_page(gui_window* window, int event) { least_form_page(window, event, "Autopilot"); }
void flight_data_page(gui_window* window, int event) { least_form_page(window, event, "Flight Data"); }
void aviation_radar_page(gui_window* window, int event) { least_form_page(window, event, "AVIATION RADAR"); }
void select_vehicles_page(gui_window* window, int event) { least_form_page(window, event, "Select Vehicles"); }
void adjust_vehicles_page(gui_window* window, int event) { least_form_page(window, event, "Adjust Vehicles"); }
void instant_replay_page(gui_window* window, int event) { least_form_page(window, event, "Instant Replay"); }
void sight_page(gui_window* window, int event) { least_form_page(window, event, "Telescope"); }
void chat_input_page(gui_window* window, int event) { least_form_page(window, event, "Chat"); }
void vehicle_gallery_page(gui_window* window, int event) { least_form_page(window, event, "Vehicle Views"); }
void traffic_page(gui_window* window, int event) { least_form_page(window, event, "Select Traffic Vehicles"); }
void weapons_page(gui_window* window, int event) { least_form_page(window, event, "WEAPONS PANEL"); }
void map_editor_page(gui_window* window, int event) { least_form_page(window, event, "Map Editor"); }
