// The "Sound properties" page: the five volumes, the speech, music and sound
// switches with their tests, Stop All, and the speaking voice; the second of
// the option pages' tab row. Every control applies at once.
#include <cstdint>

#include "app/globals.h"
#include "devices/media.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/page_parts.h"
#include "gui/sound_page.h"

namespace {

// Spoken by the speech test; the four tabs between lines make the voice
// pause.
constexpr const char* speech_test_text =
    "Humpty Dumpty sat on a wall,\t\t\t\tHumpty Dumpty had a great fall.\t\t\t\tAll the king's horses\t\t\t\t"
    "And all the king's men\t\t\t\tCouldn't put Humpty together again.";
constexpr const char* music_test_track = "music\\intro.mp3";
constexpr int32_t voice_text_size = 128;

enum rect_slot_index : int32_t {
  slot_speech_box = 0,
  slot_speech_test,
  slot_music_box,
  slot_music_test,
  slot_sound_box,
  slot_stop_all,
};
// Sliders 0..4 in the order of `volume_rows`, then the voice list.
constexpr int32_t slot_voices = 5;

struct volume_row {
  const char* label;
  float y1, y2;
  int32_t sound_manager::*volume;
  bool music;
};

constexpr volume_row volume_rows[] = {
    {"Wind Volume", 0.75f, 0.85f, &sound_manager::volume_wind, false},
    {"Water Volume", 0.6f, 0.7f, &sound_manager::volume_wave, false},
    {"Engine Volume", 0.45f, 0.55f, &sound_manager::volume_engine, false},
    {"Sounds Volume", 0.3f, 0.4f, &sound_manager::volume_sounds, false},
    {"Music Volume", 0.15f, 0.25f, &sound_manager::volume_music, true},
};

// A switch follows its box only where its device is up: a run without a
// sound card or a voice keeps the stored choice for the next run.
void set_switch(uint8_t& setting, bool ready, bool on) {
  if (ready) setting = on ? 1 : 0;
}

bool checked(const gui_window* w, int32_t slot) {
  const gui_rect* box = w->rect_slot(0, slot);
  return box && box->checked;
}

void set_box(gui_window* w, int32_t slot, bool on) {
  if (gui_rect* box = w->rect_slot(0, slot)) box->checked = on ? 1 : 0;
}

void show_switches(gui_window* w) {
  set_box(w, slot_speech_box, g_speech.speech_ready && g_speech.speech_on);
  set_box(w, slot_music_box, g_sound.device_ready && g_sound.music_on);
  set_box(w, slot_sound_box, g_sound.device_ready && g_sound.sound_on);
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.8f, -1.0f, 0.8f, 1.08f, wk_dialog);
  w->set_caption("Sound properties");
  for (int32_t i = 0; i < 5; ++i) {
    const volume_row& row = volume_rows[i];
    const int32_t volume = g_sound.*row.volume;
    const float value = static_cast<float>(row.music ? music_slider(volume) : decibel_slider(volume));
    w->set_child_slot(0, i, add_slider(w, -0.09f, row.y1, 0.5f, row.y2, value));
    add_rect(w, -0.5f, row.y1, -0.12f, row.y2, rk_label, row.label);
  }
  struct switch_row {
    float y1, y2;
    const char* box;
    const char* button;
    int32_t box_slot, button_slot;
  };
  const switch_row switches[] = {
      {-0.55f, -0.45f, "Play Speech", "Play >>", slot_speech_box, slot_speech_test},
      {-0.7f, -0.6f, "Play Music", "Play >>", slot_music_box, slot_music_test},
      {-0.85f, -0.75f, "Play Sound", "Stop All", slot_sound_box, slot_stop_all},
  };
  for (const switch_row& s : switches) {
    w->set_rect_slot(0, s.box_slot, add_rect(w, -0.1f, s.y1, 0.5f, s.y2, rk_check_box, s.box));
    w->set_rect_slot(0, s.button_slot, add_rect(w, -0.4f, s.y1, -0.1f, s.y2, rk_picture_button_white, s.button));
  }
  show_switches(w);
  add_rect(w, -0.4f, 0.0f, 0.5f, 0.08f, rk_heading, "Available Voices");
  gui_window* voices = add_list(w, -0.4f, -0.3f, 0.5f, 0.0f);
  w->set_child_slot(0, slot_voices, voices);
  for (int32_t i = 0; i < g_speech.voice_count; ++i) {
    char text[voice_text_size] = {};
    g_speech.voice_description(i, text, voice_text_size);
    voices->add_list_item(text);
  }
  if (g_speech.selected_voice >= 0 && g_speech.selected_voice < g_speech.voice_count)
    voices->select_list_item(g_speech.selected_voice);
  add_tab_row(w, options_tab_row, -1.1f, -1.0f);
}

