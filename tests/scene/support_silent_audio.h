#pragma once
// What the scene test programs' speech recording holds (see
// support_silent_audio.cpp): one voice, "English".
struct speech_recording;
speech_recording& scene_test_speech();
