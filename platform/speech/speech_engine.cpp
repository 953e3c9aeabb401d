#include "platform/speech/speech_engine.h"

#include <espeak-ng/speak_lib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <thread>

#include "platform/audio/audio.h"

namespace {

// espeak-ng's buffer for the playback thread, ms.
constexpr int playback_buffer_ms = 200;
constexpr int full_volume = 100;

// A test fake's hold lasts at most this long, ms: a fake speaking on the
// caller's thread would otherwise hold the caller for good.
constexpr int hold_limit_ms = 5000;

speech_recording* recording = nullptr;
bool engine_open = false;
std::atomic<long> samples_dropped{0};
// The speaking thread's lines and the caller's go into one fake.
std::mutex notes_mutex;

void note_into(speech_recording* fake, const std::string& line) {
  std::lock_guard<std::mutex> lock(notes_mutex);
  try {
    fake->calls.push_back(line);
  } catch (...) {
    // A test fake out of memory records nothing more.
  }
}

void note(const std::string& line) { note_into(recording, line); }

void copy_name(char* to, size_t size, const char* from) {
  if (!from) from = "";
  std::strncpy(to, from, size - 1);
  to[size - 1] = 0;
}

std::string utf8_of(const wchar_t* text) {
  std::string out;
  for (; *text; ++text) {
    const uint32_t c = static_cast<uint32_t>(*text);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Voices of their own: neither variants (which only modify another voice)
// nor MBROLA voices (which need an extra installation).
bool speakable(const espeak_VOICE& v) {
  const char* id = v.identifier ? v.identifier : "";
  return v.name && std::strncmp(id, "mb/", 3) != 0 && std::strncmp(id, "!v", 2) != 0;
}

// The silent output: espeak-ng's thread hands over the samples of each
// message and is told to go on.
int drop_samples(short*, int count, espeak_EVENT*) {
  if (count > 0) samples_dropped.fetch_add(count);
  return 0;
}

// What a say and a purge do, on the speaking thread or, where that thread
// could not be started, on the caller's.
void say_now(speech_recording* fake, const std::string& voice, const std::wstring& text) {
  if (fake) {
    for (int waited = 0; fake->hold.load() && waited < hold_limit_ms; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    fake->hold = false;
    note_into(fake, "purge");
    note_into(fake, "say " + voice + ": " + utf8_of(text.c_str()));
    return;
  }
  espeak_Cancel();
  if (espeak_SetVoiceByName(voice.c_str()) != EE_OK) return;
  // Plain wide-character text: neither markup nor phoneme input.
  espeak_Synth(text.c_str(), (text.size() + 1) * sizeof(wchar_t), 0, POS_CHARACTER, 0, espeakCHARS_WCHAR, nullptr,
               nullptr);
}

void purge_now(speech_recording* fake) {
  if (fake)
    note_into(fake, "purge");
  else
    espeak_Cancel();
}

// The speaking thread and the one piece of work handed to it: the latest
// text, or a purge. Every field but the thread is under the mutex.
class speaker {
 public:
  explicit speaker(speech_recording* fake) : fake_(fake), thread_([this] { run(); }) {}
  ~speaker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  speaker(const speaker&) = delete;
  speaker& operator=(const speaker&) = delete;

  // False when the text could not be copied (out of memory).
  bool say(const char* voice, const wchar_t* text) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      try {
        voice_ = voice;
        text_ = text;
      } catch (...) {
        return false;
      }
      pending_ = true;
    }
    wake_.notify_all();
    return true;
  }
  void purge() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      pending_ = false;
      purge_ = true;
    }
    wake_.notify_all();
  }
  // Until nothing is waiting and nothing under way.
  void finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !purge_ && !busy_; });
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return quit_ || pending_ || purge_; });
      if (quit_) return;
      // A say purges before it speaks: a purge asked for before it is done.
      const bool speak = pending_;
      std::string voice;
      std::wstring text;
      if (speak) {
        voice.swap(voice_);
        text.swap(text_);
      }
      pending_ = purge_ = false;
      busy_ = true;
      lock.unlock();
      if (speak)
        say_now(fake_, voice, text);
      else
        purge_now(fake_);
      lock.lock();
      busy_ = false;
      idle_.notify_all();
    }
  }

  speech_recording* const fake_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::string voice_;
  std::wstring text_;
  bool pending_ = false, purge_ = false, busy_ = false, quit_ = false;
  // Last: it starts once everything above stands.
  std::thread thread_;
};

