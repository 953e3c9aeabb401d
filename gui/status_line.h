#pragma once
// The status line of a running world: the read-out at the top (frame rate,
// or time, position, height, heading, speed and frame rate), the message
// line under it, and the newest lines of the console in the lower left.
struct gui;

// Once per frame in the GUI's 2D pass while a world runs. Takes the scene's
// status text into the message line (or, with [use_verbose], into the
// console) and empties it.
void status_line(gui* root);
// The message line alone, in the box given (overlay units), for the
// full-screen pages that stand in for the running world: takes the scene's
// status text and shows it for as long as the status line does, whatever
// the verbose setting (which also keeps it in the console).
void status_message_box(float x1, float y1, float x2, float y2);
// The read-out text of a status mode into `out`; empty for modes other
// than 1 and 2.
void status_readout(int mode, char* out, int size);
