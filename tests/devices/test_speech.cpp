#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/globals.h"
#include "platform/speech/speech_engine.h"

namespace {

using lines = std::vector<std::string>;

class speech_test : public ::testing::Test {
 protected:
  void SetUp() override {
    recording.voices = {"English", "German"};
    speech_engine_record_into(&recording);
    g_speech = speech{};
  }
  void TearDown() override {
    g_speech.release();
    speech_engine_record_into(nullptr);
  }
  void start() {
    ASSERT_TRUE(g_speech.init());
    recording.calls.clear();
  }
  speech_recording recording;
};

TEST_F(speech_test, marks_are_blanked_on_the_way_and_each_message_purges_the_last) {
  start();
  char text[] = "Selected - Sloop_Two #3";
  g_speech.speak(text);
  EXPECT_EQ(recording.calls, (lines{"purge", "say English: Selected - Sloop Two  3"}));
  EXPECT_STREQ(text, "Selected - Sloop_Two #3") << "the caller's text is left alone";
  // Latin-1 text arrives as the same characters.
  recording.calls.clear();
  g_speech.speak("K\xF8ge");
  EXPECT_EQ(recording.calls, (lines{"purge", "say English: K\xC3\xB8ge"}));
  // Markup is only text.
  recording.calls.clear();
  g_speech.speak("<speak>[[h@'loU]]</speak>");
  EXPECT_EQ(recording.calls, (lines{"purge", "say English: <speak>[[h@'loU]]</speak>"}));
}

TEST_F(speech_test, empty_text_and_speech_off_speak_nothing_but_stop_acts) {
  start();
  g_speech.speak("");
  g_speech.speak(nullptr);
  EXPECT_TRUE(recording.calls.empty()) << "an empty message cuts nothing off";
  g_speech.speech_on = 0;
  g_speech.speak("Sound Enabled");
  EXPECT_TRUE(recording.calls.empty());
  g_speech.stop();
  EXPECT_EQ(recording.calls, (lines{"purge"}));
}

TEST_F(speech_test, the_voice_slots_keep_24_and_a_voice_outside_them_is_silent) {
  recording.voices.clear();
  for (int i = 0; i < 30; ++i) recording.voices.push_back("Voice " + std::to_string(i));
  start();
  EXPECT_EQ(g_speech.voice_count, 24);
  EXPECT_EQ(g_speech.selected_voice, 0);
  char name[8] = "keep";
  g_speech.voice_description(23, name, sizeof name);
  EXPECT_STREQ(name, "Voice 2") << "cut to the buffer";
  g_speech.voice_description(24, name, sizeof name);
  EXPECT_STREQ(name, "Voice 2") << "untouched for a slot without a voice";
  g_speech.selected_voice = 24;
  g_speech.speak("Hello");
  EXPECT_TRUE(recording.calls.empty());
  g_speech.selected_voice = 5;
  g_speech.speak("Hello");
  EXPECT_EQ(recording.calls, (lines{"purge", "say Voice 5: Hello"}));
}

TEST_F(speech_test, release_ends_the_engine_once_and_leaves_the_object_silent) {
  start();
  g_speech.release();
  g_speech.release();
  EXPECT_EQ(recording.calls, (lines{"close"}));
  g_speech.speak("Hello");
  g_speech.stop();
  EXPECT_EQ(recording.calls, (lines{"close"}));
  EXPECT_EQ(g_speech.speech_ready, 1) << "not cleared by release";
}

TEST_F(speech_test, without_speech_or_voices_nothing_is_spoken) {
  recording.open_fails = true;
  EXPECT_FALSE(g_speech.init());
  EXPECT_EQ(g_speech.speech_ready, 0);
  recording.open_fails = false;
  recording.voices.clear();
  speech none;
  EXPECT_FALSE(none.init());
  none.speak("Hello");
  EXPECT_EQ(recording.calls, (lines{"open", "open", "voices"}));
}

}  // namespace
