/*
 * Plays loaded sounds through OpenAL by lending them sources from a shared pool while they run.
 * One audio_state holds the device, pool, sounds and shared buffers. Starting a sound links it to
 * a slot in both directions, and a stop, a failed start, destruction, closing or a commit that
 * finds it ended breaks both links. Pitch, gain and offset are stored in the sound and sent on at
 * once if it holds a source, while 3D changes wait for audio_commit. The output must be open
 * before sounds are made, and regular commits keep the pool and the silent output moving.
 */
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cfloat>
#include <new>
#include <string>
#include <vector>

#include "platform/audio/audio.h"

// Holds the settings between starts, since a pool source may serve another sound next. Once the
// device closes, buffer is 0 and source is -1, which keeps later calls on the sound away from
// OpenAL.
struct audio_sound {
  ALuint buffer = 0;
  int source = -1;  // index into the pool while the sound holds a source
  uint32_t rate = 0;
  // Divisor when an offset is rounded down, so it must not be 0; audio_sound_create refuses data
  // where it is.
  uint16_t block_align = 1;
  uint32_t size = 0;
  float pitch = 1.0f;
  float gain = 1.0f;
  bool looping = false;
  uint32_t offset = 0;  // where the next start begins, bytes
  float position[3] = {};
  float velocity[3] = {};
  float min_distance = 1.0f;
  bool moved = false;  // 3D settings waiting for the commit
};

