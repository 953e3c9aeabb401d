/*
 * Keeps the engine's voices as a table of names and speaks by passing the selected name and a
 * widened copy of the text to the engine. init fills the table and sets voice and speech_ready,
 * and speak needs both as well as the speech_on switch. release clears voice, after which speak
 * and stop do nothing until init runs again.
 */
#include "devices/speech.h"

#include <cstring>
#include <new>

#include "platform/audio/audio.h"
#include "platform/speech/speech_engine.h"

speech::~speech() { release(); }

bool speech::init() {
  // Aloud only where the sounds are heard too; the sound device is opened
  // first.
  if (!speech_engine_open(audio_output_audible())) return false;
  std::array<speech_voice_info, speech_voice_slots> found;
  int available = 0;
  const int kept = speech_engine_voices(found.data(), speech_voice_slots, &available);
  // More installed voices than slots: the first ones are kept.
  voice_count = kept;
  for (int i = 0; i < kept; ++i) {
    std::array<char, 64>& token = voice_tokens[static_cast<size_t>(i)];
    // strncpy adds no terminator when the name fills the space, so the last byte is zeroed: a name
    // keeps at most 63 characters.
    std::strncpy(token.data(), found[static_cast<size_t>(i)].name, token.size() - 1);
    token.back() = 0;
  }
  // Set before the check for an empty voice list, so that release closes the opened engine even
  // when init returns false.
  voice = 1;
  if (kept == 0) return false;
  speech_ready = 1;
  return true;
}

void speech::voice_description(int32_t index, char* buffer, int32_t size) const {
  if (!buffer || size <= 0 || index < 0 || index >= voice_count) return;
  if (!voice_tokens[static_cast<size_t>(index)][0]) return;
  std::strncpy(buffer, voice_tokens[static_cast<size_t>(index)].data(), static_cast<size_t>(size) - 1);
  buffer[size - 1] = 0;
}

void speech::speak(const char* text) {
  if (!speech_ready || !speech_on) return;
  if (!voice || !text || !text[0]) return;
  if (selected_voice < 0 || selected_voice >= voice_count) return;
  const size_t length = std::strlen(text);
  // The trailing () zero-fills the array, which supplies the terminator the copy loop does not
  // write.
  wchar_t* wide = new (std::nothrow) wchar_t[length + 1]();
  if (!wide) return;
  // Latin-1, the program's text code page, is the first 256 code points.
  for (size_t i = 0; i < length; ++i) wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(text[i]));
  blank_marks(wide, length);
  speech_engine_say(voice_tokens[static_cast<size_t>(selected_voice)].data(), wide);
  delete[] wide;
}

void speech::stop() {
  if (voice) speech_engine_purge();
}

void speech::release() {
  // voice_count keeps its value, so it is the emptied names that make voice_description leave its
  // buffer alone after a release.
  for (int i = 0; i < voice_count && i < speech_voice_slots; ++i) voice_tokens[static_cast<size_t>(i)][0] = 0;
  if (voice) speech_engine_close();
  voice = 0;
}

void speech::blank_marks(wchar_t* text, size_t count) {
  if (!text) return;
  for (size_t i = 0; i < count && text[i]; ++i)
    if (text[i] == L'_' || text[i] == L'#') text[i] = L' ';
}
