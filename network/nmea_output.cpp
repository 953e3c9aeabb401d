// No TCP server is built in yet: the output never listens, and says so.
#include "network/nmea_output.h"

#include <array>

#include "app/globals.h"

namespace {
struct nmea_state {
  std::array<bool, nmea_output::sentence_count> sentences{true};
  int32_t stops = 0;
};
nmea_state state;
}  // namespace

namespace nmea_output {

bool start(int32_t) {
  g_app.log_message("NMEA output is not available in this version");
  return false;
}

void stop() { ++state.stops; }

bool running() { return false; }
int32_t stop_count() { return state.stops; }

bool sentence_on(int32_t index) {
  return index >= 0 && index < sentence_count && state.sentences[static_cast<size_t>(index)];
}

void set_sentence(int32_t index, bool on) {
  if (index >= 0 && index < sentence_count) state.sentences[static_cast<size_t>(index)] = on;
}

}  // namespace nmea_output
