#pragma once
// The end of a program whose display went away under it (the X server
// stopped, the session ended). The window system reports it from inside
// whatever call met the broken connection, on whatever thread, and no call
// of the window system may follow; its own default ends the process with
// exit(), which runs the global destructors and exit handlers right there,
// in the middle of that call and beside the worker threads. Here the
// program's handler runs instead and the process ends at once, running
// nothing else.

// Runs once, on the thread that met the loss, before the process ends with
// `exit_status`. It must not call the window system or wait for another
// thread. Null: nothing runs before the end.
void set_display_lost_handler(void (*handler)(), int exit_status);

// Called by win_init once the system side has its display.
void watch_for_display_loss();
