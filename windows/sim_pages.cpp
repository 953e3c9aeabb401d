// The in-simulation windows in least form: each a dialog with its caption
// saying that it is not available yet.
#include "windows/sim_pages.h"

#include "gui/gui.h"

void select_vehicles_page(gui_window* window, int event) { least_form_page(window, event, "Select Vehicles"); }
void adjust_vehicles_page(gui_window* window, int event) { least_form_page(window, event, "Adjust Vehicles"); }
void instant_replay_page(gui_window* window, int event) { least_form_page(window, event, "Instant Replay"); }
void chat_input_page(gui_window* window, int event) { least_form_page(window, event, "Chat"); }
void vehicle_gallery_page(gui_window* window, int event) { least_form_page(window, event, "Vehicle Views"); }
void traffic_page(gui_window* window, int event) { least_form_page(window, event, "Select Traffic Vehicles"); }
void map_editor_page(gui_window* window, int event) { least_form_page(window, event, "Map Editor"); }
