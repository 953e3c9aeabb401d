// The manual of the default data tree, "help/index.htm": starting, the
// menus, the keyboard walk with F10, and the default keys as the program
// itself lists them.
#include "tools/datagen/help_manual.h"

#include <memory>
#include <string>

#include "devices/controls.h"
#include "tools/datagen/output_files.h"

namespace {

// Makes one pass over the input and appends to a separate string, so the ampersand of an entity
// just written is never looked at again. Replacing in place, one character kind after another,
// would have to do the ampersand first or it would spoil the entities already made.
std::string escaped(const std::string& text) {
  std::string out;
  // Only a lower bound: the result is at least as long as the input, and each replaced character
  // makes it a few bytes longer, for which the string grows by itself.
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      // All other bytes pass unchanged, line ends included, which the preformatted block shows as
      // they are. The bytes of a multi-byte UTF-8 character pass too, since none of them can equal
      // one of the four ASCII characters above.
      default: out += c; break;
    }
  }
  // An empty text gives an empty string.
  return out;
}

// Finished HTML that is not escaped later, so a literal greater-than sign or ampersand in the
// prose has to be typed as an entity here. It stops just inside an open pre element, where the key
// list follows; HTML drops the one line break right after that opening tag, so the list starts
// without a blank line. The raw string ends at the first closing parenthesis directly followed by
// a double quote, so the prose must not contain that pair.
const char* const manual_head = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>Marivane - Manual</title>
<style>
body { font-family: sans-serif; max-width: 50em; margin: 2em auto; line-height: 1.4; color: #1c2430; }
h1, h2 { color: #1e4f8c; }
pre { background: #eef2f7; padding: 1em; overflow-x: auto; }
td { padding: 0.2em 1em 0.2em 0; vertical-align: top; }
</style>
</head>
<body>
<h1>Marivane</h1>
<p>A real-time simulator of boats, ships and other vehicles.</p>

<h2 id="start">Starting</h2>
<p>Run the program from the folder that holds the data tree (vehicles, scenery,
sounds, ...) and <code>qorn.ini</code>. After loading, the start screen shows;
<b>Resume</b> goes back to the last position, <b>Situations</b> chooses a
situation to start from, <b>Exit</b> ends the program. The settings are kept
in <code>qorn.ini</code> when the program ends.</p>

<h2 id="menus">Menus</h2>
<p>While a cruise runs, the menu bar is hidden at the top edge of the screen:
move the pointer to the top edge and the menu titles appear; hold the pointer
over a title to open its menu and click an entry to choose it.</p>
<table>
<tr><td><b>Situation</b></td><td>Load, Save, Exit</td></tr>
<tr><td><b>Change</b></td><td>Vehicle, Weather, Position, Views, Animals, Water, Land, Scripts, Replay</td></tr>
<tr><td><b>Tools</b></td><td>Map, GPS, Radar, Sonar, Camera, Panels, Parts, Sails, Docking, Lights, Telescope, Weapons, Conning</td></tr>
<tr><td><b>Design</b></td><td>Terrain, Vegetation, Elevations, Textures, Objects, Vehicle, Scenery, Titles</td></tr>
<tr><td><b>Network</b></td><td>Connect, Chat, Ping, NMEA</td></tr>
<tr><td><b>Options</b></td><td>Video, Sound, Joystick, Keyboard, Graphics</td></tr>
<tr><td><b>Help</b></td><td>Keys, Manual, About</td></tr>
</table>
<p>Escape closes the front dialog; with no dialog open it asks whether to
quit. During a cruise, <b>Yes</b> returns to the start screen; on the start
screen it ends the program.</p>

<h2 id="f10">Menus from the keyboard: F10</h2>
<p>F10 opens the first menu with its first entry checked. Left and Right move
to the neighbouring menu, Up and Down move the checked entry, Enter chooses
it, and Escape or F10 again closes the menus. While the menus are open the
keys steer nothing else.</p>

<h2 id="mouse">Mouse controls: diving the submarine, the balloon's burner</h2>
<p>Controls of a vehicle's cockpit and of its panel are worked with the left
mouse button: press on the control and drag.</p>
<p><b>Bay Submarine.</b> P shows its panel, with the <b>DIVE</b> lever at its
left. Press on the lever and drag down: the ballast tanks fill (FILL) while
the button is held, and with less than a third of their air left the boat
goes under. Drag up to blow the tanks (BLOW) and it comes back to the
surface. <b>TANK AIR</b> shows the air left in the tanks (100% blown, as the
status line's Ballast does). At about a third it hangs in the water: a little
less and it sinks slowly, a little more and it rises slowly, so short pulls
down or up hold a depth. Letting go stops the flow within a few seconds while
Controls Autozero is on (Options &gt; Graphics); hold Shift as you let go and
the flow goes on. While it moves, the dive planes (the Up and Down keys) steer
it down or up.</p>
<p><b>Sky Balloon.</b> The burner is the grey handle over the basket: from the
basket, look straight up (drag with the right button held), press on the
handle and drag down. Each small move down opens the burner a tenth more; it
burns while the button is held and dies down soon after letting go. The
envelope takes a while to warm before the balloon lifts.</p>

<h2 id="keys">Default keys</h2>
<p>Help &gt; Keys shows the keys as they are assigned now; Options &gt; Keyboard
changes them. These are the keys the program starts with:</p>
<pre>
)";

// Closes the pre, body and html elements that manual_head leaves open, so the two strings have to
// be changed together.
const char* const manual_tail = R"(</pre>
</body>
</html>
)";

}  // namespace

// Takes the keys from a newly made controls object, so they are not copied by hand into the page.
// The command list is built first, then help_text puts its text into keys. Only that text is
// escaped; escaping the joined page would show the markup of the head and tail as plain text.
std::string help_manual_html() {
  auto defaults = std::make_unique<controls>();
  defaults->build_command_list();
  std::string keys;
  defaults->help_text(keys);
  return std::string(manual_head) + escaped(keys) + manual_tail;
}

// The page is held in a local so that the pointer handed on stays valid during the write. On
// failure the path has already been reported on stderr.
bool write_help_manual(const std::string& run) {
  const std::string html = help_manual_html();
  return write_output_file(run + "/help/index.htm", html.data(), html.size());
}