void stop_all(gui_window* w) {
  media_stop();
  media_close();
  g_speech.stop();
  g_scene.stop_all_sounds();
  g_sound.music_on = g_speech.speech_on = g_sound.sound_on = 0;
  show_switches(w);
}

void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed || click_tab_row(w, options_tab_row)) return;
  if (pressed == w->rect_slot(0, slot_speech_test)) {
    set_switch(g_speech.speech_on, g_speech.speech_ready, true);
    show_switches(w);
    g_speech.speak(speech_test_text);
  } else if (pressed == w->rect_slot(0, slot_music_test)) {
    set_switch(g_sound.music_on, g_sound.device_ready, true);
    show_switches(w);
    media_stop();
    media_close();
    if (g_sound.device_ready && g_sound.music_on) {
      media_open(music_test_track);
      media_set_volume(g_sound.volume_music);
      media_play();
    }
  } else if (pressed == w->rect_slot(0, slot_stop_all)) {
    stop_all(w);
  } else {
    set_switch(g_sound.music_on, g_sound.device_ready, checked(w, slot_music_box));
    set_switch(g_speech.speech_on, g_speech.speech_ready, checked(w, slot_speech_box));
    set_switch(g_sound.sound_on, g_sound.device_ready, checked(w, slot_sound_box));
    show_switches(w);
    if (g_sound.device_ready && !g_sound.music_on) media_stop();
    if (g_speech.speech_ready && !g_speech.speech_on) g_speech.stop();
    if (g_sound.device_ready && !g_sound.sound_on) g_scene.stop_all_sounds();
  }
}

void voice_chosen(gui_window* w) {
  gui_window* voices = w->child_slot(0, slot_voices);
  if (!voices || w->active_child() != voices || !g_speech.speech_ready) return;
  const int32_t row = voices->selected_list_index();
  if (row < 0) return;
  g_speech.selected_voice = row;
  set_switch(g_speech.speech_on, g_speech.speech_ready, true);
  show_switches(w);
  g_speech.speak(voices->selected_item_text());
}

void slider_moved(gui_window* w) {
  const gui_window* moved = w->active_child();
  for (int32_t i = 0; i < 5; ++i) {
    const gui_window* slider = w->child_slot(0, i);
    if (!slider || slider != moved) continue;
    const float value = slider->slider_value();
    g_sound.*volume_rows[i].volume = volume_rows[i].music ? music_volume(value) : decibel_volume(value);
  }
  g_scene.apply_sound_volumes();
}

}  // namespace

int32_t decibel_slider(int32_t volume) { return 255 + volume / 10; }
int32_t decibel_volume(float slider) { return static_cast<int32_t>(10.0f * (slider - 255.0f)); }
int32_t music_slider(int32_t volume) { return volume / 4; }
int32_t music_volume(float slider) { return static_cast<int32_t>(4.0f * slider); }

void sound_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_child_changed: voice_chosen(window); break;
    case event_child_dragged: slider_moved(window); break;
    default: break;
  }
}
