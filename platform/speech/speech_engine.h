#pragma once
// Spoken messages, in place of the desktop's speech interface.
//
// Built on espeak-ng. Design decisions of this layer:
// - espeak-ng speaks asynchronously on its own thread into the default
//   audio output; speech_engine_close ends that thread. Without a sound
//   card (see audio_output_audible) it speaks into a callback that drops
//   the samples, as the silent sound output does, so that it never looks
//   for the card and prints that there is none.
// - The caller never waits for espeak-ng: cutting off a message, choosing
//   the voice and starting the synthesis can each take as long as a
//   message's synthesis, so a say or a purge only hands the work to the
//   layer's speaking thread and returns. A text handed over while that
//   thread is busy replaces one handed over before it and not yet begun:
//   a burst of messages costs the caller nothing and its last one is
//   heard. The thread runs from speech_engine_open to speech_engine_close,
//   which joins it before espeak-ng ends.
// - Texts are spoken as plain text only: no markup and no phoneme input is
//   ever enabled, so a message cannot change how it is spoken.
// - Every say first discards what is being spoken and what is queued
//   (purge before speak), so at most one message is heard.
// - The voices are espeak-ng's installed voices, the English ones first (the
//   program's messages are English, and every start speaks with voice 0),
//   then the others in espeak-ng's listing order.
// - A recording fake stands in for espeak-ng in tests: while one is set,
//   every operation is written into it as a line and nothing is spoken.
#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

struct speech_voice_info {
  char name[64] = {};
};

// Starts the engine, speaking aloud or into the silent output; false when
// there is no speech installation.
bool speech_engine_open(bool aloud);
// Waits until what was said has been spoken (or dropped, when silent).
void speech_engine_finish();
// Samples spoken into the silent output so far (tests).
long speech_engine_samples_dropped();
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
  // One line a call: "open" (aloud) or "open silent", "voices", "purge",
  // "say <voice>: <text>" (the text in UTF-8), "close". Read them once
  // speech_engine_finish has returned when speaking is threaded.
  std::vector<std::string> calls;
  // Set before the open: says and purges go through the speaking thread as
  // they do for espeak-ng, which writes their lines. Otherwise they are
  // written at once by the caller.
  bool threaded = false;
  // While set, the speaking thread waits before it speaks a text, as a
  // voice busy with a long message would (at most a few seconds, then it
  // clears the flag itself).
  std::atomic<bool> hold{false};
};
// Sends every operation to the recording instead of espeak-ng; null goes
// back to espeak-ng.
void speech_engine_record_into(speech_recording* recording);
