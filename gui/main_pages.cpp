// The main pages in least form: each a dialog with its caption saying that
// it is not available yet.
#include "gui/main_pages.h"

#include "gui/gui.h"

void weather_time_page(gui_window* window, int event) { least_form_page(window, event, "Weather and Time"); }
void forecast_weather_page(gui_window* window, int event) { least_form_page(window, event, "Forecast Weather"); }
void advanced_weather_page(gui_window* window, int event) { least_form_page(window, event, "Advanced Weather"); }
void graphic_settings_page(gui_window* window, int event) { least_form_page(window, event, "Graphic Settings"); }
void land_settings_page(gui_window* window, int event) { least_form_page(window, event, "Land Settings"); }
void water_settings_page(gui_window* window, int event) { least_form_page(window, event, "Water Settings"); }