namespace {

// The silent output mixes like the system's primary buffer: 22050 Hz,
// 16-bit stereo.
constexpr ALCint silent_rate = 22050;
// A stalled frame (a breakpoint, a long load) renders at most this much.
constexpr long max_silent_step_ms = 250;
constexpr uint32_t min_hz = 100;
constexpr uint32_t max_hz = 200000;
constexpr int32_t min_volume = -10000;
// No sound feeds an effect slot (there is no environmental reverb), so the
// context keeps no send state: about 0.8 MB less in its 256 voices.
constexpr ALCint no_effect_sends = 0;

// A slot with an owner is matched by that owner's source index. The two differ only briefly inside
// a start, between take_source and the assignment in audio_sound_play.
struct source_slot {
  ALuint id = 0;
  audio_sound* owner = nullptr;
};

// An OpenAL buffer and the sounds that play it: sounds made from the same
// data (the 33 slots of every vehicle of a folder, the common fallbacks of
// all of them) share one read-only copy of the samples. Known by the
// samples' length, format and two hashes of their bytes.
struct shared_buffer {
  ALuint id = 0;
  uint64_t hash = 0, check = 0;
  size_t size = 0;
  uint32_t rate = 0;
  uint16_t channels = 0, bits = 0;
  // Sounds using this buffer; the entry leaves the list when the count reaches 0.
  int holders = 0;
};

struct audio_state {
  ALCdevice* device = nullptr;
  ALCcontext* context = nullptr;
  audio_output kind = audio_output::none;
  std::string name;
  // Slots are only appended while the device is open, because sounds refer to them by index;
  // erasing one would shift the others.
  std::vector<source_slot> sources;
  // Upper bound on the pool, lowered to the size reached if OpenAL refuses a further source.
  int max_sources = 0;
  // Sounds made on the open device, listed so that audio_close can reach those still loaded. The
  // list does not own them; audio_sound_destroy deletes them.
  std::vector<audio_sound*> sounds;
  std::vector<shared_buffer> buffers;
  float doppler = 1.0f;
  bool listener_moved = false;
  std::chrono::steady_clock::time_point last_render;
  std::vector<ALshort> scratch;
  LPALCRENDERSAMPLESSOFT render = nullptr;
  // Both this and process stay null without the deferred updates extension; a commit then sends
  // its settings one by one instead of as one batch.
  LPALDEFERUPDATESSOFT defer = nullptr;
  LPALPROCESSUPDATESSOFT process = nullptr;
};

// Never destroyed: made at the first sound, after the program's globals,
// it would go before them at exit, while the scene's destructor still
// releases its sounds through it.
audio_state& state() {
  static audio_state* s = new audio_state;
  return *s;
}

// Counts calls even when they are refused or get a null sound, and carries on across closing and
// reopening.
int sound_calls = 0;

// Left-handed system coordinates to OpenAL's right-handed ones and back.
void to_al(const float in[3], ALfloat out[3]) {
  out[0] = in[0];
  out[1] = in[1];
  out[2] = -in[2];
}

// Writes to OpenAL at once; the deferral lies in when it is called. A start calls it directly, so
// a new source does not play from its previous owner's position.
void apply_3d(const audio_sound& s, ALuint id) {
  ALfloat v[3];
  to_al(s.position, v);
  alSourcefv(id, AL_POSITION, v);
  to_al(s.velocity, v);
  alSourcefv(id, AL_VELOCITY, v);
  alSourcef(id, AL_REFERENCE_DISTANCE, s.min_distance);
}

// Leaves the sound's offset alone, so a caller that wants to keep or rewind the place must set it.
// Does nothing for a sound without a source.
void give_back(audio_sound* s) {
  audio_state& a = state();
  if (s->source < 0) return;
  const ALuint id = a.sources[static_cast<size_t>(s->source)].id;
  alSourceStop(id);
  // OpenAL refuses to delete a buffer that is still attached to a source, so it is detached here
  // before drop_buffer or audio_close can delete it.
  alSourcei(id, AL_BUFFER, 0);
  a.sources[static_cast<size_t>(s->source)].owner = nullptr;
  s->source = -1;
}

// AL_INITIAL counts as ended too: such a source is not playing, so its slot can be reused. A
// paused source does not count.
bool source_ended(ALuint id) {
  ALint st = AL_STOPPED;
  alGetSourcei(id, AL_SOURCE_STATE, &st);
  return st == AL_STOPPED || st == AL_INITIAL;
}

// A free source for the sound: an idle one of the pool, one whose sound has
// ended, or a new one while the device gives more.
int take_source(audio_sound* s) {
  audio_state& a = state();
  for (size_t i = 0; i < a.sources.size(); ++i)
    if (!a.sources[i].owner) {
      a.sources[i].owner = s;
      return static_cast<int>(i);
    }
  // Reached only when the first loop found an owner in every slot, so owner is not null here. This
  // picks up sounds that ended since the last commit, and rewinds them as the commit would.
  for (size_t i = 0; i < a.sources.size(); ++i)
    if (source_ended(a.sources[i].id)) {
      audio_sound* old = a.sources[i].owner;
      old->offset = 0;
      give_back(old);
      a.sources[i].owner = s;
      return static_cast<int>(i);
    }
  if (static_cast<int>(a.sources.size()) >= a.max_sources) return -1;
  // Clears an error left by an earlier call, so that the check below speaks of alGenSources alone.
  alGetError();
  ALuint id = 0;
  alGenSources(1, &id);
  if (alGetError() != AL_NO_ERROR) {
    // Remembers the refusal: later starts stop at the size check above instead of asking OpenAL
    // again.
    a.max_sources = static_cast<int>(a.sources.size());
    return -1;
  }
  try {
    a.sources.push_back({id, s});
  } catch (const std::bad_alloc&) {
    alDeleteSources(1, &id);
    return -1;
  }
  return static_cast<int>(a.sources.size() - 1);
}

// On failure the device or context may already be set; the caller must run drop_device before
// trying another output. open_silent has the same rule.
bool open_default(audio_state& a) {
  a.device = alcOpenDevice(nullptr);
  if (!a.device) return false;
  const ALCint attributes[] = {ALC_MAX_AUXILIARY_SENDS, no_effect_sends, 0};
  a.context = alcCreateContext(a.device, attributes);
  if (!a.context || !alcMakeContextCurrent(a.context)) return false;
  a.kind = audio_output::device;
  return true;
}

bool open_silent(audio_state& a) {
  if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
  auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  a.render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  if (!open || !a.render) return false;
  a.device = open(nullptr);
  if (!a.device) return false;
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                               ALC_FREQUENCY, silent_rate, ALC_MAX_AUXILIARY_SENDS, no_effect_sends, 0};
  a.context = alcCreateContext(a.device, attributes);
  if (!a.context || !alcMakeContextCurrent(a.context)) return false;
  try {
    // Room for 1024 stereo frames, two shorts each; this is the largest piece render_silent asks
    // for at once.
    a.scratch.resize(2 * 1024);
  } catch (const std::bad_alloc&) {
    return false;
  }
  a.kind = audio_output::silent;
  a.last_render = std::chrono::steady_clock::now();
  return true;
}

