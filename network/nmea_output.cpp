#include "network/nmea_output.h"

#include <array>

#include "app/globals.h"

namespace {
struct nmea_state {
  std::array<bool, 8> sentences{};
  int32_t port = 0;
  bool running = false;
  int32_t stops = 0;
};
nmea_state state;
}  // namespace

namespace nmea_output {

void start(int32_t port) {
  for (int i = 0; i < 8; ++i) state.sentences[i] = (g_app.nmea_flags >> i) & 1;
  state.port = port;
  if (state.running) stop();
  state.running = true;
}

void stop() {
  state.running = false;
  ++state.stops;
}

bool running() { return state.running; }
int32_t port() { return state.port; }
int32_t stop_count() { return state.stops; }

}  // namespace nmea_output
