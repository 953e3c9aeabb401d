/*
 * These tests play small WAV files through g_sound on a silent output and read back what the audio
 * layer actually holds. A sound_buffer keeps its own settings and play position, borrows one of a
 * limited number of sources while it plays, and shares its samples with other sounds of the same
 * data. Pitch and volume act at once, whereas 3D settings wait for commit_listener. The fixture
 * opens the device before any load, and releases the loaded sounds before closing it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/globals.h"
#include "platform/audio/audio.h"
#include "support_sound.h"
#include "wait_for.h"

namespace {

// Uses EXPECT because ASSERT can only be used in functions that return void; on failure the
// default report is returned.
audio_sound_report read_back(const sound_buffer* b) {
  audio_sound_report r;
  EXPECT_TRUE(audio_sound_read_back(b->sound, &r));
  return r;
}

class sound_buffer_test : public ::testing::Test {
 protected:
  void SetUp() override {
    g_app.reset();
    // A new manager for each test also undoes switches such as sound_on that an earlier test
    // changed.
    g_sound = sound_manager{};
    ASSERT_TRUE(g_sound.init_device());
    ASSERT_EQ(g_sound.device_ready, 1);
    // One second of tone, and a tenth of a second.
    folder.write("sounds/long.wav", tone_wav(22050));
    folder.write("sounds/blip.wav", tone_wav(2205));
    folder.write("sounds/stereo.wav", tone_wav(22050, 44100, 2));
  }
  void TearDown() override {
    // Taken by reference, since release_buffer needs the address of the stored pointer. The sounds
    // go before the device they were made on.
    for (sound_buffer*& b : loaded) g_sound.release_buffer(&b);
    g_sound.release_device();
  }
  sound_buffer* load(const char* path) {
    sound_buffer* b = nullptr;
    EXPECT_TRUE(g_sound.load_wave(path, &b)) << path;
    // Remembered even when the load failed; TearDown releases what is in this list, so tests need
    // not do it themselves.
    loaded.push_back(b);
    return b;
  }
  // Commits until the sound gave its source back (a one-shot that ended).
  static bool wait_for_end(const sound_buffer* b) {
    // The second function runs between checks: the commit is what lets the manager notice that a
    // sound has ended. The wait is bounded, so a sound that never ends fails the test instead of
    // hanging it.
    return wait_for(
        [b] {
          audio_sound_report r;
          audio_sound_read_back(b->sound, &r);
          return !r.has_source;
        },
        [] { g_sound.commit_listener(); }, wait_for_seconds, 10);
  }
  sound_folder folder;
  std::vector<sound_buffer*> loaded;
};

TEST_F(sound_buffer_test, settings_reach_the_source_and_survive_without_one) {
  sound_buffer* b = load("sounds\\long.wav");
  // Set while the sound holds no source: kept for when it starts.
  g_sound.set_frequency(b, 44100);
  // Volume is in hundredths of a decibel: -2000 is -20 dB, a gain of 10^(-20/20) = 0.1.
  g_sound.set_volume(b, -2000);
  b->set_3d_position(3, 4, 5);
  b->set_3d_velocity(1, 0, -2);
  b->set_min_distance(8);
  EXPECT_FALSE(read_back(b).has_source);
  g_sound.play_looping(b);
  g_sound.commit_listener();
  audio_sound_report r = read_back(b);
  ASSERT_TRUE(r.has_source);
  EXPECT_TRUE(r.playing);
  EXPECT_TRUE(r.looping);
  // Pitch is the set frequency over the file's own rate, 44100 / 22050 = 2; the 11025 set later
  // gives 0.5 in the same way.
  EXPECT_FLOAT_EQ(r.pitch, 2.0f);
  EXPECT_NEAR(r.gain, 0.1f, 1e-5);
  EXPECT_FLOAT_EQ(r.position[0], 3);
  EXPECT_FLOAT_EQ(r.position[2], 5) << "world axes come back as they were given";
  EXPECT_FLOAT_EQ(r.velocity[2], -2);
  EXPECT_FLOAT_EQ(r.reference_distance, 8);
  EXPECT_EQ(r.buffer_channels, 1);
  EXPECT_EQ(r.buffer_bits, 16);

  // 3D settings wait for the commit; pitch and volume act at once.
  b->set_3d_position(-1, 0, 0);
  g_sound.set_frequency(b, 11025);
  g_sound.set_volume(b, 0);
  // Read before the commit on purpose: the position must still be the old 3 while pitch and gain
  // have already changed.
  r = read_back(b);
  EXPECT_FLOAT_EQ(r.position[0], 3);
  EXPECT_FLOAT_EQ(r.pitch, 0.5f);
  EXPECT_FLOAT_EQ(r.gain, 1.0f);
  g_sound.commit_listener();
  EXPECT_FLOAT_EQ(read_back(b).position[0], -1);

  // Out of the sound buffers' range: refused, the old value stays.
  EXPECT_NE(b->set_frequency(50), S_OK);
  // Volumes only lower the sound, with 0 as the loudest, so a positive value is refused.
  EXPECT_NE(b->set_volume(100), S_OK);
  EXPECT_FLOAT_EQ(read_back(b).pitch, 0.5f);
  EXPECT_EQ(b->set_frequency(0), S_OK);
  EXPECT_FLOAT_EQ(read_back(b).pitch, 1.0f) << "0 Hz is the file's own rate";

  g_sound.stop(b);
  EXPECT_FALSE(b->playing);
  EXPECT_FALSE(read_back(b).has_source) << "a stopped sound gives its source back";
  EXPECT_EQ(audio_sources_in_use(), 0);
  EXPECT_FLOAT_EQ(audio_doppler_factor(), 1.0f);
}

TEST_F(sound_buffer_test, a_one_shot_that_ended_stays_playing_until_restarted) {
  sound_buffer* b = load("sounds\\blip.wav");
  // The file lasts a tenth of a second, which keeps the wait for its end short.
  g_sound.play_once(b);
  EXPECT_TRUE(b->playing);
  EXPECT_FALSE(read_back(b).looping);
  ASSERT_TRUE(wait_for_end(b));
  // The flag therefore means "was started and not stopped". Whether a sound can still be heard has
  // to be asked of the audio layer.
  EXPECT_TRUE(b->playing) << "the flag is not cleared by the sound's own end";
  EXPECT_EQ(audio_sources_in_use(), 0);
  g_sound.restart(b);
  audio_sound_report r = read_back(b);
  EXPECT_TRUE(r.has_source);
  EXPECT_TRUE(r.playing);
  // The file holds 2205 frames of 2 bytes, 4410 in all, so this allows half of it to have played
  // since the restart.
  EXPECT_LT(r.offset_bytes, 2205 * 2 / 2) << "restarted from the beginning";
}

TEST_F(sound_buffer_test, stopping_keeps_the_place_and_rewinding_goes_back) {
  sound_buffer* b = load("sounds\\long.wav");
  // Positions are in bytes: 20000 of 44100, nearly half a second in. The checks use "at least"
  // because playback moves on, and they have about 0.55 s before the loop wraps to 0.
  ASSERT_EQ(b->set_position(20000), S_OK);
  g_sound.play_looping(b);
  EXPECT_GE(read_back(b).offset_bytes, 20000);
  g_sound.stop(b);
  g_sound.play_looping(b);
  EXPECT_GE(read_back(b).offset_bytes, 20000) << "a start after a stop continues";
  g_sound.restart(b);
  EXPECT_LT(read_back(b).offset_bytes, 20000);
  EXPECT_FALSE(read_back(b).looping) << "restart plays once";
  // Valid offsets run from 0 to 44099, so the size itself is the first one refused.
  EXPECT_NE(b->set_position(44100), S_OK) << "past the end";
}

TEST_F(sound_buffer_test, sound_off_gates_starting_only) {
  sound_buffer* b = load("sounds\\long.wav");
  g_sound.play_looping(b);
  // Switched off while the sound plays: changes and stops must still work, or a running sound
  // could not be silenced.
  g_sound.sound_on = 0;
  g_sound.set_frequency(b, 44100);
  g_sound.set_volume(b, -1000);
  audio_sound_report r = read_back(b);
  EXPECT_FLOAT_EQ(r.pitch, 2.0f);
  // -1000 is -10 dB, and 10^(-10/20) = 0.316228.
  EXPECT_NEAR(r.gain, 0.316228f, 1e-5);
  g_sound.stop(b);
  EXPECT_FALSE(read_back(b).has_source);
  g_sound.play_looping(b);
  g_sound.play_once(b);
  g_sound.restart(b);
  // None of the three starts may set the flag, otherwise a later stop would take the sound for a
  // running one.
  EXPECT_FALSE(b->playing);
  EXPECT_FALSE(read_back(b).has_source);
  // And a null buffer is taken by every operation.
  for (auto op : {&sound_manager::play_once, &sound_manager::play_looping, &sound_manager::restart,
                  &sound_manager::stop})
    (g_sound.*op)(nullptr);
  g_sound.set_frequency(nullptr, 1000);
  g_sound.set_volume(nullptr, 0);
}

TEST_F(sound_buffer_test, stopping_a_sound_never_played_makes_no_call) {
  sound_buffer* b = load("sounds\\long.wav");
  // Counts calls into the audio layer, so a skipped call can be told from one that merely had no
  // effect.
  const int before = audio_sound_call_count();
  g_sound.stop(b);
  g_sound.stop(b);
  EXPECT_EQ(audio_sound_call_count(), before);
  g_sound.play_once(b);
  g_sound.stop(b);
  // One call for the start and one for the stop; the second stop finds the flag cleared and adds
  // none.
  EXPECT_EQ(audio_sound_call_count(), before + 2);
  g_sound.stop(b);
  EXPECT_EQ(audio_sound_call_count(), before + 2);
}

TEST_F(sound_buffer_test, stereo_files_load_as_stereo) {
  sound_buffer* b = load("sounds\\stereo.wav");
  g_sound.play_looping(b);
  audio_sound_report r = read_back(b);
  EXPECT_EQ(r.buffer_channels, 2);
  EXPECT_EQ(r.buffer_frequency, 44100);
  EXPECT_TRUE(r.playing);
}

TEST_F(sound_buffer_test, release_then_init_sets_the_device_up_again) {
  sound_buffer* kept = load("sounds\\long.wav");
  g_sound.play_looping(kept);
  // Released while the sound still plays, so the sound has to cope with its device disappearing
  // underneath it.
  g_sound.release_device();
  EXPECT_EQ(g_sound.device_ready, 0);
  EXPECT_EQ(audio_output_kind(), audio_output::none);
  // A sound that outlived its device is silent and harmless.
  g_sound.play_looping(kept);
  g_sound.set_volume(kept, -100);
  g_sound.stop(kept);
  ASSERT_TRUE(g_sound.init_device());
  EXPECT_EQ(g_sound.device_ready, 1);
  // Loaded anew, since the earlier sound was made on the device that was closed.
  sound_buffer* b = load("sounds\\long.wav");
  g_sound.play_looping(b);
  g_sound.commit_listener();
  EXPECT_TRUE(read_back(b).playing);
  EXPECT_FLOAT_EQ(audio_doppler_factor(), 1.0f);
}

// Every vehicle of a folder loads the same files into its 33 slots: the
// samples are held once, each sound still plays, stops and goes on its own.
TEST_F(sound_buffer_test, sounds_of_the_same_data_share_one_buffer_and_play_on_their_own) {
  sound_buffer* first = load("sounds\\long.wav");
  sound_buffer* second = load("sounds\\long.wav");
  sound_buffer* other = load("sounds\\blip.wav");
  // Three sounds but two buffers. This count proves the sharing; equal sizes below would also hold
  // for two separate copies.
  EXPECT_EQ(audio_buffers_made(), 2);
  EXPECT_EQ(read_back(first).buffer_bytes, read_back(second).buffer_bytes);
  EXPECT_NE(read_back(first).buffer_bytes, read_back(other).buffer_bytes);
  g_sound.play_looping(first);
  g_sound.play_looping(second);
  // Frequency is set on one sound and volume on the other, to show that shared samples do not mean
  // shared settings.
  first->set_frequency(11025);
  second->set_volume(-600);
  g_sound.commit_listener();
  EXPECT_TRUE(read_back(first).playing);
  EXPECT_TRUE(read_back(second).playing);
  EXPECT_FLOAT_EQ(read_back(first).pitch, 0.5f);
  EXPECT_FLOAT_EQ(read_back(second).pitch, 1.0f);
  g_sound.stop(first);
  EXPECT_FALSE(read_back(first).playing);
  EXPECT_TRUE(read_back(second).playing);
  // The first let go, the second plays on from the same samples.
  g_sound.release_buffer(&loaded[0]);
  // Still two: the second sound holds the long samples, which go only with their last user. The
  // counts then fall to 1 and 0.
  EXPECT_EQ(audio_buffers_made(), 2);
  g_sound.commit_listener();
  EXPECT_TRUE(read_back(second).playing);
  EXPECT_GT(read_back(second).buffer_bytes, 0);
  g_sound.release_buffer(&loaded[1]);
  EXPECT_EQ(audio_buffers_made(), 1);
  g_sound.release_buffer(&loaded[2]);
  EXPECT_EQ(audio_buffers_made(), 0);
}

TEST_F(sound_buffer_test, more_playing_sounds_than_sources_fail_nothing) {
  // The device of the fixture is closed and reopened with only four sources, so that seven sounds
  // are enough to run out.
  g_sound.release_device();
  audio_options few;
  few.max_sources = 4;
  ASSERT_TRUE(audio_open(few));
  // Set by hand because audio_open was called directly, past init_device, which otherwise sets it.
  g_sound.device_ready = 1;
  std::vector<sound_buffer*> all;
  for (int i = 0; i < 7; ++i) all.push_back(load("sounds\\long.wav"));
  for (sound_buffer* b : all) g_sound.play_looping(b);
  g_sound.commit_listener();
  EXPECT_EQ(audio_sources_made(), 4);
  EXPECT_EQ(audio_sources_in_use(), 4);
  int sounding = 0;
  // Counts sounds that really play. Three of the seven get no source, and that must stay silent
  // without an error.
  for (sound_buffer* b : all) sounding += read_back(b).playing ? 1 : 0;
  EXPECT_EQ(sounding, 4);
  // A stopped one frees its source for the next.
  g_sound.stop(all[0]);
  g_sound.play_looping(all[6]);
  // Sound 6 was started while no source was free; starting it again takes the one that sound 0
  // gave back, and no fifth source is made.
  EXPECT_TRUE(read_back(all[6]).playing);
  EXPECT_EQ(audio_sources_made(), 4);
}

}  // namespace
