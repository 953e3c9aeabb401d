// The placed sound on OpenAL's silent output: what it plays, where, and what
// it frees.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/globals.h"
#include "effects/sound.h"
#include "platform/audio/audio.h"
#include "platform/fs/fs.h"
#include "scene/scene_proxie.h"

namespace {

// Set before the first device opens: no sound card is touched.
const bool silent_drivers = [] {
  ::setenv("ALSOFT_DRIVERS", "null", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The value carries nothing: the initialiser runs for its setenv calls, whose last argument of 1
  // replaces a driver already chosen in the environment.
  return true;
}();

// Appends the low `bytes` bytes of `v`, lowest first, as WAV files need on any host. For example
// 22050, which is 0x5622, written with 4 bytes gives 22 56 00 00.
void put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Copies exactly four characters without the terminator, so `id` must have at least four; "fmt "
// needs its trailing space.
void put_id(std::vector<uint8_t>& out, const char* id) { out.insert(out.end(), id, id + 4); }

// A mono 16-bit 22050 Hz tone of `seconds`.
std::vector<uint8_t> tone(float seconds) {
  // The tests ask for 2 seconds, which gives 44100 frames and 88200 bytes of samples.
  const uint32_t frames = static_cast<uint32_t>(22050 * seconds);
  std::vector<uint8_t> out;
  put_id(out, "RIFF");
  // The RIFF size leaves out its own 8-byte header: 4 bytes of "WAVE", 24 of the format chunk and
  // 8 of the data header make 36, plus the samples. Two seconds give 88236.
  put(out, 36 + frames * 2, 4);
  put_id(out, "WAVE");
  put_id(out, "fmt ");
  put(out, 16, 4);
  put(out, 1, 2);  // PCM
  put(out, 1, 2);  // mono
  put(out, 22050, 4);
  // Bytes per second, 22050 frames of 2 bytes; the next field is the size of one frame. Both have
  // to change if the channels or sample width do.
  put(out, 44100, 4);
  put(out, 2, 2);
  put(out, 16, 2);
  put_id(out, "data");
  put(out, frames * 2, 4);
  // A step of 0.1254 radians at 22050 Hz is a tone of about 440 Hz. Going through int16_t before
  // uint16_t keeps the negative half of the wave in two's complement.
  for (uint32_t i = 0; i < frames; ++i)
    put(out, static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(0.1254 * i))), 2);
  return out;
}

// Reads back what the audio layer holds for the sound, after committing the listener. Without a
// buffer nothing is read and the report stays as constructed, so tests about playback assert first
// that the load succeeded.
audio_sound_report heard(const sound* s) {
  g_sound.commit_listener();
  audio_sound_report r;
  if (s->buffer) audio_sound_read_back(s->buffer->sound, &r);
  return r;
}

// Each test gets a temporary working folder holding common/bell.wav, a freshly opened audio
// device, and one sound as a child of `root`. The sound belongs to `root`, so releasing that frame
// also deletes the sound.
class sound_frame_test : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)silent_drivers;
    previous_folder = fs_working_folder();
    char pattern[] = "/tmp/korrin_sound_frame_XXXXXX";
    // mkdtemp fills in the X's in place, so the pattern must be a writable array. On failure
    // `folder` stays empty, and the check below stops the test before "/common" is taken as a path
    // at the file system's root.
    if (const char* made = ::mkdtemp(pattern)) folder = made;
    ASSERT_FALSE(folder.empty());
    fs_set_working_folder(folder);
    ASSERT_TRUE(fs_create_directories(folder + "/common"));
    const std::vector<uint8_t> bytes = tone(2.0f);
    ASSERT_TRUE(fs_write_file_atomic(folder + "/common/bell.wav", bytes.data(), bytes.size()));
    g_app.reset();
    g_sound = sound_manager{};
    ASSERT_TRUE(g_sound.init_device());
    g_world.pick_nearest = 0;
    g_world.nearest_distance = 1000000.0f;
    ASSERT_EQ(create_sound(&root, &placed), S_OK);
    ASSERT_TRUE(placed->owned);
  }
  // The frames go before the device, so the sound gives up its buffer while the device is still
  // open. The working folder is restored before the temporary one is deleted, and the error code
  // keeps a failed deletion from throwing.
  void TearDown() override {
    root.release();
    g_sound.release_device();
    g_sound = sound_manager{};
    g_world.pick_nearest = 0;
    fs_set_working_folder(previous_folder);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  // One update with the camera this far away (as the last culling found).
  void update_at(float distance) {
    // No culling pass runs in these tests, so the distance it would have measured is written by
    // hand.
    placed->camera_distance = distance;
    placed->update();
  }

  std::string previous_folder, folder;
  frame root;
  sound* placed = nullptr;
};

