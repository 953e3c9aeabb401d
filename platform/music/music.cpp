/*
 * Plays a single music track through SDL_mixer and tells a window when it ends. Callers open the
 * output, then a track, then play it; closing the output also closes the track. All of this works
 * on one shared state, which the mixer's finished hook reads from the audio thread, so the fields
 * it needs are atomic. Volume is kept apart from the output and survives reopening it.
 */
#include "platform/music/music.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <string>

#include "platform/audio/audio.h"
#include "platform/fs/fs.h"

namespace {

// The mixer's output: CD rate, 16-bit stereo, a 4096-frame buffer.
constexpr int output_rate = 44100;
constexpr int output_chunk = 4096;
constexpr int mixer_full_volume = 128;
// Scaling is integer division: 500 becomes 500 * 128 / 1000 = 64, and anything below 8 becomes 0.
constexpr int media_full_volume = 1000;

struct music_state {
  music_output kind = music_output::none;
  Mix_Music* track = nullptr;
  std::string path;
  int volume = 500;
  // Read by the mixer's finished hook on its own thread.
  std::atomic<hwnd> notify{nullptr};
  // True while the current play still owes its one notice; whoever swaps it to false posts it.
  std::atomic<bool> armed{false};
  std::atomic<bool> halting{false};
};

music_state& state() {
  static music_state s;
  return s;
}

// The exchange claims the notice, so a second call for the same play posts nothing.
void on_finished() {
  music_state& m = state();
  if (!m.armed.exchange(false)) return;
  const wparam code = m.halting.load() ? MCI_NOTIFY_ABORTED : MCI_NOTIFY_SUCCESSFUL;
  // The device id of the one track the player has.
  post_message_from_any_thread(m.notify.load(), MM_MCINOTIFY, code, 1);
}

bool open_output(const char* driver) {
  // The fallback overrides a driver named in the environment, which is the
  // one that just failed.
  if (driver) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
  bool ok = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (ok && Mix_OpenAudio(output_rate, MIX_DEFAULT_FORMAT, 2, output_chunk) != 0) {
    // Undoes the successful init, so the next attempt can choose another driver and the one quit
    // in music_close_device stays balanced.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ok = false;
  }
  if (driver) SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  return ok;
}

void halt() {
  music_state& m = state();
  // Must be set before the halt, because the hook can run inside Mix_HaltMusic and picks its code
  // from this flag.
  m.halting = true;
  Mix_HaltMusic();
  m.halting = false;
  // Drops a notice the halt did not claim, so it cannot leak into a later play.
  m.armed = false;
}

}  // namespace

music_output music_open_device() {
  audio_route_library_messages_to_log();
  music_close_device();
  music_state& m = state();
  if (open_output(nullptr))
    m.kind = music_output::device;
  else if (open_output("dummy"))
    m.kind = music_output::silent;
  else
    return m.kind = music_output::none;
  Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3 | MIX_INIT_FLAC);
  Mix_HookMusicFinished(on_finished);
  Mix_VolumeMusic(m.volume * mixer_full_volume / media_full_volume);
  return m.kind;
}

void music_close_device() {
  music_state& m = state();
  if (m.kind == music_output::none) return;
  // Done while the hook is still installed, so a playing track can post its aborted notice, and
  // before the mixer that owns the track's decoding shuts down.
  music_close();
  Mix_HookMusicFinished(nullptr);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  m.kind = music_output::none;
}

music_output music_output_kind() { return state().kind; }

bool music_open(const char* path) {
  music_state& m = state();
  if (m.kind == music_output::none || m.track || !path) return false;
  const std::string native = fs_native_path(path);
  SDL_RWops* file = SDL_RWFromFile(native.c_str(), "rb");
  if (!file) return false;
  // By content: the reader looks at the file's first bytes, never at its
  // name.
  m.track = Mix_LoadMUS_RW(file, 1);
  // The 1 passed above hands the file to the loader, which closes it on failure too.
  if (!m.track) return false;
  try {
    m.path = path;
  } catch (...) {
    // The track stays open without its path, so test music_is_open rather than an empty path.
    m.path.clear();
  }
  return true;
}

bool music_is_open() { return state().track != nullptr; }

const char* music_track_path() { return state().path.c_str(); }

bool music_play(bool repeat, hwnd notify) {
  music_state& m = state();
  if (!m.track) return false;
  // Comes before notify is replaced, so the aborted notice of an earlier play goes to its own
  // target.
  halt();
  m.notify = repeat ? nullptr : notify;
  // Armed before playback starts, since a very short track could end on the audio thread before
  // Mix_PlayMusic returns.
  m.armed = !repeat && notify;
  if (Mix_PlayMusic(m.track, repeat ? -1 : 1) != 0) {
    m.armed = false;
    return false;
  }
  return true;
}

bool music_is_playing() { return state().kind != music_output::none && Mix_PlayingMusic() != 0; }

void music_set_volume(int volume) {
  music_state& m = state();
  if (volume > media_full_volume) volume = media_full_volume;
  if (volume < 0) volume = 0;
  // Stored even without an output; music_open_device applies it later.
  m.volume = volume;
  if (m.kind != music_output::none) Mix_VolumeMusic(volume * mixer_full_volume / media_full_volume);
}

int music_volume() { return state().volume; }

// Passing -1 asks the mixer for its volume without changing it.
int music_mixer_volume() { return state().kind == music_output::none ? -1 : Mix_VolumeMusic(-1); }

void music_stop() {
  if (state().kind == music_output::none) return;
  halt();
}

void music_close() {
  music_state& m = state();
  if (!m.track) return;
  halt();
  Mix_FreeMusic(m.track);
  m.track = nullptr;
  m.path.clear();
}
