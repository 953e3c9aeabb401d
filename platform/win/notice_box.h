#pragma once
// A message box shown while the program has no window of its own, such as a
// reason not to start. The desktop's box then runs in a process of its own,
// in a process group of its own, and SIGINT or SIGTERM (the user's request
// to end the program) end it with the group instead of waiting for its
// button: the box's own wait would only go on.
#include <cstdint>

// Shuts the system side down first (win_shutdown): the box's process must
// not share the program's connection to the display. Answers as
// message_box does; ended by the signal, with the answer that changes
// nothing, the close request staying for the program to act on.
int message_box_without_windows(const char* text, const char* caption, uint32_t flags);