TEST_F(sound_frame_test, a_new_sound_is_a_unit_ball_named_sound) {
  EXPECT_EQ(placed->type, frame_type_sound);
  EXPECT_STREQ(placed->name, "sound");
  EXPECT_TRUE(placed->looping);
  EXPECT_FLOAT_EQ(placed->radius, 1);
  EXPECT_FLOAT_EQ(placed->local_box_max.y, 1);
  EXPECT_FLOAT_EQ(placed->box_min.z, -1);
  EXPECT_EQ(placed->buffer, nullptr);

  // A sound made without a parent has no frame to delete it, so the test does that itself.
  sound* loose = nullptr;
  ASSERT_EQ(create_sound(nullptr, &loose), S_OK);
  EXPECT_EQ(loose->parent, nullptr);
  frame* f = loose;
  EXPECT_TRUE(delete_frame(f));
}

TEST_F(sound_frame_test, a_looping_sound_plays_only_strictly_inside_fifteen_radii) {
  ASSERT_TRUE(placed->load("common\\bell.wav"));
  EXPECT_STREQ(placed->name, "common\\bell.wav");
  EXPECT_FALSE(heard(placed).playing) << "a looping sound waits for the camera";
  placed->update();
  EXPECT_FALSE(heard(placed).playing) << "no distance measured yet: not in range";
  // Scaled like a scenery object: radius 2, heard within 30 m and at full
  // volume within 2 m.
  placed->set_position(3, 0, 4);
  placed->set_scale(2, 2, 2);
  // The radius is recomputed from the scale only on this call: local radius 1 times scale 2 gives
  // 2, and so a range of 15 x 2 = 30 m.
  placed->compute_radius();
  ASSERT_FLOAT_EQ(placed->radius, 2);

  struct step {
    float distance;
    bool playing;
  };
  // The steps cross the limit in both directions, because a looping sound must start again each
  // time the camera returns. Exactly 30 m already counts as outside.
  const step steps[] = {{29.9f, true}, {30.0f, false}, {5.0f, true}, {45.0f, false}, {29.0f, true}};
  for (const step& s : steps) {
    update_at(s.distance);
    const audio_sound_report r = heard(placed);
    EXPECT_EQ(r.playing, s.playing) << "camera at " << s.distance << " m";
    if (!s.playing) continue;
    EXPECT_TRUE(r.looping);
    EXPECT_FLOAT_EQ(r.reference_distance, 2);
    vec3 position, velocity;
    // The audio layer is given positions relative to the camera, so the report is compared with
    // that and not with the world position (3, 0, 4).
    g_world.relative_to_camera(placed, &position, &velocity);
    EXPECT_FLOAT_EQ(r.position[0], position.x);
    EXPECT_FLOAT_EQ(r.position[2], position.z);
  }
  placed->active = false;
  update_at(5);
  EXPECT_FALSE(heard(placed).playing) << "an inactive sound is silent in range";
}

TEST_F(sound_frame_test, a_one_shot_plays_as_it_loads_and_once_stopped_stays_silent) {
  placed->looping = false;
  // The radius is set before loading because a one-shot starts inside load, and its reference
  // distance is read back straight after.
  placed->local_radius = 5;
  placed->compute_radius();
  ASSERT_TRUE(placed->load("common\\bell.wav"));
  audio_sound_report r = heard(placed);
  EXPECT_TRUE(r.playing) << "playing before any update";
  EXPECT_FALSE(r.looping);
  EXPECT_FLOAT_EQ(r.reference_distance, 5);

  update_at(10);
  EXPECT_TRUE(heard(placed).playing) << "in range it plays on";
  // 15 x 5 = 75 m, exactly the limit, which is already out of range. Unlike a looping sound, a
  // one-shot stopped there must not start again when the camera comes back.
  update_at(75);
  EXPECT_FALSE(heard(placed).playing);
  for (float back : {10.0f, 1.0f}) {
    update_at(back);
    EXPECT_FALSE(heard(placed).playing) << "camera back at " << back << " m";
  }
}

// An explosion's sound is made, loaded and updated within one step, before
// any culling pass has measured how far it is: it plays on until a measured
// distance puts it out of range.
TEST_F(sound_frame_test, a_one_shot_updated_before_its_first_culling_plays_on) {
  placed->looping = false;
  placed->local_radius = 5;
  placed->compute_radius();
  ASSERT_TRUE(placed->load("common\\bell.wav"));
  // An unmeasured distance keeps a looping sound from starting, but it must not stop a one-shot
  // that is already playing.
  placed->update();
  EXPECT_TRUE(heard(placed).playing) << "no distance measured yet";
  placed->update();
  EXPECT_TRUE(heard(placed).playing);
  update_at(80);
  EXPECT_FALSE(heard(placed).playing) << "measured out of range: stopped";
  placed->update();
  EXPECT_FALSE(heard(placed).playing) << "and never started again";
}

