#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "app/globals.h"
#include "devices/media.h"
#include "platform/music/music.h"
#include "platform/win/win.h"
#include "support_sound.h"
#include "support_notice_window.h"
#include "wait_for.h"

namespace {

class music_test : public ::testing::Test {
 protected:
  void SetUp() override {
    g_app.reset();
    g_sound = sound_manager{};
    g_app.main_window = notices_to.window;
    ASSERT_TRUE(g_sound.init_device());
    ASSERT_NE(music_output_kind(), music_output::none);
    drain();
  }
  void TearDown() override {
    media_stop();
    media_close();
    g_sound.release_device();
    drain();
  }
  static void drain() {
    win_msg m;
    while (peek_message(&m, nullptr, 0, 0, true)) {
    }
  }
  // The notification codes of the first messages that bring any, waited
  // for at most `ms`.
  static std::vector<wparam> notices(int ms) {
    std::vector<wparam> codes;
    for (int waited = 0; waited < ms; waited += 10) {
      win_msg m;
      while (peek_message(&m, nullptr, 0, 0, true))
        if (m.message == MM_MCINOTIFY) codes.push_back(m.wp);
      if (!codes.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return codes;
  }
  sound_folder folder;
  notice_window notices_to;
};

TEST_F(music_test, volume_is_limited_to_the_media_range) {
  struct volume_case {
    int given, kept, mixer;
  };
  const volume_case cases[] = {{1500, 1000, 128}, {-5, 0, 0}, {500, 500, 64}, {1000, 1000, 128}};
  for (const volume_case& c : cases) {
    media_set_volume(c.given);
    EXPECT_EQ(music_volume(), c.kept) << c.given;
    EXPECT_EQ(music_mixer_volume(), c.mixer) << c.given;
  }
}

TEST_F(music_test, a_track_ending_by_itself_posts_success_and_a_stopped_one_does_not) {
  // A tenth of a second of WAV under the name the program gives its music.
  folder.write("music/intro.mp3", tone_wav(2205));
  media_open("music\\intro.mp3");
  ASSERT_TRUE(music_is_open()) << "recognised by its content";
  media_play();
  EXPECT_EQ(notices(wait_for_seconds * 1000), std::vector<wparam>{MCI_NOTIFY_SUCCESSFUL});
  EXPECT_TRUE(notices(200).empty()) << "one notice a play";

  folder.write("music/long.wav", tone_wav(22050 * 5));
  media_close();
  media_open("music\\long.wav");
  media_play();
  media_stop();
  EXPECT_EQ(notices(wait_for_seconds * 1000), std::vector<wparam>{MCI_NOTIFY_ABORTED});
  // Repeating tracks never end and say nothing, also when stopped.
  media_play_repeat();
  EXPECT_TRUE(music_is_playing());
  media_stop();
  EXPECT_TRUE(notices(300).empty());
}

TEST_F(music_test, paths_are_arguments_and_long_ones_are_refused) {
  const std::string name(100, 'a');
  folder.write("music/" + name, tone_wav(2205));
  media_open(("music\\" + name).c_str());
  EXPECT_FALSE(music_is_open()) << "106 characters";
  // A path that would have changed a command is only a missing file.
  media_open("music\\x\" alias Other");
  EXPECT_FALSE(music_is_open());
  folder.write("music/a.wav", tone_wav(2205));
  media_open("music\\a.wav");
  EXPECT_TRUE(music_is_open());
  // A second open does not replace the open track.
  folder.write("music/b.wav", tone_wav(2205));
  media_open("music\\b.wav");
  EXPECT_TRUE(music_is_open());
  media_close();
  EXPECT_FALSE(music_is_open());
}

}  // namespace
