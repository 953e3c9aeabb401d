#include "platform/speech/speech_engine.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <cwchar>

#include "platform/audio/audio.h"

namespace {

// espeak-ng's buffer for the playback thread, ms.
constexpr int playback_buffer_ms = 200;
constexpr int full_volume = 100;

speech_recording* recording = nullptr;
bool engine_open = false;
std::atomic<long> samples_dropped{0};

void note(const std::string& line) {
  try {
    recording->calls.push_back(line);
  } catch (...) {
    // A test fake out of memory records nothing more.
  }
}

void copy_name(char* to, size_t size, const char* from) {
  if (!from) from = "";
  std::strncpy(to, from, size - 1);
  to[size - 1] = 0;
}

std::string utf8_of(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) {
    const uint32_t c = static_cast<uint32_t>(*text);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Voices of their own: neither variants (which only modify another voice)
// nor MBROLA voices (which need an extra installation).
bool speakable(const espeak_VOICE& v) {
  const char* id = v.identifier ? v.identifier : "";
  return v.name && std::strncmp(id, "mb/", 3) != 0 && std::strncmp(id, "!v", 2) != 0;
}

// The silent output: espeak-ng's thread hands over the samples of each
// message and is told to go on.
int drop_samples(short*, int count, espeak_EVENT*) {
  if (count > 0) samples_dropped.fetch_add(count);
  return 0;
}

}  // namespace

bool speech_engine_open(bool aloud) {
  if (recording) {
    note(aloud ? "open" : "open silent");
    return !recording->open_fails;
  }
  if (engine_open) return true;
  audio_route_library_messages_to_log();
  // Both modes speak asynchronously on espeak-ng's own thread; no option
  // lets espeak-ng end the process on an error. Without a sound card the
  // samples go to a callback that drops them: espeak-ng's own output would
  // look for the card at every message and print that it is not there.
  const espeak_AUDIO_OUTPUT mode = aloud ? AUDIO_OUTPUT_PLAYBACK : AUDIO_OUTPUT_RETRIEVAL;
  if (espeak_Initialize(mode, playback_buffer_ms, nullptr, espeakINITIALIZE_DONT_EXIT) <= 0) return false;
  if (!aloud) espeak_SetSynthCallback(drop_samples);
  espeak_SetParameter(espeakVOLUME, full_volume, 0);
  engine_open = true;
  return true;
}

void speech_engine_finish() {
  if (!recording && engine_open) espeak_Synchronize();
}

long speech_engine_samples_dropped() { return samples_dropped.load(); }

int speech_engine_voices(speech_voice_info* out, int capacity, int* available) {
  if (available) *available = 0;
  if (recording) {
    note("voices");
    const int total = static_cast<int>(recording->voices.size());
    if (available) *available = total;
    int n = 0;
    for (; n < total && n < capacity; ++n) copy_name(out[n].name, sizeof out[n].name, recording->voices[static_cast<size_t>(n)].c_str());
    return n;
  }
  if (!engine_open || !out) return 0;
  // The program's messages are English: English voices lead the list, the
  // rest follow in espeak-ng's order. Each listing reuses espeak-ng's one
  // array, so the names are copied before the next.
  std::vector<std::string> names;
  try {
    espeak_VOICE english{};
    english.languages = "en";
    if (const espeak_VOICE** first = espeak_ListVoices(&english))
      for (; *first; ++first)
        if (speakable(**first)) names.push_back((*first)->name);
    const espeak_VOICE** all = espeak_ListVoices(nullptr);
    for (; all && *all; ++all) {
      bool taken = false;
      for (const std::string& n : names) taken = taken || n == (*all)->name;
      if (!taken && speakable(**all)) names.push_back((*all)->name);
    }
  } catch (...) {
    return 0;
  }
  const int total = static_cast<int>(names.size());
  if (available) *available = total;
  int n = 0;
  for (; n < total && n < capacity; ++n) copy_name(out[n].name, sizeof out[n].name, names[static_cast<size_t>(n)].c_str());
  return n;
}

bool speech_engine_say(const char* voice, const wchar_t* text) {
  if (!voice || !text) return false;
  if (recording) {
    note("purge");
    note(std::string("say ") + voice + ": " + utf8_of(text));
    return true;
  }
  if (!engine_open) return false;
  espeak_Cancel();
  if (espeak_SetVoiceByName(voice) != EE_OK) return false;
  const size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
  // Plain wide-character text: neither markup nor phoneme input.
  return espeak_Synth(text, bytes, 0, POS_CHARACTER, 0, espeakCHARS_WCHAR, nullptr, nullptr) == EE_OK;
}

void speech_engine_purge() {
  if (recording) {
    note("purge");
    return;
  }
  if (engine_open) espeak_Cancel();
}

void speech_engine_close() {
  if (recording) {
    note("close");
    return;
  }
  if (!engine_open) return;
  espeak_Terminate();
  engine_open = false;
}

void speech_engine_record_into(speech_recording* r) { recording = r; }