TEST_F(sound_frame_test, nothing_loads_while_sound_is_off) {
  for (bool looping : {true, false}) {
    SCOPED_TRACE(looping ? "looping" : "one-shot");
    g_sound.sound_on = 0;
    placed->looping = looping;
    EXPECT_FALSE(placed->load("common\\bell.wav"));
    // A successful load renames the frame to the path, so the old name shows that the refused load
    // left it untouched.
    EXPECT_STREQ(placed->name, "sound");
    EXPECT_EQ(placed->buffer, nullptr);
    EXPECT_EQ(placed->buffer_3d, nullptr);
    // Switched on later, the sound stays silent: it never loaded.
    g_sound.sound_on = 1;
    update_at(1);
    EXPECT_EQ(placed->buffer, nullptr);
    EXPECT_EQ(audio_sources_in_use(), 0);
  }
}

TEST_F(sound_frame_test, a_missing_file_leaves_a_silent_frame) {
  EXPECT_FALSE(placed->load("common\\gone.wav"));
  EXPECT_EQ(placed->buffer, nullptr);
  EXPECT_NE(std::strstr(g_app.log_text, "Failed to load common\\gone.wav"), nullptr);
  // With no buffer, update, apply_volume and stop_sounds must all get through without taking a
  // source.
  update_at(1);
  placed->apply_volume();
  placed->stop_sounds();
  EXPECT_EQ(audio_sources_in_use(), 0);
}

TEST_F(sound_frame_test, the_buffer_is_freed_even_after_sound_was_switched_off) {
  // Taken as a baseline, because the later checks compare the number of buffers before loading,
  // while loaded and after release.
  const int before = audio_buffers_made();
  ASSERT_TRUE(placed->load("common\\bell.wav"));
  update_at(1);
  ASSERT_TRUE(heard(placed).playing);
  EXPECT_EQ(audio_buffers_made(), before + 1);
  g_sound.sound_on = 0;
  root.release();
  EXPECT_EQ(root.child_count, 0);
  EXPECT_EQ(audio_buffers_made(), before);
  EXPECT_EQ(audio_sources_in_use(), 0);
}

TEST_F(sound_frame_test, picking_finds_a_ball_of_the_radius_around_the_origin) {
  placed->set_position(10, 0, 0);
  placed->set_scale(3, 3, 3);
  placed->compute_radius();
  ASSERT_FLOAT_EQ(placed->radius, 3);
  // Rays along +z from z = -20, passing the sound's origin at x = 10 by
  // this much sideways and vertically.
  struct ray_case {
    float dx, dy;
    bool hit;
  };
  // The ball's radius is 3, so a ray hits when dx² + dy² is below 9: 2.1 both ways gives 8.82 and
  // hits, 2.2 both ways gives 9.68 and misses.
  const ray_case cases[] = {{0, 0, true}, {2.9f, 0, true}, {0, -2.9f, true}, {2.1f, 2.1f, true},
                            {3.1f, 0, false}, {2.2f, 2.2f, false}, {0, 3.5f, false}};
  for (bool nearest : {false, true}) {
    for (const ray_case& c : cases) {
      SCOPED_TRACE(testing::Message() << (nearest ? "pick mode " : "first hit ") << c.dx << ", " << c.dy);
      g_world.pick_nearest = nearest ? 1 : 0;
      // A hit in pick mode lowers this shared distance, so it is reset for each ray; otherwise an
      // earlier hit could hide a later one.
      g_world.nearest_distance = 1000000.0f;
      frame* found = nullptr;
      float distance = 0;
      const vec3 origin{10 + c.dx, c.dy, -20};
      const bool result = placed->intersect_ray({0, 0, 1}, origin, &found, &distance);
      EXPECT_EQ(found == placed, c.hit);
      // In pick mode the return value is left unchecked; there the hit is told by `found` and by
      // the shared nearest distance.
      if (!nearest) {
        EXPECT_EQ(result, c.hit);
      }
      if (c.hit) {
        // The distance runs to the ball's centre, not its surface: 2.9 m sideways gives the root
        // of 408.41, about 20.21, where the surface would be at about 19.23.
        EXPECT_NEAR(distance, std::sqrt(400 + c.dx * c.dx + c.dy * c.dy), 1e-3);
        if (nearest) {
          EXPECT_NEAR(g_world.nearest_distance, distance, 1e-3);
        }
      }
    }
  }
  // Switched off from picking it is a plain frame: no ball.
  placed->pickable = false;
  // Back to first-hit mode, with a ray straight through the centre, which hit while the sound was
  // pickable.
  g_world.pick_nearest = 0;
  frame* found = nullptr;
  float distance = 0;
  placed->intersect_ray({0, 0, 1}, {10, 0, -20}, &found, &distance);
  EXPECT_EQ(found, nullptr);
}

}  // namespace
