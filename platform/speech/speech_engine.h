#pragma once
// Spoken messages, in place of the desktop's speech interface.
//
// Built on espeak-ng. Design decisions of this layer:
// - espeak-ng speaks asynchronously on its own thread into the default
//   audio output; speech_engine_close ends that thread.
// - Texts are spoken as plain text only: no markup and no phoneme input is
//   ever enabled, so a message cannot change how it is spoken.
// - Every say first discards what is being spoken and what is queued
//   (purge before speak), so at most one message is heard.
// - The voices are espeak-ng's installed voices, the English ones first (the
//   program's messages are English, and every start speaks with voice 0),
//   then the others in espeak-ng's listing order.
// - A recording fake stands in for espeak-ng in tests: while one is set,
//   every operation is written into it as a line and nothing is spoken.
#include <cstddef>
#include <string>
#include <vector>

struct speech_voice_info {
  char name[64] = {};
};

// Starts the engine; false when there is no speech installation.
bool speech_engine_open();
// Writes up to `capacity` voices in listing order and returns how many were
// written; `available` (may be null) receives how many are installed.
int speech_engine_voices(speech_voice_info* out, int capacity, int* available);
// Discards what is being spoken, then speaks the text with the named voice.
bool speech_engine_say(const char* voice, const wchar_t* text);
// Discards what is being spoken and queued.
void speech_engine_purge();
void speech_engine_close();

struct speech_recording {
  // Voices the fake reports as installed.
  std::vector<std::string> voices;
  bool open_fails = false;
  // One line a call: "open", "voices", "purge", "say <voice>: <text>"
  // (the text in UTF-8), "close".
  std::vector<std::string> calls;
};
// Sends every operation to the recording instead of espeak-ng; null goes
// back to espeak-ng.
void speech_engine_record_into(speech_recording* recording);
