#pragma once
// The program run as a child process against an X server of the test's own
// (Xvfb on a display number it finds free), which the test can take away
// under it: how the program ends when its display or its user ends it.
#include <sys/types.h>

#include <string>
#include <vector>

class private_display {
 public:
  private_display() = default;
  ~private_display() { stop(); }
  private_display(const private_display&) = delete;
  private_display& operator=(const private_display&) = delete;

  // False when no server could be started (Xvfb missing).
  bool start();
  // Ends the server and waits for it; its clients lose their connection.
  void stop();
  // ":N"; empty while no server runs.
  const std::string& name() const { return name_; }
  // The windows shown at the top of the screen (a program's main window, a
  // message box); -1 when the server cannot be reached.
  int shown_windows() const;

 private:
  pid_t server_ = -1;
  std::string name_;
};

// A child process of the program: started in `folder` with DISPLAY set to
// the display and the extra environment entries ("NAME=value"), the rest of
// the environment inherited.
struct program_child {
  pid_t pid = -1;
  // The wait status once ended.
  int status = 0;

  bool start(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
             const std::string& display, const std::vector<std::string>& environment = {});
  // True once the child has ended within the time (its status kept); false
  // when it still runs.
  bool wait_for_end(int milliseconds);
  // Ends a child that did not end by itself.
  void kill_and_reap();
  ~program_child() { kill_and_reap(); }
};

// Polls `ready` every 50 ms for up to the time; true when it answered true.
bool wait_until(int milliseconds, bool (*ready)(const void* context), const void* context);

// A process that no longer runs (gone, or a zombie of another parent).
bool process_ended(pid_t pid);
