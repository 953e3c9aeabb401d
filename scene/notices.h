#pragma once
// Notices for the user from code that runs outside the GUI's pages: the
// applying of a situation, the change of a scenery. A notice waits until
// the GUI root's next update shows it in a message box, as the pages show
// their refusals, once that update's command has set the screen's pages:
// starting a cruise sets them anew, which would close a box opened while
// the cruise loaded.
//
// What a load leaves out of the world (a vehicle that is not found, a
// replay or script that does not load, a scenery's land whose files are
// refused) is told so, and so is each value it holds to its range. While a
// situation is applied the lines are gathered and told in one notice that
// names the situation's file, as many whole lines as its box holds; at
// other times each is told at once.
#include <string>

// Posts a notice; one posted before the GUI showed the last is added under
// it.
void post_notice(const char* caption, const char* text);
// The notice waiting, taken; false when there is none.
bool take_notice(std::string* caption, std::string* text);

// Gathers what the applying of the situation at `situation_path` (none:
// the editor's record) leaves out, until end_left_out tells it.
void begin_left_out(const char* situation_path);
void end_left_out();
// True between the two.
bool gathering_left_out();
// One thing left out, such as "vehicle Harbour Tugg: not found in your
// vehicles"; the log has it too.
void note_left_out(const std::string& what);
// One value taken but held to its range, such as "wind speed 500.3 kt:
// held to 49.6 kt": told in the same notice under what was left out.
void note_held(const std::string& what);
