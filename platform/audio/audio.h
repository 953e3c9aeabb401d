#pragma once
// The sound device, its listener and the loaded sounds, in place of the
// desktop's 3D sound interface the system plays its WAV files through.
//
// Built on OpenAL Soft. Design decisions of this layer:
// - One device and context at a time. audio_open takes the default output;
//   when there is none it falls back to a silent output: OpenAL Soft's
//   loopback device, which the layer renders into a scratch buffer at each
//   commit as time passes, so that sounds start, run and end as on a sound
//   card and nobody hears them. The program logs which one it got.
// - Coordinates stay the system's (left-handed, y up, z forward); the layer
//   turns them into OpenAL's right-handed frame by negating z. Distances
//   attenuate as in the system's design: inverse distance, clamped below the
//   minimum distance, roll-off 1, no maximum.
// - A sound plays one OpenAL buffer, shared read-only by the sounds made
//   from the same data (length, format and bytes) and deleted with the
//   last of them. It holds an OpenAL source only while it
//   plays: the source comes from a pool when it starts and goes back when it
//   is stopped or has ended (noticed at the next commit), and the sound keeps
//   its settings (pitch, gain, looping, 3D position, velocity, minimum
//   distance, start offset) to give them to the next source. So many loaded
//   sounds (23 vehicles of 33 slots) never hold more sources than play at a
//   time. When every source of the pool is playing a start is dropped and
//   reported as `audio_result::no_source`; nothing fails.
// - The 3D settings of sounds and the listener are deferred: they are kept
//   and handed to OpenAL at audio_commit, once a frame. Start, stop, pitch,
//   gain and offset act at once.
// - Pitch is frequency / the sound's own rate; 0 Hz means the sound's own
//   rate, and frequencies outside 100 to 200000 Hz are refused. Volume in
//   hundredths of a decibel (0 full, down to -10000) is the gain
//   10^(volume / 2000).
// - Stereo sounds play unpositioned (OpenAL positions mono sources only).
// - Everything runs on the calling (main) thread; OpenAL mixes on its own.
#include <cstdint>

#include "platform/audio/wav.h"

enum class audio_output { none, device, silent };

enum class audio_result { ok, no_device, no_source, invalid, failed };

struct audio_options {
  // Sources the pool may hold at most; 0 for as many as the device gives.
  int max_sources = 0;
  // Skip the sound card and use the silent output (tests).
  bool silent_only = false;
};

// Opens the output (closing one that is open); false only when not even the
// silent output could be made.
bool audio_open(const audio_options& options = {});
// True when the output reaches a sound card: neither the silent output nor
// OpenAL Soft's own null output (ALSOFT_DRIVERS=null), whose device is
// named "No Output". Speech speaks aloud only then.
bool audio_output_audible();
// Sends the lines the sound libraries beneath (ALSA's library, OpenAL Soft)
// would print on standard error into the platform log instead. Called
// before any of them looks for a sound card (audio_open, the music and the
// speech outputs do); later calls do nothing. Lines from threads other than
// the first caller's are dropped.
void audio_route_library_messages_to_log();
// Lines of ALSA's library met so far, the first dozen of which went to the
// log (tests).
int audio_library_lines_logged();
// Releases the sources, the buffers of sounds still loaded (which stay
// valid, silent objects until destroyed) and the device.
void audio_close();
audio_output audio_output_kind();
// Name of the output device, empty when closed.
const char* audio_device_name();

// The listener stays at the origin facing +z: sounds are placed relative to
// it. Its Doppler factor is deferred until audio_commit.
void audio_set_doppler_factor(float factor);
// Applies the deferred 3D settings, takes back the sources of sounds that
// have ended, and advances the silent output by the time since the last
// commit.
void audio_commit();

struct audio_sound;

// A sound from parsed WAV data; null without a device or on failure.
audio_sound* audio_sound_create(const wav_data& data);
void audio_sound_destroy(audio_sound* sound);

audio_result audio_sound_play(audio_sound* sound, bool looping);
void audio_sound_stop(audio_sound* sound);
// Start offset in bytes of the sound's data (rounded down to a frame).
audio_result audio_sound_set_offset(audio_sound* sound, uint32_t byte);
audio_result audio_sound_set_frequency(audio_sound* sound, uint32_t hz);
audio_result audio_sound_set_volume(audio_sound* sound, int32_t hundredths_db);
// Deferred 3D settings, in the system's coordinates, m and m/s.
void audio_sound_set_position(audio_sound* sound, float x, float y, float z);
void audio_sound_set_velocity(audio_sound* sound, float x, float y, float z);
void audio_sound_set_min_distance(audio_sound* sound, float metres);

// What OpenAL holds for a sound, read back from its source when it has one
// (tests and diagnostics).
struct audio_sound_report {
  bool has_source = false;
  bool playing = false;  // the source is in the playing state
  bool looping = false;
  float pitch = 0;
  float gain = 0;
  float position[3] = {};  // in the system's coordinates
  float velocity[3] = {};
  float reference_distance = 0;
  int offset_bytes = 0;
  int buffer_bytes = 0;  // size of the sound's OpenAL buffer
  int buffer_frequency = 0;
  int buffer_channels = 0;
  int buffer_bits = 0;
};
bool audio_sound_read_back(const audio_sound* sound, audio_sound_report* out);
// OpenAL buffers alive: one per distinct sound data loaded.
int audio_buffers_made();
// Sources of the pool: made so far, and holding a sound now.
int audio_sources_made();
int audio_sources_in_use();
// Operations on sounds that reached this layer so far (play, stop, offset,
// frequency, volume and the 3D settings).
int audio_sound_call_count();
// The listener's Doppler factor as OpenAL holds it.
float audio_doppler_factor();
