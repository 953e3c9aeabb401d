#pragma once
// One music track at a time, in place of the desktop's media command
// interface the system plays its background music through.
//
// Built on SDL2_mixer. Design decisions of this layer:
// - Operations are library calls taking their arguments as values; no
//   command text is ever built, so a path cannot change what is done.
// - The output opens on the default audio device, else on SDL's dummy
//   driver, which plays in real time to nowhere: tracks still run and end.
// - The track is recognised by its content, not by its file name's
//   extension (a WAV file named "intro.mp3" plays as WAV).
// - The end of a track played with a notify target posts MM_MCINOTIFY to it
//   with MCI_NOTIFY_SUCCESSFUL; a track halted by music_stop or
//   music_close posts MCI_NOTIFY_ABORTED instead. SDL2_mixer calls its
//   finished hook on its audio thread (and on the halting thread after a
//   halt): the hook only posts, through the thread-safe post of the windows
//   layer; only the first end of a play posts. Repeating tracks post
//   nothing.
// - Volume 0..1000 (the media volume) maps to the mixer's 0..128.
#include <cstdint>

#include "platform/win/win.h"

enum class music_output { none, device, silent };

// Opens the output (closing one that is open); none when even the dummy
// driver fails.
music_output music_open_device();
void music_close_device();
music_output music_output_kind();

// Opens a track from a path of the data tree; false when it cannot be read
// or a track is open already.
bool music_open(const char* path);
bool music_is_open();
// The path the open track was opened with; empty without one.
const char* music_track_path();
// Plays the open track from its start: once, posting to `notify` (null: no
// notice) when it ends, or repeating without end.
bool music_play(bool repeat, hwnd notify);
bool music_is_playing();
void music_set_volume(int volume);
// The last volume set (0..1000) and the mixer's own (0..128).
int music_volume();
int music_mixer_volume();
void music_stop();
void music_close();
