#pragma once
// The design tools' pages the GUI's commands open: the scenery design root
// pages and editors, and the scenery and vehicle design dialogs.
struct gui_window;

void scenery_design_page(gui_window* window, int event);
void elevation_editor_page(gui_window* window, int event);
void texture_editor_page(gui_window* window, int event);
void texture_design_page(gui_window* window, int event);
void vegetation_design_page(gui_window* window, int event);
void object_design_page(gui_window* window, int event);
void objects_management_page(gui_window* window, int event);
void scenery_files_page(gui_window* window, int event);
void vehicle_properties_page(gui_window* window, int event);
void vehicle_elements_page(gui_window* window, int event);
void vehicle_components_page(gui_window* window, int event);
void panel_design_page(gui_window* window, int event);
void new_vehicle_page(gui_window* window, int event);
