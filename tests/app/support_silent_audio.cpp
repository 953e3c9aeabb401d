// The application test programs never open a sound card: OpenAL renders to its
// null output, SDL to its dummy driver, and speech goes to a recording
// instead of espeak-ng; all set before any test runs.
#include <cstdlib>

#include "platform/speech/speech_engine.h"

namespace {

speech_recording spoken;

const bool silent_drivers = [] {
  ::setenv("ALSOFT_DRIVERS", "null", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  spoken.voices = {"English"};
  speech_engine_record_into(&spoken);
  return true;
}();

}  // namespace
