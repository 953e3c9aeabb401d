#pragma once
// The start screen's own state beyond its window: the horns, the resume
// preview's fade, and the news fetched from the maker's web site while the
// frames run on.
#include <cstdint>

struct gui_window;
struct sound_buffer;

// The news page and the web site the news box opens; both come from the
// build (empty by default: no fetch, the box stays hidden and a click on it
// does nothing). Tests put their own addresses here.
constexpr int32_t start_screen_url_size = 256;
extern char start_screen_news_url[start_screen_url_size];
extern char start_screen_web_url[start_screen_url_size];

// The horn loaded for the given turn (0 horn2, 1 horn3); null when none.
sound_buffer* start_screen_horn(int32_t index);
// A news request is under way.
bool start_screen_news_pending();
// Cancels a news request, waits for its thread and forgets the news text.
void cancel_start_screen_news();
// Releases the horns; the scene calls it before the sound device goes.
void release_start_screen_sounds();

// Opens the last position or a chosen situation: the file is read first;
// only when that succeeds does the cruise start (menu bar, `in_menu`
// cleared, the clock of the command line or of the computer). A failure
// keeps the current screen and any cruise running and shows a notice. True
// when the cruise starts.
bool start_cruise_from_file(gui_window* owner, const char* path);

// Runs once the start screen hands over to a cruise: the hour the command
// line asked for (below 0: none) is applied then, and only once.
void set_cruise_start_hour(float hour);
