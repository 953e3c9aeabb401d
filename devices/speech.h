#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

constexpr int speech_voice_slots = 24;

// The speaking voice: the installed voices, the user's choice and the
// switch. Messages are spoken asynchronously; each cuts off the one before.
struct speech {
  uint8_t speech_on = 1;
  // The engine was started by init.
  uint8_t speech_ready = 0;
  // Voices kept at init (at most speech_voice_slots).
  int32_t voice_count = 0;
  // Index of the voice used; not stored, so every start begins with 0.
  int32_t selected_voice = 0;
  // This object holds the started engine (cleared by release).
  uint8_t voice = 0;
  std::array<std::array<char, 64>, speech_voice_slots> voice_tokens{};

  speech() = default;
  speech(const speech&) = default;
  speech& operator=(const speech&) = default;
  ~speech();

  bool init();
  // The display name of a voice into the buffer (at most size bytes, always
  // terminated); the buffer is left alone for a slot without a voice.
  void voice_description(int32_t index, char* buffer, int32_t size) const;
  // Speaks the text (Latin-1) with the selected voice while speech is on.
  void speak(const char* text);
  // Silences what is being spoken, whatever the switch says.
  void stop();
  void release();
  // "_" and "#" become blanks, so that names and numbers read naturally;
  // at most `count` characters, up to a terminating zero.
  static void blank_marks(wchar_t* text, size_t count);
};
