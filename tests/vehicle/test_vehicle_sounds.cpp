// A vehicle's sound slots on OpenAL's silent output, read back from the
// sound layer: loading with fallbacks and distances, the per-step pitch and
// play rules, the Mach cone, the horn, volumes, the listener, and the
// replayed boat's splash.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/globals.h"
#include "devices/sound_manager.h"
#include "dynamics/rigid_body.h"
#include "effects/sprinkle.h"
#include "platform/audio/audio.h"
#include "scene/scene.h"
#include "scene_graph/frame.h"
#include "scene_graph/hierarchy.h"
#include "support_vehicle.h"

namespace {

// The test program never opens a sound card.
const bool silent_output = [] {
  ::setenv("ALSOFT_DRIVERS", "null", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  // The variables are set while the program's statics are initialised, before SetUp opens the
  // device. The value returned only gives the constant something to hold, so that the lambda runs.
  return true;
}();

// Serves as the length of a one second tone and as the factor that turns a pitch ratio back into
// Hz.
constexpr int file_rate = 22050;

// A mono 16-bit tone of that many frames.
std::string tone(uint32_t frames) {
  // Writes a little-endian WAV header by hand, followed by the samples. The RIFF size counts 36
  // bytes of header after its own field plus 2 bytes a frame, so one second of 22050 frames gives
  // 44136 there and 44100 in the data chunk. The tests tell files apart by this data size.
  std::string out = "RIFF";
  const auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  const auto put16 = [&](uint32_t v) {
    for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put32(36 + frames * 2);
  out += "WAVEfmt ";
  put32(16);
  put16(1);
  put16(1);
  put32(file_rate);
  put32(file_rate * 2);
  put16(2);
  put16(16);
  out += "data";
  put32(frames * 2);
  // The sample is narrowed to a signed 16-bit value first and then made unsigned, which keeps the
  // two's complement bits of negative samples for put16 to split into bytes.
  for (uint32_t i = 0; i < frames; ++i) put16(static_cast<uint16_t>(static_cast<int16_t>(6000 * std::sin(0.06 * i))));
  return out;
}

// An empty slot gives a default report instead of a null dereference, so a test that needs the
// sound to exist must check the slot itself.
audio_sound_report report(const sound_buffer* b) {
  audio_sound_report r;
  if (b) audio_sound_read_back(b->sound, &r);
  return r;
}

// Gives each test a freshly opened silent device, a full set of sound files and a boat in v whose
// sounds are not loaded yet. Tests call load_sounds themselves, after adding files of their own or
// setting the motor, mass or size. They then set the vehicle's state, run an update and read the
// slots back.
struct sounds_test : vehicle_test {
  std::unique_ptr<vehicle> v;
  void SetUp() override {
    (void)silent_output;
    vehicle_test::SetUp();
    // A new manager drops the volumes an earlier test may have set.
    g_sound = sound_manager{};
    ASSERT_TRUE(g_sound.init_device());
    g_scene.own_vehicle = nullptr;
    // Sounds are placed relative to the scene's camera: at the origin here,
    // whatever earlier tests did with it.
    g_scene.local = mat4_identity();
    g_scene.update_world();
    // The tests move this clock forward by hand, so the horn and splash timing does not depend on
    // how fast they run.
    g_world.now_ms = 100000;
    g_world.camera_height_above_sea = 2;
    g_world.camera_altitude = 2;
    // Every common sound, a second long, and the engine fallbacks each of a
    // length of its own so that a test can tell which one was loaded.
    const char* names[] = {"wind",    "wave",   "walk",    "engine",  "stall",   "break",  "beep",   "chute",
                           "chuter",  "turf",   "explode", "skid",    "bounce",  "rotor",  "flow",   "splash",
                           "stress",  "bwave",  "buzzer",  "bang",    "horn",    "thrust", "thruster", "flutter",
                           "winch",   "start",  "stop",    "click",   "check",   "change", "inside", "outside",
                           "warning"};
    // The names stand in slot order, which is how the slot numbers in the tests are to be read:
    // engine is 3, flow 14, horn 20, inside 30 and outside 31.
    for (const char* n : names) write(std::string("sounds/") + n + ".wav", tone(file_rate));
    const char* kinds[] = {"prop_", "jet_", "rocket_", "car_"};
    // The lengths become 22150 frames for prop_, 22250 for jet_, 22350 for rocket_ and 22450 for
    // car_, against 22050 for the plain files.
    for (int k = 0; k < 4; ++k)
      for (const char* stem : {"engine", "start", "stop"})
        write(std::string("sounds/") + kinds[k] + stem + ".wav", tone(file_rate + 100 * (k + 1)));
    v = make_vehicle("Launch", vehicle_boat);
  }
  void TearDown() override {
    // The vehicle goes before the device, because its slots hold sounds made on that device.
    v.reset();
    g_scene.own_vehicle = nullptr;
    g_sound.release_device();
    vehicle_test::TearDown();
  }
  // Builds a vehicle with frames but no elements, 30 units ahead of the listener. The world matrix
  // is updated at once because the sounds are placed from it. The name is also the folder under
  // vehicles that is searched for its own sound files.
  static std::unique_ptr<vehicle> make_vehicle(const char* name, int32_t type) {
    auto b = make(name);
    give_frames(*b);
    b->type = type;
    b->model_size = 4;
    b->frame->set_position(0, 0, 30);
    b->frame->update_world();
    return b;
  }
  sound_buffer* slot(int32_t s) const { return v->sound_buffers[static_cast<size_t>(s)]; }
  bool playing(int32_t s) const {
    // The listener is committed before play state is read, so that what the update has just asked
    // for is in effect.
    g_sound.commit_listener();
    return report(slot(s)).playing;
  }
  float pitch_hz(int32_t s) const {
    g_sound.commit_listener();
    // The report gives a ratio to the file's own rate: 25000 Hz reads back as about 1.134.
    return report(slot(s)).pitch * file_rate;
  }
};

}  // namespace

// The vehicle's type is airplane throughout, so the choice of files rests on the motor alone, or
// on the rotor when there is no motor. A water jet has no files of its own kind and takes the
// plain ones, while a rotor without a motor takes the jet's.
TEST_F(sounds_test, engine_sounds_fall_back_by_engine_kind) {
  struct {
    const char* what;
    int motor_type;  // -1 no motor
    bool rotor;
    int extra_frames;  // of the file expected: 0 the plain "sounds\engine.wav"
  } cases[] = {{"jet", 2, false, 200},   {"afterburner", 3, false, 200}, {"propeller", 0, false, 100},
               {"rocket", 4, false, 300}, {"car", 5, false, 400},         {"water jet", 8, false, 0},
               {"rotor only", -1, true, 200}, {"nothing", -1, false, 0}};
  for (const auto& c : cases) {
    auto b = make_vehicle("Launch", vehicle_airplane);
    rigid_body motor, rotor;
    motor.motor_type = c.motor_type;
    if (c.motor_type >= 0) b->motors[0] = &motor;
    if (c.rotor) b->rotor_element = &rotor;
    b->load_sounds();
    // Engine, start and stop must all come from the same kind. For a jet each holds 2 * (22050 +
    // 200) = 44500 bytes.
    for (int32_t s : {3, 25, 26}) {
      ASSERT_NE(b->sound_buffers[static_cast<size_t>(s)], nullptr) << c.what;
      EXPECT_EQ(report(b->sound_buffers[static_cast<size_t>(s)]).buffer_bytes, 2 * (file_rate + c.extra_frames))
          << c.what << " slot " << s;
    }
    // The motor and rotor are locals that are destroyed before the vehicle, so it must let go of
    // them first.
    b->motors[0] = nullptr;
    b->rotor_element = nullptr;
  }
  // The vehicle's own file wins; a missing fallback leaves the slot empty.
  write("vehicles/Launch/engine.wav", tone(5000));
  std::remove((root + "/sounds/flow.wav").c_str());
  v->load_sounds();
  // 5000 frames of 2 bytes show that the vehicle's own file was taken, not a common one of 44100
  // bytes.
  EXPECT_EQ(report(slot(3)).buffer_bytes, 10000);
  EXPECT_EQ(slot(14), nullptr);
  // The log names the file with a backslash although it lies on disk under a forward slash.
  EXPECT_TRUE(log_has("Failed to load sounds\\flow.wav"));
  for (int32_t s = 0; s < vehicle_sound_slot_count; ++s) EXPECT_EQ(slot(s) != nullptr, s != 14) << s;
}

// A second vehicle of a folder plays the samples the first loaded: its 33
// slots are sounds of their own over the same buffers, which stay while
// either vehicle holds them.
TEST_F(sounds_test, a_second_vehicle_of_a_folder_holds_no_samples_of_its_own) {
  write("vehicles/Launch/engine.wav", tone(5000));
  v->load_sounds();
  const int buffers = audio_buffers_made();
  EXPECT_GE(buffers, 2);
  auto second = make_vehicle("Launch", vehicle_boat);
  second->load_sounds();
  EXPECT_EQ(audio_buffers_made(), buffers);
  for (int32_t s = 0; s < vehicle_sound_slot_count; ++s) {
    const sound_buffer* mine = second->sound_buffers[static_cast<size_t>(s)];
    ASSERT_NE(mine, nullptr) << s;
    // The sounds differ while the buffer count stands still, so each vehicle can play, stop and
    // tune its slots without touching the other's.
    EXPECT_NE(mine->sound, slot(s)->sound) << s;
    EXPECT_EQ(report(mine).buffer_bytes, report(slot(s)).buffer_bytes) << s;
  }
  // Dropping the vehicle that loaded the samples must not free them, since the second still plays
  // from them.
  v.reset();
  EXPECT_EQ(audio_buffers_made(), buffers);
  g_sound.play_looping(second->sound_buffers[3]);
  g_sound.commit_listener();
  EXPECT_TRUE(report(second->sound_buffers[3]).playing);
  EXPECT_EQ(report(second->sound_buffers[3]).buffer_bytes, 10000);
  second.reset();
  // The device is still open here, so the samples go with the last vehicle that holds them and not
  // with the device.
  EXPECT_EQ(audio_buffers_made(), 0);
}

TEST_F(sounds_test, minimum_distances_of_a_car_and_an_airplane) {
  struct {
    int32_t type;
    float size, mass, engine_distance;
  } cases[] = {{vehicle_car, 4, 1200, 8}, {vehicle_airplane, 4, 900, 60}};
  for (const auto& c : cases) {
    // Assigning destroys the previous vehicle and its sounds. Size and mass are set before
    // loading, because load_sounds works the distances out.
    v = make_vehicle("Launch", c.type);
    v->model_size = c.size;
    v->mass = c.mass;
    v->load_sounds();
    for (int32_t s : {3, 0, 5, 20}) g_sound.play_looping(slot(s));
    g_sound.commit_listener();
    EXPECT_FLOAT_EQ(report(slot(3)).reference_distance, c.engine_distance) << c.type;
    // The wind's distance equals the model size, while slots 5 and 20 have fixed distances of 50
    // and 100 for both types.
    EXPECT_FLOAT_EQ(report(slot(0)).reference_distance, c.size);
    EXPECT_FLOAT_EQ(report(slot(5)).reference_distance, 50);
    EXPECT_FLOAT_EQ(report(slot(20)).reference_distance, 100);
    for (int32_t s : {3, 0, 5, 20}) g_sound.stop(slot(s));
  }
}

TEST_F(sounds_test, without_a_device_nothing_loads_and_nothing_is_logged) {
  g_sound.release_device();
  // The log is emptied so that the line count below covers only what load_sounds writes.
  g_app.log_text[0] = 0;
  v->load_sounds();
  for (sound_buffer* b : v->sound_buffers) EXPECT_EQ(b, nullptr);
  EXPECT_EQ(log_lines(), 0);
  // An update over empty slots has to pass without a device.
  v->update_live_sounds();
  // The device is opened again so that TearDown finds it as SetUp left it.
  ASSERT_TRUE(g_sound.init_device());
}

TEST_F(sounds_test, engine_pitch_follows_the_rpm_and_is_silent_below_4_percent) {
  v->load_sounds();
  v->rpm_max = 6000;
  v->rpm = 6000;
  v->update_live_sounds();
  EXPECT_TRUE(playing(3));
  EXPECT_NEAR(pitch_hz(3), 25000, 1);
  // This is 234 rpm, just under the limit of 240 that 4 percent of 6000 makes.
  v->rpm = 0.039f * 6000;
  v->update_live_sounds();
  EXPECT_FALSE(playing(3));
}

TEST_F(sounds_test, rolling_on_the_ground_and_the_variometer) {
  v = make_vehicle("Launch", vehicle_car);
  v->load_sounds();
  v->on_ground = 1;
  v->forward_speed = 3;
  v->update_live_sounds();
  EXPECT_TRUE(playing(9));
  // The pitch is 5000 Hz for each unit of forward speed, so 3 gives 15000 and 0.1 gives the 500
  // that is too low to play.
  EXPECT_NEAR(pitch_hz(9), 15000, 1);
  v->forward_speed = 0.1f;
  v->update_live_sounds();
  EXPECT_FALSE(playing(9)) << "500 Hz is below the lowest loop";

  v->on_ground = 0;
  v->vario_climb = 0.5f;
  v->vario_sink = -1;
  // A vertical speed of 2 lies above the climb setting of 0.5 and sounds slot 6, while -7 lies
  // below the sink setting of -1 and sounds slot 18.
  v->vertical_speed = 2;
  v->update_live_sounds();
  EXPECT_TRUE(playing(6));
  EXPECT_NEAR(pitch_hz(6), 17000, 1);
  EXPECT_FALSE(playing(18));
  v->vertical_speed = -7;
  v->update_live_sounds();
  EXPECT_TRUE(playing(18));
  EXPECT_NEAR(pitch_hz(18), 20000, 1) << "limited";
}

TEST_F(sounds_test, contact_events_and_engine_start_play_their_slots_once) {
  v->load_sounds();
  rigid_body body;
  v->main_element = &body;
  // Each contact flag has a slot of its own: water entry plays 17 and a light bump 12, while 19
  // stays silent because neither flag asks for it.
  body.water_entry = true;
  body.light_bump = true;
  v->engine_on = 1;
  v->update_live_sounds();
  EXPECT_TRUE(playing(17));
  EXPECT_TRUE(playing(12));
  EXPECT_FALSE(playing(19));
  EXPECT_TRUE(playing(25));
  // The start sound is stopped by hand, so that if it plays after the next update it must have
  // been started again.
  g_sound.stop(slot(25));
  v->update_live_sounds();
  EXPECT_FALSE(playing(25)) << "only when the engine state changes";
  v->engine_on = 0;
  v->update_live_sounds();
  EXPECT_TRUE(playing(26));
  // The body is a local, but the vehicle lives on until TearDown and must not keep its address.
  v->main_element = nullptr;
}

TEST_F(sounds_test, the_mach_cone_silences_and_the_boom_plays_once) {
  v = make_vehicle("Jet", vehicle_airplane);
  v->load_sounds();
  // The half angle of the cone is the arcsine of 1 / mach, so Mach 2 gives 30 degrees.
  v->mach = 2;
  v->rpm_max = 100;
  v->rpm = 100;
  // Camera at the origin; the vehicle flies along +z 45 degrees off the
  // line to the listener, outside the 30 degree cone.
  v->frame->set_position(100, 0, 100);
  v->frame->update_world();
  v->update_live_sounds();
  EXPECT_EQ(v->audible, 0);
  EXPECT_FALSE(playing(3));
  EXPECT_FALSE(playing(10));
  // From here the listener is atan(20 / 100), about 11 degrees, off the line of flight and so
  // inside the cone. Passing from outside to inside sets off the boom.
  v->frame->set_position(20, 0, 100);
  v->frame->update_world();
  v->update_live_sounds();
  EXPECT_EQ(v->audible, 1);
  EXPECT_TRUE(playing(10)) << "the boom";
  EXPECT_TRUE(playing(3));
  // The vehicle stays inside the cone, so with the boom stopped by hand a second update must not
  // start it again.
  g_sound.stop(slot(10));
  v->update_live_sounds();
  EXPECT_FALSE(playing(10)) << "one boom only";
  g_scene.own_vehicle = v.get();
  // This is the first position again, 45 degrees off and silent for another vehicle.
  v->frame->set_position(100, 0, 100);
  v->frame->update_world();
  v->update_live_sounds();
  EXPECT_EQ(v->audible, 1) << "the own vehicle is always heard";
}

TEST_F(sounds_test, turning_the_horn_off_rewinds_it) {
  write("vehicles/Launch/horn.wav", tone(4 * file_rate));
  v->load_sounds();
  v->horn_until = g_world.now_ms + 1000;
  v->horn_on = 1;
  v->update_live_sounds();
  ASSERT_TRUE(playing(20));
  // The position is in bytes: 88200 of the file's 176400, which is two seconds into its four.
  slot(20)->set_position(4 * file_rate);
  // The clock is now one second past horn_until, so the update stops the horn and clears horn_on.
  g_world.now_ms += 2000;
  v->update_live_sounds();
  EXPECT_FALSE(playing(20));
  EXPECT_EQ(v->horn_on, 0);
  // Only the time is set here, not horn_on: an end time in the future is enough to sound the horn.
  v->horn_until = g_world.now_ms + 1000;
  v->update_live_sounds();
  ASSERT_TRUE(playing(20));
  // The check allows for the little that has played since the restart, but a horn resumed where it
  // stopped would be at 88200 or beyond.
  EXPECT_LT(report(slot(20)).offset_bytes, 4 * file_rate) << "from the beginning again";
}

TEST_F(sounds_test, volumes_after_a_change) {
  v->load_sounds();
  // Volumes are in hundredths of a decibel, so the gain is 10 to the power of volume / 2000: -2000
  // gives 0.1, -4000 gives 0.01 and 0 gives 1.
  g_sound.volume_wind = -2000;
  g_sound.volume_sounds = -4000;
  g_sound.volume_engine = 0;
  v->apply_sound_volumes();
  // Slot 0 follows the wind volume and slot 2 the general one, while 3 and 25 both follow the
  // engine volume.
  for (int32_t s : {0, 2, 3, 25}) g_sound.play_looping(slot(s));
  g_sound.commit_listener();
  EXPECT_NEAR(report(slot(0)).gain, 0.1f, 1e-5);
  EXPECT_NEAR(report(slot(2)).gain, 0.01f, 1e-5);
  EXPECT_NEAR(report(slot(3)).gain, 1.0f, 1e-5);
  EXPECT_NEAR(report(slot(25)).gain, 1.0f, 1e-5);
}

TEST_F(sounds_test, the_listener_inside_or_outside) {
  v->load_sounds();
  v->frame->set_position(3, 0, 4);
  v->frame->update_world();
  g_scene.own_vehicle = v.get();
  v->update_live_sounds();
  EXPECT_TRUE(playing(30));
  EXPECT_FALSE(playing(31));
  audio_sound_report r = report(slot(30));
  // The inside sound sits one unit ahead of the listener, wherever the vehicle is. The outside
  // sound further down is placed at the vehicle itself, at (3, 0, 4).
  EXPECT_FLOAT_EQ(r.position[2], 1);
  EXPECT_FLOAT_EQ(r.position[0], 0);
  g_scene.own_vehicle = nullptr;
  v->update_live_sounds();
  EXPECT_FALSE(playing(30));
  EXPECT_TRUE(playing(31));
  r = report(slot(31));
  EXPECT_FLOAT_EQ(r.position[0], 3);
  EXPECT_FLOAT_EQ(r.position[2], 4);
}

TEST_F(sounds_test, a_replayed_boat_splashes_at_most_every_3_seconds) {
  v->load_sounds();
  // The test makes both emitters itself, so that the burst can be read from their fields as well
  // as from slot 15.
  ASSERT_EQ(create_sprinkle(v->effects_frame, &v->splash), S_OK);
  ASSERT_EQ(create_sprinkle(v->effects_frame, &v->bow_spray), S_OK);
  v->frame->set_position(0, -3, 0);
  v->frame->update_world();
  v->boat_cgy = 0;
  v->hull_depth = 1;
  v->wetted = 1;
  v->speed = 6;
  v->rpm = 0;
  v->update_playback_sounds();
  EXPECT_TRUE(playing(15));
  // Each burst starts at full intensity.
  EXPECT_FLOAT_EQ(v->splash->intensity, sprinkle_full_intensity);
  EXPECT_FLOAT_EQ(v->bow_spray->fade_rate, 150);
  EXPECT_FLOAT_EQ(v->bow_spray->alpha_life, 2);
  const struct {
    int32_t later_ms;
    bool splashes;
  } steps[] = {{1000, false}, {1999, false}, {2, true}};
  for (const auto& step : steps) {
    // Clearing the intensity first means that a value above zero can only come from a new burst.
    v->splash->intensity = 0;
    g_world.now_ms += step.later_ms;
    v->update_playback_sounds();
    EXPECT_EQ(v->splash->intensity > 0, step.splashes) << step.later_ms;
  }
  v->splash->intensity = 0;
  v->wetted = 0;
  // Ten seconds are well past the interval, so the dry hull alone holds the splash back.
  g_world.now_ms += 10000;
  v->update_playback_sounds();
  EXPECT_FLOAT_EQ(v->splash->intensity, 0) << "a dry hull does not splash";
}
