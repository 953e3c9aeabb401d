#pragma once
// What the vehicle pages (Select Vehicles, Select Vehicle, Select Traffic
// Vehicles, Adjust Vehicles, the gallery and instant replay) share: the tab
// bar of the three vehicle dialogs, a vehicle shown by its picture and
// readme or by its state, an added vehicle placed at the camera as the own
// one, removals and additions announced to the session's peers, and the
// replay files by name.
#include <cstddef>
#include <cstdint>

#include "scene/vehicle_place_search.h"

struct gui;
struct gui_rect;
struct gui_window;
struct situation;
struct vehicle;

// Image resource of the picture shown for a vehicle without "vehicle.jpg".
constexpr int32_t default_vehicle_picture = 552;
// The rect slot array of the tab bar's six tabs (slots 0 to 5).
constexpr int32_t vehicle_tab_array = 6;
// The tab bar's y span, below the dialogs' lower edge.
constexpr float vehicle_tab_y1 = -1.45f, vehicle_tab_y2 = -1.30f;
constexpr int32_t tab_command_vehicles = 23;
constexpr int32_t tab_command_adjust = 24;
constexpr int32_t command_designer = 39;
constexpr int32_t command_new_vehicle = 40;
constexpr int32_t tab_command_gallery = 41;
constexpr int32_t tab_command_traffic = 42;
// Scene sounds the pages play.
constexpr int32_t sound_click = 4;
constexpr int32_t sound_check = 5;
constexpr int32_t sound_beep = 7;
// Message box kinds: a question, a notice, a line of text, a file choice.
constexpr int32_t box_question = 0;
constexpr int32_t box_notice = 1;
constexpr int32_t box_text = 2;
constexpr int32_t box_file = 3;

void notice(gui_window* w, const char* caption, const char* text);

// The scene's vehicle at a position, null outside 0..count-1; the own
// vehicle's position, -1 without one.
vehicle* scene_vehicle_at(int32_t index);
int32_t own_vehicle_position();

// "vehicles\<name>\vehicle.jpg" into the picture (no texture cache), else
// the default picture; the name as the picture's text.
void show_vehicle_picture(gui_rect* picture, const char* name);
// "vehicles\<name>\readme.txt" whole into the text box; empty when missing.
void show_vehicle_readme(gui_window* box, const char* name);

// The lines that describe a vehicle of the scene: the first line names it
// (`first` is "My vehicle", "My Vehicle" or "Selected Vehicle"), then fuel
// left, replay, script, autopilot and traffic.
void describe_vehicle(const vehicle& v, const char* first, char* out, size_t size);
// The first-line word a press on a scene list gives: the user's vehicle or
// a selected one.
const char* press_description_word(const vehicle& v);

// The tab bar of the vehicle dialogs: Vehicles, Adjust, Design, Create,
// Gallery, Traffic, in rect slot array 6.
void add_vehicle_tab_bar(gui_window* w);
// A click on a tab: its command is set pending and the page closes. The
// Design tab first makes the vehicle selected in `scene_list` the own one
// when there is none, and without an own vehicle stays open with the
// selection error `design_error`. False when the pressed rect is no tab.
bool click_vehicle_tab_bar(gui_window* w, const gui_window* scene_list, const char* design_error);

// Makes the vehicle at the index the own one, the camera first taken off
// the vehicle it rides (Select Vehicle, the Design tab).
void make_own_vehicle(int32_t index);

// The vehicle just added (the last of the scene) put at the camera as the
// Select Vehicles page and the gallery do: surface vehicles, and any vehicle
// while the camera is less than 10 m above what lies below it, rest at the
// camera's position; others fly there. It faces the camera's heading, its
// autopilot and controls are cleared, and it becomes the own vehicle, the
// camera first freed so that the scene takes the selection.
void place_added_vehicle(vehicle& v);

// Adds the vehicle named by the row chosen in `available` ("%s added to
// scene"), and gives it a chosen row of its own at the end of `scene_list`
// until the list is rebuilt. The new vehicle, null when nothing was added.
vehicle* add_listed_vehicle(const gui_window* available, gui_window* scene_list);
// Tells the peers that the last vehicle of the scene was added (scene
// message 15 to every player).
void announce_added_vehicle();
// Tells the peers that the vehicle at the index goes (scene message 16 with
// its index, before the removal).
void announce_removed_vehicle(int32_t index);
// Remove Vehicle and Remove Traffic: the row selected in the list, else the
// own vehicle, else nothing; announced, "%s deleted from scene", removed.
// False when nothing was removed.
bool remove_selected_vehicle(const gui_window* scene_list);

// Degrees 0 to 360 of an angle in radians, one turn added or taken away.
float wrapped_degrees(float radians);

// The vehicle a replay file was recorded with: its first 40 bytes, a name
// that ends within them and is exactly a folder of the vehicle index. False
// for a file that cannot be read, a name without its end, or an unknown one
// (`name` then holds what could be read, terminated).
bool replay_vehicle_name(const char* path, char* name, size_t size);
// Adds the vehicle a replay file was recorded with and loads the replay
// into it; when the replay is refused the added vehicle goes again. Answers
// the added vehicle, null when nothing was added.
vehicle* add_replay_vehicle(const char* path);
// The recordings of the vehicle saved as "replays\<name>", ".rep" added
// unless the name ends so. A refused name or a failed write tells the user
// "Replay could not be saved". True when written.
bool save_vehicle_replay(gui_window* w, vehicle& v, const char* typed_name);
// The replay names of "replays\*.rep": each file name without its final
// ".rep", into the list, sorted.
void fill_replay_list(gui_window* list);

// Sets the scene's bottom status line aside while the page shows: 200 ms on.
void hold_status_line();

// The Vessel Type filter of Select Vehicles: row `filter` of its list
// (0 "All types" to 7 "Land Vehicle") against an index entry's type code
// and length (m); boats on a bound pass under both neighbouring rows.
bool vessel_type_passes(int32_t filter, int32_t type, float length);

// Select Vehicle's point for a new situation vehicle: from (east, north),
// degrees, 250 m steps south until no vehicle of the situation lies within
// 250 m (a degree taken as 111120 m both ways).
void select_vehicle_point(const situation& s, float east, float north, float* out_east, float* out_north);

// Where Select Vehicle puts a vehicle of the type code and size (m) added
// at the marked point (east, north), and the room it keeps there: the
// search of clear_vehicle_point from the point of select_vehicle_point,
// clear of the situation's vehicles, each by its size in the vehicle index.
place_room added_vehicle_point(const situation& s, float east, float north, int32_t type, float size,
                               ground_over_water_at ground, float* out_east, float* out_north);

// A traffic vehicle as Add Traffic starts it: autopilot on in every mode,
// engine on, a spawn point and route near the view, anchor (or strobe),
// running and mesh lights on.
void start_traffic(vehicle& v);

// The gallery's entry in its top-left cell.
int32_t gallery_first_entry();

// Instant replay's common window: the fewest records of the vehicles that
// have any (0 when none has), on whose last records every vehicle aligns.
int32_t common_replay_window();
// One playback step that shows record `index` (held to the records) and
// leaves playback stopped there.
void show_replay_record(vehicle& v, int32_t index);
// Whether the instant replay page's playback runs.
bool instant_replay_playing();