// Copes with a half-opened output, as the device and context are tested separately. The context is
// made non-current before it is destroyed, and it goes before its device.
void drop_device(audio_state& a) {
  alcMakeContextCurrent(nullptr);
  if (a.context) alcDestroyContext(a.context);
  if (a.device) alcCloseDevice(a.device);
  a.context = nullptr;
  a.device = nullptr;
  a.kind = audio_output::none;
  a.render = nullptr;
  a.scratch.clear();
}

void render_silent(audio_state& a) {
  const auto now = std::chrono::steady_clock::now();
  long ms = static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - a.last_render).count());
  // Under a millisecond has passed: last_render stays as it was, so quick commits add up until
  // they amount to something.
  if (ms <= 0) return;
  a.last_render = now;
  ms = std::min(ms, max_silent_step_ms);
  // At 22050 Hz a 16 ms step gives 352 frames. The 250 ms limit gives 5512, rendered as five
  // pieces of 1024 and one of 392.
  long frames = silent_rate * ms / 1000;
  const long chunk = static_cast<long>(a.scratch.size() / 2);
  while (frames > 0) {
    const long n = std::min(frames, chunk);
    a.render(a.device, a.scratch.data(), static_cast<ALCsizei>(n));
    frames -= n;
  }
}

// Expects one or two channels of 8 or 16 bits; other values fall through to stereo or 16 bit
// without an error.
ALenum al_format(uint16_t channels, uint16_t bits) {
  if (channels == 1) return bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
  return bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
}

// FNV-1a over the bytes, and a second, unrelated sum so that two different
// sounds are never taken for one.
void hash_samples(const std::vector<uint8_t>& bytes, uint64_t* hash, uint64_t* check) {
  uint64_t h = 1469598103934665603ull, c = 0;
  for (uint8_t b : bytes) {
    h = (h ^ b) * 1099511628211ull;
    // The added 1 makes zero bytes count: one zero byte gives 1 and two give 32, so silences of
    // different lengths differ.
    c = c * 31u + b + 1u;
  }
  *hash = h;
  *check = c;
}

// The buffer holding `data`, with one holder more: the one another sound
// plays, or a new one. 0 when OpenAL refuses it.
ALuint take_buffer(audio_state& a, const wav_data& data) {
  // The key doubles as the new list entry if no match is found; id and holders are filled in only
  // then.
  shared_buffer key;
  hash_samples(data.samples, &key.hash, &key.check);
  key.size = data.samples.size();
  key.rate = data.format.rate;
  key.channels = data.format.channels;
  key.bits = data.format.bits;
  for (shared_buffer& b : a.buffers)
    if (b.hash == key.hash && b.check == key.check && b.size == key.size && b.rate == key.rate &&
        b.channels == key.channels && b.bits == key.bits) {
      ++b.holders;
      return b.id;
    }
  alGetError();
  alGenBuffers(1, &key.id);
  if (alGetError() != AL_NO_ERROR) return 0;
  alBufferData(key.id, al_format(data.format.channels, data.format.bits), data.samples.data(),
               static_cast<ALsizei>(data.samples.size()), static_cast<ALsizei>(data.format.rate));
  if (alGetError() != AL_NO_ERROR) {
    alDeleteBuffers(1, &key.id);
    return 0;
  }
  key.holders = 1;
  try {
    a.buffers.push_back(key);
  } catch (const std::bad_alloc&) {
    // Without a list entry nothing could find this buffer to delete it later, so it goes now.
    alDeleteBuffers(1, &key.id);
    return 0;
  }
  return key.id;
}

// One holder fewer; the last one deletes the buffer.
void drop_buffer(audio_state& a, ALuint id) {
  for (size_t i = 0; i < a.buffers.size(); ++i) {
    if (a.buffers[i].id != id) continue;
    if (--a.buffers[i].holders > 0) return;
    alDeleteBuffers(1, &id);
    a.buffers.erase(a.buffers.begin() + static_cast<std::ptrdiff_t>(i));
    return;
  }
}

}  // namespace

