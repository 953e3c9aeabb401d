// The Sound properties page on the speech fake and the recorded music
// player: the slider mapping, the switches against the ready flags, the
// tests, Stop All and the voices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/globals.h"
#include "devices/media.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/sound_page.h"
#include "platform/speech/speech_engine.h"
#include "support_gui.h"

namespace {

using lines = std::vector<std::string>;

// Shared setup for the page tests. The page works on globals (g_sound, g_speech, g_overlay), so
// they are reset around each test, while the speech and music back ends write their calls into
// this object's members. A test sets the device state, calls open(), acts on the page, then
// compares the globals and the recorded calls.
class sound_page_test : public ::testing::Test {
 protected:
  void SetUp() override {
    g_sound = sound_manager{};
    g_speech = speech{};
    voices.voices = {"English", "Scottish"};
    speech_engine_record_into(&voices);
    media_record_into(&music);
    root.kind = wk_menu_bar;
  }
  // The recorders are detached here because they point at members that die with the fixture.
  // Speech is released before its recorder goes and before the global is overwritten.
  void TearDown() override {
    root.clear();
    g_speech.release();
    speech_engine_record_into(nullptr);
    media_record_into(nullptr);
    g_sound = sound_manager{};
    g_speech = speech{};
    g_overlay.gui_command = 0;
  }
  // Sound device and voice up or not, as the program found them.
  void devices(bool sound, bool speech) {
    // Sound is only flagged as ready, whereas speech goes through its real init() against the
    // recording.
    g_sound.device_ready = sound ? 1 : 0;
    if (speech) {
      ASSERT_TRUE(g_speech.init());
    }
  }
  // The recordings are emptied after the page is built, so a test sees only the calls its own
  // actions cause.
  gui_window* open() {
    root.open_page(sound_page);
    page = root.find_page(sound_page);
    music.clear();
    voices.calls.clear();
    return page;
  }
  gui_rect* find(const char* text, int32_t kind) {
    gui_rect* r = gui_driver::find(*page, kind, text);
    EXPECT_NE(r, nullptr) << text;
    return r;
  }
  gui_rect* box(const char* text) { return find(text, rk_check_box); }
  void click(gui_rect* r) { driver.click(root, *page, *r); }
  // The n-th "Play >>" button: 0 speech, 1 music.
  gui_rect* play_button(int n) {
    // The count rises only for a rect that matches both kind and text, since && stops earlier
    // otherwise. For n = 1 the first match compares 0 with 1 and moves on, and the second is
    // returned.
    int seen = 0;
    for (int32_t i = 0; i < page->rect_count; ++i) {
      gui_rect* r = page->rect_at(i);
      if (r->kind == rk_picture_button_white && std::string(r->get_text()) == "Play >>" && seen++ == n) return r;
    }
    ADD_FAILURE() << "Play >> " << n;
    return nullptr;
  }
  // Plays a drag without the pointer: the page handler learns which slider moved from the active
  // child, so value and active child must be set before the event is sent.
  void drag_slider(int32_t slot, float value) {
    gui_window* slider = page->child_slot(0, slot);
    slider->set_slider_value(value);
    page->set_active_child(slider);
    sound_page(page, event_child_dragged);
  }

