#pragma once
// The vehicle designer's properties and elements pages: what fills their
// lists from the scene's own vehicle and what their editors store into it.
#include <cstdint>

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