bool audio_open(const audio_options& options) {
  audio_route_library_messages_to_log();
  audio_close();
  audio_state& a = state();
  if (options.silent_only || !open_default(a)) {
    // Clears what a failed open_default left behind; with silent_only there is nothing to clear
    // and the call is harmless.
    drop_device(a);
    if (!open_silent(a)) {
      drop_device(a);
      return false;
    }
  }
  const ALCchar* name = alcGetString(a.device, ALC_ALL_DEVICES_SPECIFIER);
  if (!name) name = alcGetString(a.device, ALC_DEVICE_SPECIFIER);
  a.name = name ? name : "";
  ALCint mono = 0, stereo = 0;
  alcGetIntegerv(a.device, ALC_MONO_SOURCES, 1, &mono);
  alcGetIntegerv(a.device, ALC_STEREO_SOURCES, 1, &stereo);
  // Takes the device's own mono and stereo counts together, or 256 if it reports none. The option
  // can only lower this: 512 from the device with an option of 32 gives 32.
  a.max_sources = mono + stereo > 0 ? mono + stereo : 256;
  if (options.max_sources > 0) a.max_sources = std::min(a.max_sources, options.max_sources);
  if (alIsExtensionPresent("AL_SOFT_deferred_updates")) {
    a.defer = reinterpret_cast<LPALDEFERUPDATESSOFT>(alGetProcAddress("alDeferUpdatesSOFT"));
    a.process = reinterpret_cast<LPALPROCESSUPDATESSOFT>(alGetProcAddress("alProcessUpdatesSOFT"));
  }
  alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
  a.doppler = 1.0f;
  // A new context starts with its own Doppler factor, so the first commit is made to send ours.
  a.listener_moved = true;
  return true;
}

// Sources go before buffers, since an attached buffer cannot be deleted. Does nothing when no
// device is open, so audio_open can call it freely.
void audio_close() {
  audio_state& a = state();
  if (!a.device) return;
  for (source_slot& slot : a.sources) {
    if (slot.owner) give_back(slot.owner);
    alDeleteSources(1, &slot.id);
  }
  a.sources.clear();
  // Zeroing the id makes later starts return no_device. It also stops a late audio_sound_destroy
  // from dropping a buffer of a newly opened device that happens to have the same id.
  for (audio_sound* s : a.sounds) s->buffer = 0;
  for (const shared_buffer& b : a.buffers) alDeleteBuffers(1, &b.id);
  a.buffers.clear();
  a.sounds.clear();
  a.name.clear();
  a.defer = nullptr;
  a.process = nullptr;
  drop_device(a);
}

audio_output audio_output_kind() { return state().kind; }

bool audio_output_audible() {
  const audio_state& a = state();
  return a.kind == audio_output::device && a.name != "No Output";
}

const char* audio_device_name() { return state().name.c_str(); }

void audio_set_doppler_factor(float factor) {
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
  if (!(factor >= 0.0f && factor <= 10.0f)) return;
  state().doppler = factor;
  state().listener_moved = true;
}

void audio_commit() {
  audio_state& a = state();
  if (!a.device) return;
  // Changes made from here until process take effect together, so the mixer does not catch some
  // sounds moved and others not yet.
  if (a.defer) a.defer();
  if (a.listener_moved) {
    alDopplerFactor(a.doppler);
    a.listener_moved = false;
  }
  for (source_slot& slot : a.sources) {
    audio_sound* s = slot.owner;
    if (!s) continue;
    if (source_ended(slot.id)) {
      // A sound that ended by itself starts from its beginning next time.
      s->offset = 0;
      give_back(s);
      continue;
    }
    if (s->moved) apply_3d(*s, slot.id);
  }
  // Flags are cleared for sounds without a source too: their next start passes the stored settings
  // on through apply_3d.
  for (audio_sound* s : a.sounds) s->moved = false;
  if (a.process) a.process();
  // Rendering follows process so that it uses this commit's settings. A sound that runs out during
  // it is noticed at the next commit.
  if (a.kind == audio_output::silent) render_silent(a);
}

audio_sound* audio_sound_create(const wav_data& data) {
  audio_state& a = state();
  if (!a.device || data.samples.empty() || data.format.block_align == 0) return nullptr;
  // OpenAL takes sizes and byte offsets as signed 32-bit integers, so larger data could not be
  // described to it.
  if (data.samples.size() > 0x7FFFFFFFu) return nullptr;
  audio_sound* s = new (std::nothrow) audio_sound;
  if (!s) return nullptr;
  try {
    // Listed before it has a buffer, so that the failure path below can undo everything with
    // audio_sound_destroy.
    a.sounds.push_back(s);
  } catch (const std::bad_alloc&) {
    delete s;
    return nullptr;
  }
  s->buffer = take_buffer(a, data);
  if (!s->buffer) {
    audio_sound_destroy(s);
    return nullptr;
  }
  s->rate = data.format.rate;
  s->block_align = data.format.block_align;
  s->size = static_cast<uint32_t>(data.samples.size());
  return s;
}

