#pragma once
// The vehicle designer's properties and elements pages: what fills their
// lists from the scene's own vehicle and what their editors store into it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct gui_window;
struct gui_rect;

// The scene index of the own vehicle each page showed last (-1 none), and
// the element the elements page showed selected last (-1 none): kept across
// openings, reset when a page is reopened.
extern int32_t properties_page_vehicle;
extern int32_t elements_page_vehicle;
extern int32_t elements_page_element;

// The properties list: help rows for a vehicle made of components or with
// elements, then the value rows of its type.
void fill_vehicle_property_list(gui_window* list);

// The element rows ("3. wheel - steer"), a blank and the ten "[New]" rows;
// help rows for a vehicle of components or without elements.
void fill_element_list(gui_window* list);
// The rows of the selected element's kind, "[key] = value".
void fill_element_property_list(gui_window* list);
// The edit field takes the row's value; the choice box (a drop-down) takes
// the place of the field for the control and motor rows.
void prepare_element_value_editor(const char* row, gui_window* choice, gui_rect* edit);
enum class element_edit_result { stored, not_a_number, nothing };
// Stores the edited value into the vehicle's selected element, then
// recomputes what the vehicle derives from its elements. A typed text that
// does not start with a finite number changes nothing.
element_edit_result apply_element_property(const char* row, gui_window* choice, gui_rect* edit);
// Appends an element of the kind its selected "[New]" row names to the main
// element; nothing at 256 elements.
void add_new_element(const gui_window* element_list);
// The choice box's selected text; empty when none.
const char* selected_choice_text(const gui_window* choice);

// ---------------------------------------------------------------- new vehicle
// The longest vehicle folder name the page makes (the scene's vehicle index
// keeps names of 40 bytes).
constexpr size_t new_vehicle_name_limit = 39;
// "new_vehicle_NN" with the first NN (00 to 99) that is not a vehicle
// folder yet; "new_vehicle" when all are.
std::string default_new_vehicle_name();
// The "[type]" keyword of a type list row, the row clamped to the table.
const char* vehicle_type_keyword(int32_t row);
// The component names (lower case, cut at the first ".") of the "*.cfg"
// files in the folder that contain the filter (every one for "").
std::vector<std::string> component_names_in(const std::string& folder, const std::string& filter);
// The body components of the common folder.
std::vector<std::string> body_component_names();
// "vehicles\<name>" with vehicle.cfg, components.cfg holding the body,
// vehicle.jpg and readme.txt. Refused, with the reason in *why, for a name
// that is not one plain folder name of at most 39 characters, an existing
// vehicle, a full vehicle index or no body; a file that cannot be written
// takes the half-made folder away again.
bool make_new_vehicle_folder(const std::string& name, int32_t type_row, const std::string& body, std::string* why);
// Adds the vehicle to the scene at the camera, placed with the camera's
// heading, as the user's own vehicle in the chase view; false when the scene
// could not add it.
bool put_new_vehicle_under_camera(const std::string& name);

// ---------------------------------------------------------------- components
// The scene index of the own vehicle the components page listed last.
extern int32_t components_page_vehicle;
// The available rows of a type row ("All Types", "Wing", ...): the common
// component files first, then the vehicle's own; a name in both comes twice.
std::vector<std::string> component_type_rows(const std::string& type, const std::string& vehicle_folder);
// Save Vehicle: components.cfg (deleted without components) and a picture
// of the vehicle as vehicle.jpg, shown in the page's picture; the status
// line says what was written.
void save_vehicle_components(gui_window* page);
// Load Vehicle: the components anew from components.cfg. False, with the
// vehicle unchanged, when the file cannot be read.
bool reload_vehicle_components(std::string* why);
// The leading number of a typed text; false when it does not start with a
// finite one.
bool leading_number(const char* text, float* value);

// ---------------------------------------------------------------- panel
struct vehicle;
// The scene index of the own vehicle the panel page listed last.
extern int32_t panel_page_vehicle;
// The own vehicle's instruments, a blank and the "[New]" rows of the page
// instruments and the instrument folders; help rows without a panel.
void fill_instrument_list(gui_window* list);
// The seven placement rows of the instrument; nothing for an index outside
// the panel. Marks that instrument's box.
void fill_instrument_position_list(gui_window* list, int32_t index);
// Stores the value into the keys the row names and moves the instrument's
// frame. False, changing nothing, without a panel or instrument, or for a
// scale that is not above 0 and finite.
bool apply_instrument_position(int32_t index, const char* row, float value);
// The folder a panel of the vehicle is saved into: its own copy when it has
// one, else the common panel of that name, else its own copy made now;
// empty when the names are not plain folder names or it cannot be made.
std::string panel_save_folder(const char* vehicle_folder, const char* panel_name);
// "new_panel" for the own vehicle: an empty panel.cfg in its own panels
// folder, the panel keys appended to vehicle.cfg, the panel attached. False,
// with the reason in *why, when a file could not be written.
bool create_vehicle_panel(std::string* why);
// Adds the instrument folder to the own vehicle's panel, one unit ahead of
// the cockpit viewpoint; false when nothing was added.
bool add_panel_instrument(const char* folder);