  gui_driver driver;
  gui root;
  // Points to a window under root. open() must set it before the helpers that dereference it are
  // used, and again after root.clear().
  gui_window* page = nullptr;
  speech_recording voices;
  lines music;
};

TEST(sound_slider_mapping, volumes_and_slider_steps_map_both_ways_truncating) {
  struct decibel_case {
    int32_t volume, slider;
  };
  // The division by 10 truncates before 255 is added: -1505 gives -150 and so 105, the same step
  // as -1500.
  for (const decibel_case& c : {decibel_case{-1500, 105}, {-2550, 0}, {0, 255}, {-1505, 105}, {-1000, 155}}) {
    EXPECT_EQ(decibel_slider(c.volume), c.slider) << c.volume;
  }
  EXPECT_EQ(decibel_volume(105.0f), -1500);
  EXPECT_EQ(decibel_volume(0.0f), -2550);
  EXPECT_EQ(decibel_volume(255.0f), 0);
  // (104.95 - 255) * 10 is -1500.5, which rounding down would turn into -1501.
  EXPECT_EQ(decibel_volume(104.95f), -1500) << "truncated toward zero";
  EXPECT_EQ(music_slider(500), 125);
  EXPECT_EQ(music_slider(1000), 250);
  EXPECT_EQ(music_volume(125.0f), 500);
  EXPECT_EQ(music_volume(255.0f), 1020);
  // Four volume units per slider step: 125.9 * 4 = 503.6, cut to 503.
  EXPECT_EQ(music_volume(125.9f), 503);
}

TEST_F(sound_page_test, sliders_show_the_volumes_and_a_drag_applies_at_once) {
  devices(true, false);
  g_sound.volume_music = 500;
  ASSERT_NE(open(), nullptr);
  ASSERT_NE(gui_driver::find(*page, rk_caption, "Sound properties"), nullptr);
  // The first four come from the defaults of a fresh sound_manager, the fifth from the 500 set
  // above, 500 / 4 = 125.
  const float shown[] = {105, 155, 205, 255, 125};
  for (int32_t i = 0; i < 5; ++i) EXPECT_NEAR(page->child_slot(0, i)->slider_value(), shown[i], 0.01f) << i;
  // (55 - 255) * 10 = -2000.
  drag_slider(0, 55);
  EXPECT_EQ(g_sound.volume_wind, -2000);
  EXPECT_EQ(music, (lines{"volume 500", "volume 500"})) << "volumes reapplied, music's included";
  drag_slider(4, 200);
  EXPECT_EQ(g_sound.volume_music, 800);
  EXPECT_EQ(g_sound.volume_wind, -2000) << "only the dragged slider is stored";
}

TEST_F(sound_page_test, a_switch_follows_its_box_only_where_its_device_is_ready) {
  struct switch_case {
    const char* name;
    bool sound_ready, speech_ready;
    uint8_t sound_after, music_after, speech_after;
  };
  // Every switch starts on and its box is clicked once.
  const switch_case cases[] = {
      {"both ready", true, true, 0, 0, 0},
      {"no sound card", false, true, 1, 1, 0},
      {"no voice", true, false, 0, 0, 1},
      {"neither", false, false, 1, 1, 1},
  };
  // Each case starts from fresh globals, so the switches are on again whatever the last case left.
  for (const switch_case& c : cases) {
    SCOPED_TRACE(c.name);
    g_sound = sound_manager{};
    g_speech.release();
    g_speech = speech{};
    devices(c.sound_ready, c.speech_ready);
    open();
    // The switch itself is on in every case, but the box shows it ticked only when the device is
    // ready.
    EXPECT_EQ(box("Play Sound")->checked, c.sound_ready ? 1 : 0);
    EXPECT_EQ(box("Play Speech")->checked, c.speech_ready ? 1 : 0);
    for (const char* name : {"Play Sound", "Play Music", "Play Speech"}) click(box(name));
    EXPECT_EQ(g_sound.sound_on, c.sound_after);
    EXPECT_EQ(g_sound.music_on, c.music_after);
    EXPECT_EQ(g_speech.speech_on, c.speech_after);
    // A box without its device cannot be ticked.
    EXPECT_EQ(box("Play Music")->checked, 0);
    EXPECT_EQ(music.empty(), !c.sound_ready) << "unticked music stops only a player that runs";
    // Drops the page so that the next open() builds it for the new device state.
    root.clear();
  }
}

TEST_F(sound_page_test, unticking_music_stops_it_and_ticking_again_starts_nothing) {
  devices(true, false);
  open();
  click(box("Play Music"));
  EXPECT_EQ(g_sound.music_on, 0);
  EXPECT_EQ(music, (lines{"stop"}));
  // Emptied so that the check below covers the second click alone.
  music.clear();
  click(box("Play Music"));
  EXPECT_EQ(g_sound.music_on, 1);
  EXPECT_TRUE(music.empty());
}

TEST_F(sound_page_test, the_music_test_plays_intro_at_the_music_volume) {
  devices(true, false);
  g_sound.music_on = 0;
  g_sound.volume_music = 640;
  open();
  click(play_button(1));
  EXPECT_EQ(g_sound.music_on, 1);
  EXPECT_EQ(box("Play Music")->checked, 1);
  // The old track is stopped and closed before the new one is opened, and the volume is set before
  // playing starts. 640 arrives unscaled.
  EXPECT_EQ(music, (lines{"stop", "close", "open music\\intro.mp3", "volume 640", "play"}));
}

TEST_F(sound_page_test, the_speech_test_speaks_the_rhyme_and_a_voice_row_its_own_name) {
  devices(false, true);
  g_speech.speech_on = 0;
  open();
  // Slots 0 to 4 hold the sliders, slot 5 the voice list.
  gui_window* list = page->child_slot(0, 5);
  EXPECT_EQ(list->list_item_count(), 2);
  EXPECT_EQ(list->selected_list_index(), 0);
  click(play_button(0));
  EXPECT_EQ(g_speech.speech_on, 1);
  ASSERT_EQ(voices.calls.size(), 2u);
  EXPECT_EQ(voices.calls[0], "purge");
  // rfind with position 0 can match only at the start, so this checks the opening of the text and
  // leaves the rest open.
  EXPECT_EQ(voices.calls[1].rfind("say English: Humpty Dumpty sat on a wall,\t\t\t\tHumpty Dumpty had", 0), 0u)
      << voices.calls[1];
  voices.calls.clear();
  // Same order as in drag_slider: selection, active child, then the event.
  list->select_list_item(1);
  page->set_active_child(list);
  sound_page(page, event_child_changed);
  EXPECT_EQ(g_speech.selected_voice, 1);
  EXPECT_EQ(voices.calls, (lines{"purge", "say Scottish: Scottish"}));
}

TEST_F(sound_page_test, stop_all_stops_everything_and_leaves_the_switches_off_even_without_devices) {
  for (bool ready : {true, false}) {
    SCOPED_TRACE(ready);
    g_sound = sound_manager{};
    g_speech.release();
    g_speech = speech{};
    devices(ready, ready);
    open();
    click(find("Stop All", rk_picture_button_white));
    EXPECT_EQ(g_sound.sound_on, 0);
    EXPECT_EQ(g_sound.music_on, 0);
    EXPECT_EQ(g_speech.speech_on, 0);
    for (const char* name : {"Play Sound", "Play Music", "Play Speech"}) EXPECT_EQ(box(name)->checked, 0) << name;
    // Stop and close reach the player even when the sound device is not ready, while the purge is
    // expected only from an initialised voice.
    EXPECT_EQ(music, (lines{"stop", "close"}));
    EXPECT_EQ(voices.calls, ready ? lines{"purge"} : lines{});
    root.clear();
  }
}

TEST_F(sound_page_test, the_sound_tab_hides_the_page_and_asks_for_it_again) {
  open();
  click(find("Sound", rk_tab));
  EXPECT_EQ(page->open, 0);
  // The page only leaves a command number in the overlay. TearDown sets it back to 0 so that it
  // does not reach the next test.
  EXPECT_EQ(g_overlay.gui_command, 6);
}

}  // namespace
