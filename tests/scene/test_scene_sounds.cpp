/*
 * Sets fields of the global scene, world and sound objects, makes one call, then reads the result
 * back from playing flags, the pitch and gain the audio layer reports, the current track, the log
 * or the recorded speech. The fixture writes two one-second tones into a temporary folder and
 * opens the sound device, while a test loads the slots it needs itself. Because the globals
 * outlive a test, teardown stops the music and releases the buffers before the device. The window
 * message queue is shared too, so it is emptied at both ends, and a notice from one test cannot be
 * taken for another's.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>

#include "app/globals.h"
#include "devices/media.h"
#include "platform/audio/audio.h"
#include "platform/music/music.h"
#include "platform/speech/speech_engine.h"
#include "scene/scene.h"
#include "platform/win/win.h"
#include "scene_graph/frame.h"
#include "support_scene.h"
#include "support_silent_audio.h"
#include "support_update.h"
#include "tests/devices/support_notice_window.h"
#include "tests/platform/loopback_http_server.h"
#include "wait_for.h"

namespace {

// A mono 16-bit 22050 Hz WAV of that many frames of a quiet tone.
std::string tone(uint32_t frames) {
  // Samples go in low byte first, as WAV requires, whatever the byte order of the machine. 22050
  // frames make 44100 data bytes, so the RIFF size field below is 44136: the data plus 36 bytes of
  // tags, sizes and format.
  std::string data;
  for (uint32_t i = 0; i < frames; ++i) {
    const int16_t v = static_cast<int16_t>(4000.0 * std::sin(i * 0.1));
    data += static_cast<char>(v & 0xFF);
    data += static_cast<char>((v >> 8) & 0xFF);
  }
  auto u32 = [](uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
  };
  // The explicit length 4 matters: the literals hold zero bytes, and a string built from a plain
  // char pointer would end at the first one. The byte rate is 22050 frames times 2 bytes, 44100.
  const std::string format = std::string("\x01\x00\x01\x00", 4) + u32(22050) + u32(44100) + std::string("\x02\x00\x10\x00", 4);
  const std::string body = "WAVEfmt " + u32(16) + format + "data" + u32(static_cast<uint32_t>(data.size())) + data;
  return "RIFF" + u32(static_cast<uint32_t>(body.size())) + body;
}

float pitch_of(const sound_buffer* b) {
  audio_sound_report r;
  audio_sound_read_back(b->sound, &r);
  return r.pitch;
}

class scene_sounds_test : public update_test {
 protected:
  void SetUp() override {
    update_test::SetUp();
    g_app.main_window = notices_to.window;
    folder.write("sounds/wind.wav", tone(22050));
    folder.write("sounds/wave.wav", tone(22050));
    ASSERT_TRUE(g_sound.init_device());
    drain();
  }
  void TearDown() override {
    g_world.stop_music();
    // Taken by reference so that release_buffer gets the address of the slot itself, not of a loop
    // copy.
    for (sound_buffer*& b : g_scene.sounds) g_sound.release_buffer(&b);
    g_sound.release_device();
    drain();
    update_test::TearDown();
  }
  // Slot 0 holds the wind and slot 3 the wave. The other slots stay as they were, so the ambient
  // tests look at these two alone.
  void load_ambient() {
    ASSERT_TRUE(g_sound.load_wave("sounds\\wind.wav", &g_scene.sounds[0]));
    ASSERT_TRUE(g_sound.load_wave("sounds\\wave.wav", &g_scene.sounds[3]));
  }
  static void drain() {
    win_msg m;
    while (peek_message(&m, nullptr, 0, 0, true)) {
    }
  }
  temp_work_folder folder;
  notice_window notices_to;
};

TEST_F(scene_sounds_test, wind_above_water_and_waves_below_with_a_line_for_each_change) {
  load_ambient();
  sound_buffer* wind = g_scene.sounds[0];
  sound_buffer* wave = g_scene.sounds[3];
  g_world.camera_above_water = 1;
  g_world.wind_speed = 60;
  g_scene.update_ambient_sounds();
  // The second call with nothing changed must neither restart the wind nor log again, which is why
  // the count below is still 1.
  g_scene.update_ambient_sounds();
  EXPECT_TRUE(wind->playing);
  EXPECT_FALSE(wave->playing);
  EXPECT_FLOAT_EQ(pitch_of(wind), 50100.0f / 22050.0f) << "saturated at 50,100 Hz";
  EXPECT_EQ(log_count("Wind sound started"), 1);

  g_world.camera_above_water = 0;
  // A negative motion still gives a positive rate: 2100 / 22050 is a pitch of about 0.095, against
  // about 2.27 for the saturated wind.
  g_scene.motion[2] = -2;
  g_scene.update_ambient_sounds();
  EXPECT_FALSE(wind->playing);
  EXPECT_TRUE(wave->playing);
  EXPECT_FLOAT_EQ(pitch_of(wave), 2100.0f / 22050.0f);
  EXPECT_EQ(log_count("Wind sound stopped"), 1);
  EXPECT_EQ(log_count("Wave sound started"), 1);
}

TEST_F(scene_sounds_test, the_cockpit_is_silent_and_sound_off_starts_nothing) {
  load_ambient();
  g_world.camera_above_water = 1;
  g_scene.update_ambient_sounds();
  ASSERT_TRUE(g_scene.sounds[0]->playing);
  frame cockpit;
  // A camera with a parent frame counts as being on board. The parent is cleared right after the
  // update because cockpit is a local, and the global scene must not keep a pointer to it.
  g_scene.parent = &cockpit;
  g_scene.update_ambient_sounds();
  g_scene.parent = nullptr;
  EXPECT_FALSE(g_scene.sounds[0]->playing);
  EXPECT_FALSE(g_scene.sounds[3]->playing);
  EXPECT_EQ(audio_sources_in_use(), 0);

  // With sound off, the update is tried above and below the water, so neither the wind nor the
  // wave branch may take an audio source.
  g_sound.sound_on = 0;
  g_scene.update_ambient_sounds();
  g_world.camera_above_water = 0;
  g_scene.update_ambient_sounds();
  EXPECT_FALSE(g_scene.sounds[0]->playing);
  EXPECT_FALSE(g_scene.sounds[3]->playing);
  EXPECT_EQ(audio_sources_in_use(), 0);
}

TEST_F(scene_sounds_test, volumes_reach_the_slots_and_the_music) {
  load_ambient();
  // Volumes are hundredths of a decibel, so gain is 10^(volume / 2000): -2000 gives 0.1 and -1000
  // gives 0.316228. The music volume has a ceiling, and 1500 comes back as 1000.
  g_sound.volume_wind = -2000;
  g_sound.volume_wave = 0;
  g_sound.volume_music = 1500;
  g_scene.apply_sound_volumes();
  g_world.play_sound(0, 2);
  audio_sound_report r;
  audio_sound_read_back(g_scene.sounds[0]->sound, &r);
  EXPECT_NEAR(r.gain, 0.1f, 1e-5);
  EXPECT_EQ(music_volume(), 1000);
  g_world.set_sound_volume(0, -1000);
  audio_sound_read_back(g_scene.sounds[0]->sound, &r);
  EXPECT_NEAR(r.gain, 0.316228f, 1e-5);
  g_world.stop_sound(0);
  EXPECT_FALSE(g_scene.sounds[0]->playing);
  g_world.play_sound(0, 7);
  EXPECT_FALSE(g_scene.sounds[0]->playing) << "unknown modes do nothing";
}

TEST_F(scene_sounds_test, the_next_track_is_never_the_intro) {
  // The 2205 frames last a tenth of a second, so the track ends quickly when it is played further
  // down. The content is WAV data in spite of the extension.
  folder.write("music/intro.mp3", tone(2205));
  g_world.play_next_music();
  EXPECT_FALSE(music_is_open()) << "only the intro: nothing plays";

  folder.write("music/harbour.wav", tone(2205));
  g_world.play_music_file("music\\intro.mp3", false);
  EXPECT_STREQ(music_track_path(), "music\\intro.mp3");
  // The track ends by itself; the main window answers the notice with the
  // next track.
  wparam code = 0;
  // Pumps the queue until an end notice arrives, keeping its wparam. Zero means none has come yet,
  // so a wait that times out fails the assertion below instead of passing unnoticed.
  wait_for([&code] {
    win_msg m;
    while (peek_message(&m, nullptr, 0, 0, true))
      if (m.message == MM_MCINOTIFY) code = m.wp;
    return code != 0;
  }, nullptr, wait_for_seconds, 10);
  ASSERT_EQ(code, MCI_NOTIFY_SUCCESSFUL);
  // Repeated because a single call could land on the right file by chance. With two files in the
  // folder, five rounds make a stray intro much likelier to show.
  for (int i = 0; i < 5; ++i) {
    g_world.play_next_music();
    EXPECT_STREQ(music_track_path(), "music\\harbour.wav");
    EXPECT_TRUE(music_is_playing());
  }
}

TEST_F(scene_sounds_test, music_off_starts_nothing_but_stopping_still_acts) {
  folder.write("music/harbour.wav", tone(22050));
  g_world.play_music_file("music\\harbour.wav", true);
  EXPECT_TRUE(music_is_playing());
  // Switched off while the track is still open, so stop_music has something to close. The two play
  // calls afterwards must then leave the music closed.
  g_sound.music_on = 0;
  g_world.stop_music();
  EXPECT_FALSE(music_is_open());
  g_world.play_music_file("music\\harbour.wav", true);
  g_world.play_next_music();
  EXPECT_FALSE(music_is_open());
}

TEST_F(scene_sounds_test, custom_sounds_come_from_inside_the_data_tree) {
  folder.write("sounds/custom.wav", tone(22050));
  g_sound.volume_sounds = -2000;
  g_world.load_custom_sound("sounds\\custom.wav");
  sound_buffer* custom = g_scene.sounds[11];
  ASSERT_NE(custom, nullptr);
  EXPECT_TRUE(custom->playing);
  audio_sound_report r;
  audio_sound_read_back(custom->sound, &r);
  EXPECT_NEAR(r.gain, 0.1f, 1e-5);
  // The paths climb out directly, climb out from inside a folder, start at the root, or name a
  // drive. The first refusal also shows that the custom sound already playing in slot 11 is
  // dropped, not kept.
  for (const char* path : {"..\\custom.wav", "sounds\\..\\..\\custom.wav", "/etc/passwd", "C:\\x.wav"}) {
    g_world.load_custom_sound(path);
    EXPECT_EQ(g_scene.sounds[11], nullptr) << path;
    EXPECT_EQ(log_count((std::string("Failed to load ") + path).c_str()), 1) << path;
  }
}

TEST_F(scene_sounds_test, read_url_makes_one_read_into_the_cleared_buffer) {
  const std::string big(10240, 'w');
  loopback_http_server web({{"/big", loopback_http_server::reply(200, big)},
                            {"/small", loopback_http_server::reply(200, "calm")}});
  ASSERT_NE(web.port(), 0);
  std::vector<char> buffer(4096, 'x');
  // The size goes in as the buffer's capacity and comes back as the bytes read, so it has to be
  // set again before each call. One read may return less than 4096 of the 10240 bytes, hence a
  // range below and not an exact count.
  int32_t size = 4096;
  EXPECT_TRUE(g_world.read_url(web.url("/big").c_str(), buffer.data(), &size));
  EXPECT_GT(size, 0);
  EXPECT_LE(size, 4096);
  EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(size)), std::string(static_cast<size_t>(size), 'w'));
  EXPECT_NE(web.last_request().find("User-Agent: InetURL/1.0\r\n"), std::string::npos);

  size = 4096;
  EXPECT_TRUE(g_world.read_url(web.url("/small").c_str(), buffer.data(), &size));
  EXPECT_EQ(size, 4);
  EXPECT_STREQ(buffer.data(), "calm") << "the rest of the buffer was cleared";

  size = 4096;
  // An error status still returns true, with size 0 and a cleared buffer. False is kept for an
  // address that could not be opened, and then the buffer is left alone.
  EXPECT_TRUE(g_world.read_url(web.url("/missing").c_str(), buffer.data(), &size));
  EXPECT_EQ(size, 0) << "an error page is a failed read";
  EXPECT_EQ(buffer[0], 0);

  // A port nobody listens on: not opened, the buffer untouched.
  buffer.assign(4096, 'x');
  size = 4096;
  const std::string refused = "http://127.0.0.1:1/";
  EXPECT_FALSE(g_world.read_url(refused.c_str(), buffer.data(), &size));
  EXPECT_EQ(size, 4096);
  EXPECT_EQ(buffer[0], 'x');
  EXPECT_FALSE(g_world.read_url("file:///etc/passwd", buffer.data(), &size));
  EXPECT_EQ(buffer[0], 'x');
}

TEST_F(scene_sounds_test, status_messages_are_spoken_as_plain_text_after_a_purge) {
  speech_recording& spoken = scene_test_speech();
  g_speech = speech{};
  ASSERT_TRUE(g_speech.init());
  spoken.calls.clear();
  // Command 87 toggles the sound, so two calls switch it off and on again, each with its own purge
  // before the text.
  execute_command(87);
  EXPECT_STREQ(g_world.status_text, "Sound Disabled");
  execute_command(87);
  const std::vector<std::string> expected = {"purge", "say English: Sound Disabled", "purge",
                                             "say English: Sound Enabled"};
  EXPECT_EQ(spoken.calls, expected);
  // A status line naming things with underscores and numbers.
  spoken.calls.clear();
  g_speech.speak("Selected - Tug_Boat #2");
  // The underscore and the hash sign each turn into one space. The hash already had a space before
  // it, which is why two stand before the 2.
  EXPECT_EQ(spoken.calls, (std::vector<std::string>{"purge", "say English: Selected - Tug Boat  2"}));
  spoken.calls.clear();
  g_speech.speech_on = 0;
  execute_command(87);
  EXPECT_TRUE(spoken.calls.empty());
  // Released and replaced by a fresh object so that the speech switched off here does not carry
  // over in the global.
  g_speech.release();
  g_speech = speech{};
  spoken.calls.clear();
}

}  // namespace

TEST_F(scene_sounds_test, thunder_and_the_rain_stop_reach_the_scene_slots) {
  constexpr int32_t thunder = 1, rain = 2;
  ASSERT_TRUE(g_sound.load_wave("sounds\\wind.wav", &g_scene.sounds[thunder]));
  ASSERT_TRUE(g_sound.load_wave("sounds\\wave.wav", &g_scene.sounds[rain]));
  // Every strike lands 3 to 7 km ahead of the camera.
  mat4 world = mat4_identity(), view = mat4_identity();
  view.m[3][2] = 3000;
  g_world.view_globals.world = &world;
  g_world.view_globals.view = &view;
  g_world.camera_altitude = 10;
  g_world.cloud_base = 1000;
  g_world.frame_time = 0;
  sky& s = g_scene.sky;
  s.thunder = 1;
  // Just below zero, so the strike is due at once and the step does not have to count down first.
  s.strike_timer = -0.01f;
  s.step_lightning();
  ASSERT_TRUE(s.strike_active);
  // A volume of -300 is a gain of about 0.71, the loudest a strike at this distance may be.
  EXPECT_LE(s.thunder_volume, -300);
  audio_sound_report r;
  audio_sound_read_back(g_scene.sounds[thunder]->sound, &r);
  // Hundredths of a decibel: 2000 of them are a tenth of the amplitude.
  EXPECT_NEAR(r.gain, std::pow(10.0f, static_cast<float>(s.thunder_volume) / 2000.0f), 1e-5);
  EXPECT_TRUE(g_scene.sounds[thunder]->playing);

  g_world.play_sound(rain, 2);
  ASSERT_TRUE(g_scene.sounds[rain]->playing);
  g_app.use_forecast = 0;
  g_app.real_weather_on = 0;
  // Now above the cloud base of 1000, while the strike above was made from 10, below it.
  g_world.camera_altitude = 1500;
  s.update();
  EXPECT_FALSE(g_scene.sounds[rain]->playing) << "no rain above the clouds";

  // The sky belongs to the global scene, so the running strike is ended here and does not outlast
  // the test.
  s.thunder = 0;
  s.strike_active = false;
  s.strike_timer = 5.0f;
  s.light_scale = 1.0f;
}