// Not a static object: the program's speech object may close the engine
// from its own destructor at exit, after this file's statics are gone.
speaker* worker = nullptr;

void start_worker(speech_recording* fake) {
  try {
    worker = new speaker(fake);
  } catch (...) {
    // No thread to be had: the caller speaks itself.
    worker = nullptr;
  }
}

void end_worker() {
  delete worker;
  worker = nullptr;
}

}  // namespace

bool speech_engine_open(bool aloud) {
  if (recording) {
    note(aloud ? "open" : "open silent");
    if (recording->open_fails) return false;
    if (recording->threaded && !worker) start_worker(recording);
    return true;
  }
  if (engine_open) return true;
  audio_route_library_messages_to_log();
  // Both modes speak asynchronously on espeak-ng's own thread; no option
  // lets espeak-ng end the process on an error. Without a sound card the
  // samples go to a callback that drops them: espeak-ng's own output would
  // look for the card at every message and print that it is not there.
  const espeak_AUDIO_OUTPUT mode = aloud ? AUDIO_OUTPUT_PLAYBACK : AUDIO_OUTPUT_RETRIEVAL;
  if (espeak_Initialize(mode, playback_buffer_ms, nullptr, espeakINITIALIZE_DONT_EXIT) <= 0) return false;
  if (!aloud) espeak_SetSynthCallback(drop_samples);
  espeak_SetParameter(espeakVOLUME, full_volume, 0);
  engine_open = true;
  start_worker(nullptr);
  return true;
}

void speech_engine_finish() {
  if (worker) worker->finish();
  if (!recording && engine_open) espeak_Synchronize();
}

long speech_engine_samples_dropped() { return samples_dropped.load(); }

int speech_engine_voices(speech_voice_info* out, int capacity, int* available) {
  if (available) *available = 0;
  if (recording) {
    note("voices");
    const int total = static_cast<int>(recording->voices.size());
    if (available) *available = total;
    int n = 0;
    for (; n < total && n < capacity; ++n) copy_name(out[n].name, sizeof out[n].name, recording->voices[static_cast<size_t>(n)].c_str());
    return n;
  }
  if (!engine_open || !out) return 0;
  // The program's messages are English: English voices lead the list, the
  // rest follow in espeak-ng's order. Each listing reuses espeak-ng's one
  // array, so the names are copied before the next.
  std::vector<std::string> names;
  try {
    espeak_VOICE english{};
    english.languages = "en";
    if (const espeak_VOICE** first = espeak_ListVoices(&english))
      for (; *first; ++first)
        if (speakable(**first)) names.push_back((*first)->name);
    const espeak_VOICE** all = espeak_ListVoices(nullptr);
    for (; all && *all; ++all) {
      bool taken = false;
      for (const std::string& n : names) taken = taken || n == (*all)->name;
      if (!taken && speakable(**all)) names.push_back((*all)->name);
    }
  } catch (...) {
    return 0;
  }
  const int total = static_cast<int>(names.size());
  if (available) *available = total;
  int n = 0;
  for (; n < total && n < capacity; ++n) copy_name(out[n].name, sizeof out[n].name, names[static_cast<size_t>(n)].c_str());
  return n;
}

bool speech_engine_say(const char* voice, const wchar_t* text) {
  if (!voice || !text) return false;
  if (worker) return worker->say(voice, text);
  if (!recording && !engine_open) return false;
  try {
    say_now(recording, voice, text);
  } catch (...) {
    return false;
  }
  return true;
}

void speech_engine_purge() {
  if (worker)
    worker->purge();
  else if (recording || engine_open)
    purge_now(recording);
}

void speech_engine_close() {
  if (recording) {
    end_worker();
    note("close");
    return;
  }
  if (!engine_open) return;
  end_worker();
  espeak_Terminate();
  engine_open = false;
}

void speech_engine_record_into(speech_recording* r) { recording = r; }
