// The design tools' pages in least form: each a dialog with its caption
// saying that it is not available yet.
#include "design/design_pages.h"

#include "gui/gui.h"

void scenery_design_page(gui_window* window, int event) { least_form_page(window, event, "Edit Scenery"); }
void elevation_editor_page(gui_window* window, int event) { least_form_page(window, event, "Edit Elevations"); }
void texture_editor_page(gui_window* window, int event) { least_form_page(window, event, "Edit Textures"); }
void vehicle_components_page(gui_window* window, int event) {
  least_form_page(window, event, "Add Vehicle Components");
}
void panel_design_page(gui_window* window, int event) { least_form_page(window, event, "Panel Design"); }
void new_vehicle_page(gui_window* window, int event) { least_form_page(window, event, "Create a new vehicle"); }
