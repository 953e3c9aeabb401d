#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/globals.h"
#include "platform/audio/audio.h"
#include "platform/log.h"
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

std::vector<std::string> says_in(const lines& calls) {
  std::vector<std::string> out;
  for (const std::string& c : calls)
    if (c.rfind("say ", 0) == 0) out.push_back(c);
  return out;
}

// Speaking runs on the speech layer's own thread: the caller never waits
// for the voice, and lines handed over while it is busy replace each other,
// so a burst costs the caller nothing and its last line is heard.
TEST_F(speech_test, a_burst_waits_for_nobody_and_only_its_last_line_follows) {
  recording.threaded = true;
  start();
  // The voice is busy with whatever line it takes first.
  recording.hold = true;
  for (int i = 1; i <= 100; ++i) g_speech.speak(("line " + std::to_string(i)).c_str());
  recording.hold = false;
  speech_engine_finish();
  const std::vector<std::string> says = says_in(recording.calls);
  ASSERT_FALSE(says.empty());
  EXPECT_LE(says.size(), 2u) << "the line under way and the last one";
  EXPECT_EQ(says.back(), "say English: line 100");
}

TEST_F(speech_test, stop_drops_the_line_waiting_cuts_the_one_under_way_and_release_ends_the_thread) {
  recording.threaded = true;
  start();
  recording.hold = true;
  g_speech.speak("first");
  g_speech.speak("second");
  g_speech.stop();
  recording.hold = false;
  speech_engine_finish();
  EXPECT_LE(says_in(recording.calls).size(), 1u) << "the line waiting is never spoken";
  ASSERT_FALSE(recording.calls.empty());
  EXPECT_EQ(recording.calls.back(), "purge") << "what was under way is cut";
  g_speech.speak("third");
  g_speech.release();
  EXPECT_EQ(recording.calls.back(), "close") << "the thread has ended before the engine closes";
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
  EXPECT_EQ(recording.calls, (lines{"open silent", "open silent", "voices"}));
}

TEST_F(speech_test, speech_is_aloud_only_where_the_sounds_reach_a_sound_card) {
  struct output_case {
    const char* what;
    bool open_sound;
    bool silent_only;
  };
  // None of these reaches a card: no sound device, OpenAL's null output
  // (the test program's ALSOFT_DRIVERS=null), the layer's silent output.
  const output_case cases[] = {
      {"no sound device", false, false},
      {"OpenAL's null output", true, false},
      {"the silent output", true, true},
  };
  for (const output_case& c : cases) {
    if (c.open_sound) {
      audio_options options;
      options.silent_only = c.silent_only;
      ASSERT_TRUE(audio_open(options)) << c.what;
    }
    g_speech = speech{};
    recording.calls.clear();
    ASSERT_TRUE(g_speech.init()) << c.what;
    EXPECT_EQ(recording.calls.front(), "open silent") << c.what;
    g_speech.release();
    audio_close();
  }
}

// espeak-ng itself, without a sound card: its own output would look for the
// card at every message and print ALSA's lines and a bare "error: No such
// file or directory". With the sound device open on each kind of driver,
// nothing is printed, and ALSA's lines, if any, are in the log.
TEST(speech_output, speaking_without_a_sound_card_prints_nothing_on_stderr) {
  static std::vector<std::string> logged;
  set_platform_log_sink([](const char* line) { logged.emplace_back(line); });
  const std::string drivers = std::getenv("ALSOFT_DRIVERS") ? std::getenv("ALSOFT_DRIVERS") : "";
  // The test program's null output, and OpenAL's own search for a card.
  for (const char* driver : {"null", ""}) {
    if (driver[0])
      ::setenv("ALSOFT_DRIVERS", driver, 1);
    else
      ::unsetenv("ALSOFT_DRIVERS");
    logged.clear();
    testing::internal::CaptureStderr();
    ASSERT_TRUE(audio_open());
    const bool aloud = audio_output_audible();
    bool spoken = false;
    const long before = speech_engine_samples_dropped();
    if (speech_engine_open(aloud)) {
      speech_voice_info voice;
      if (speech_engine_voices(&voice, 1, nullptr) == 1) spoken = speech_engine_say(voice.name, L"Engine ON");
      speech_engine_finish();
      speech_engine_close();
    }
    audio_close();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed, "") << "driver \"" << driver << "\"";
    if (spoken && !aloud) {
      EXPECT_GT(speech_engine_samples_dropped(), before) << "the message was spoken silently";
    }
    for (const std::string& line : logged)
      EXPECT_EQ(line.rfind("ALSA: ", 0), 0u) << "only ALSA's lines reach the log here: " << line;
  }
  ::setenv("ALSOFT_DRIVERS", drivers.c_str(), 1);
  set_platform_log_sink(nullptr);
}

}  // namespace