// Also works after audio_close, when the sound has neither source nor buffer and is no longer
// listed; only the delete is left then.
void audio_sound_destroy(audio_sound* sound) {
  if (!sound) return;
  audio_state& a = state();
  give_back(sound);
  if (sound->buffer) drop_buffer(a, sound->buffer);
  a.sounds.erase(std::remove(a.sounds.begin(), a.sounds.end(), sound), a.sounds.end());
  delete sound;
}

audio_result audio_sound_play(audio_sound* s, bool looping) {
  ++sound_calls;
  if (!s) return audio_result::invalid;
  if (!s->buffer) return audio_result::no_device;
  audio_state& a = state();
  s->looping = looping;
  if (s->source >= 0) {
    // The sound may still hold a source that ended since the last commit; it is then started again
    // on the same source instead of taking a second one.
    const ALuint id = a.sources[static_cast<size_t>(s->source)].id;
    alSourcei(id, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    ALint st = AL_STOPPED;
    alGetSourcei(id, AL_SOURCE_STATE, &st);
    // A start while playing only changes the looping, as on the system's
    // sound buffers.
    if (st != AL_PLAYING) alSourcePlay(id);
    return audio_result::ok;
  }
  const int index = take_source(s);
  if (index < 0) return audio_result::no_source;
  // Completes the link begun in take_source; give_back on the failure path below relies on it.
  s->source = index;
  const ALuint id = a.sources[static_cast<size_t>(index)].id;
  // The slot may carry another sound's settings, so everything this layer varies is set again
  // before the start.
  alSourcei(id, AL_BUFFER, static_cast<ALint>(s->buffer));
  alSourcef(id, AL_PITCH, s->pitch);
  alSourcef(id, AL_GAIN, s->gain);
  alSourcei(id, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
  alSourcei(id, AL_SOURCE_RELATIVE, AL_FALSE);
  alSourcef(id, AL_ROLLOFF_FACTOR, 1.0f);
  alSourcef(id, AL_MAX_DISTANCE, FLT_MAX);
  apply_3d(*s, id);
  alSourcei(id, AL_BYTE_OFFSET, static_cast<ALint>(s->offset));
  // Drops errors from the settings above; the check that follows judges the start alone.
  alGetError();
  alSourcePlay(id);
  if (alGetError() != AL_NO_ERROR) {
    give_back(s);
    return audio_result::failed;
  }
  return audio_result::ok;
}

void audio_sound_stop(audio_sound* s) {
  ++sound_calls;
  if (!s || s->source < 0) return;
  const ALuint id = state().sources[static_cast<size_t>(s->source)].id;
  // The state and place must be read before give_back, which stops the source and detaches its
  // buffer.
  ALint st = AL_STOPPED;
  alGetSourcei(id, AL_SOURCE_STATE, &st);
  if (st == AL_PLAYING || st == AL_PAUSED) {
    // Stopping keeps the place, as the system's buffers do: the next start
    // continues from it unless the owner rewinds.
    ALint at = 0;
    alGetSourcei(id, AL_BYTE_OFFSET, &at);
    s->offset = at > 0 ? static_cast<uint32_t>(at) : 0;
  } else {
    s->offset = 0;
  }
  give_back(s);
}

audio_result audio_sound_set_offset(audio_sound* s, uint32_t byte) {
  ++sound_calls;
  if (!s) return audio_result::invalid;
  if (byte >= s->size) return audio_result::invalid;
  // With 4-byte frames, byte 10 becomes 8; starting inside a frame would mix up channels or halves
  // of samples.
  s->offset = byte - byte % s->block_align;
  if (s->source >= 0) {
    const ALuint id = state().sources[static_cast<size_t>(s->source)].id;
    alSourcei(id, AL_BYTE_OFFSET, static_cast<ALint>(s->offset));
  }
  return audio_result::ok;
}

audio_result audio_sound_set_frequency(audio_sound* s, uint32_t hz) {
  ++sound_calls;
  if (!s || !s->rate) return audio_result::invalid;
  if (hz != 0 && (hz < min_hz || hz > max_hz)) return audio_result::invalid;
  // A 22050 Hz sound asked for 44100 Hz gets pitch 2. The rate was checked above, so this does not
  // divide by zero.
  s->pitch = hz == 0 ? 1.0f : static_cast<float>(hz) / static_cast<float>(s->rate);
  if (s->source >= 0) alSourcef(state().sources[static_cast<size_t>(s->source)].id, AL_PITCH, s->pitch);
  return audio_result::ok;
}

audio_result audio_sound_set_volume(audio_sound* s, int32_t hundredths_db) {
  ++sound_calls;
  if (!s) return audio_result::invalid;
  if (hundredths_db > 0 || hundredths_db < min_volume) return audio_result::invalid;
  // Minus 600 gives about 0.5, and the lowest value, minus 10000, gives 0.00001, which is very
  // quiet but not zero.
  s->gain = std::pow(10.0f, static_cast<float>(hundredths_db) / 2000.0f);
  if (s->source >= 0) alSourcef(state().sources[static_cast<size_t>(s->source)].id, AL_GAIN, s->gain);
  return audio_result::ok;
}

// Makes no OpenAL call, so it works with or without a source; of several calls before a commit,
// the last one counts.
void audio_sound_set_position(audio_sound* s, float x, float y, float z) {
  ++sound_calls;
  if (!s) return;
  s->position[0] = x;
  s->position[1] = y;
  s->position[2] = z;
  s->moved = true;
}

void audio_sound_set_velocity(audio_sound* s, float x, float y, float z) {
  ++sound_calls;
  if (!s) return;
  s->velocity[0] = x;
  s->velocity[1] = y;
  s->velocity[2] = z;
  s->moved = true;
}

void audio_sound_set_min_distance(audio_sound* s, float metres) {
  ++sound_calls;
  // The negated comparison catches NaN along with zero and negatives; isfinite catches infinity. A
  // refused value leaves the earlier distance in place.
  if (!s || !(metres > 0.0f) || !std::isfinite(metres)) return;
  s->min_distance = metres;
  s->moved = true;
}

// Without a source this still returns true, with the buffer's figures filled in and the source
// fields at their defaults.
bool audio_sound_read_back(const audio_sound* s, audio_sound_report* out) {
  if (!s || !out) return false;
  *out = audio_sound_report{};
  if (s->buffer) {
    alGetBufferi(s->buffer, AL_SIZE, &out->buffer_bytes);
    alGetBufferi(s->buffer, AL_FREQUENCY, &out->buffer_frequency);
    alGetBufferi(s->buffer, AL_CHANNELS, &out->buffer_channels);
    alGetBufferi(s->buffer, AL_BITS, &out->buffer_bits);
  }
  if (s->source < 0) return true;
  const ALuint id = state().sources[static_cast<size_t>(s->source)].id;
  out->has_source = true;
  ALint v = 0;
  alGetSourcei(id, AL_SOURCE_STATE, &v);
  out->playing = v == AL_PLAYING;
  alGetSourcei(id, AL_LOOPING, &v);
  out->looping = v == AL_TRUE;
  alGetSourcef(id, AL_PITCH, &out->pitch);
  alGetSourcef(id, AL_GAIN, &out->gain);
  ALfloat p[3];
  alGetSourcefv(id, AL_POSITION, p);
  // Negating z is its own inverse, so the same function converts back.
  to_al(p, out->position);
  alGetSourcefv(id, AL_VELOCITY, p);
  to_al(p, out->velocity);
  alGetSourcef(id, AL_REFERENCE_DISTANCE, &out->reference_distance);
  alGetSourcei(id, AL_BYTE_OFFSET, &out->offset_bytes);
  return true;
}

int audio_buffers_made() { return static_cast<int>(state().buffers.size()); }

int audio_sources_made() { return static_cast<int>(state().sources.size()); }

// Includes sounds that have ended but whose source has not yet been taken back by a commit, a stop
// or another start.
int audio_sources_in_use() {
  int n = 0;
  for (const source_slot& slot : state().sources)
    if (slot.owner) ++n;
  return n;
}

// Asks OpenAL and not the stored value, so a new factor shows only after a commit; 0 means closed.
float audio_doppler_factor() {
  if (!state().device) return 0;
  return alGetFloat(AL_DOPPLER_FACTOR);
}

int audio_sound_call_count() { return sound_calls; }
