#pragma once
// The in-simulation windows that the scene's commands, the joystick's button
// actions and the GUI's command table open and close.
struct gui_window;

void marine_autopilot_page(gui_window* window, int event);
void aviation_autopilot_page(gui_window* window, int event);
// Panel instrument type 206: the radio tuning box.
void navigation_settings_page(gui_window* window, int event);
void aviation_radar_page(gui_window* window, int event);
void sails_page(gui_window* window, int event);
void select_vehicles_page(gui_window* window, int event);
// The situation editor's choice of a vehicle for the situation.
void select_vehicle_page(gui_window* window, int event);
void adjust_vehicles_page(gui_window* window, int event);
void script_manager_page(gui_window* window, int event);
void instant_replay_page(gui_window* window, int event);
void lights_page(gui_window* window, int event);
void dock_anchor_page(gui_window* window, int event);
void docking_points_page(gui_window* window, int event);
// Pilot, chase and remote views.
void vehicle_views_page(gui_window* window, int event);
void bounding_box_page(gui_window* window, int event);
void performance_chart_page(gui_window* window, int event);
// Zoom, night vision, laser and weapons: the telescope.
void telescope_page(gui_window* window, int event);
void vehicle_parts_page(gui_window* window, int event);
void chat_input_page(gui_window* window, int event);
// Pictures of the vehicles.
void vehicle_gallery_page(gui_window* window, int event);
void select_traffic_page(gui_window* window, int event);
void weapons_page(gui_window* window, int event);

