#pragma once
// Waiting on what another thread, another program or the network brings
// about: the test goes on as soon as the condition holds, and gives up
// only after a time far beyond what a loaded two-core machine takes, so
// that a slow machine makes a test slower, never failed. A test asserts the
// condition, not the time it took.
#include <chrono>
#include <functional>
#include <thread>

// Real seconds a condition has before a wait gives up.
constexpr int wait_for_seconds = 60;

// True as soon as `done` holds, checked every `poll_ms`; false when it has
// not held within `seconds`. `each` runs before every check (a frame, a
// poll of the session) when given.
inline bool wait_for(const std::function<bool()>& done, const std::function<void()>& each = nullptr,
                     int seconds = wait_for_seconds, int poll_ms = 5) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (each) each();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
  }
}
