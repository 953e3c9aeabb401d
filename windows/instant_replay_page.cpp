// Instant replay: while the page is open every vehicle is moved by its
// recordings instead of its dynamics. Play, pause and rewind them together,
// scrub them with the slider, cut them before or after the shown moment,
// show the recorded paths and save the own vehicle's recording. Closing hands
// the live vehicles back to their dynamics where the replay left them.
#include <algorithm>
#include <cstdio>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/page_parts.h"
#include "scene/scene.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehicle_presentation.h"
#include "windows/sim_pages.h"
#include "windows/vehicle_page_parts.h"

namespace {

// Buttons in rect array 0, check boxes in array 1, the label in array 2,
// the slider in child array 0.
enum button_slot : int32_t { slot_play = 1, slot_pause, slot_stop, slot_trim_before, slot_trim_after, slot_save };
// These numbers repeat those of slot_pause and slot_stop without a clash, because the check boxes
// are kept in another rect array.
constexpr int32_t slot_show_path = 2;
constexpr int32_t slot_hide = 3;
constexpr int32_t slot_label = 1;
constexpr int32_t slot_slider = 1;

constexpr int32_t image_play = 495, image_pause = 496, image_stop = 454;
constexpr int32_t colour_keyed = 1;
constexpr int32_t answer_save = 2;
// A record is taken every [replay_time] ms, so that is the time between two
// records the page shows (the recorder never records faster than 1 ms).
float seconds_per_record() { return static_cast<float>(std::max(g_app.replay_time, 1)) / 1000.0f; }

// The page's own play state, apart from each vehicle's replay_playing: it picks the label's word,
// lets the slider follow the replay, and is what Pause flips.
uint8_t replay_page_playing = 0;

void set_all_playing(bool playing) {
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i)
    if (vehicle* v = scene_vehicle_at(i)) v->replay_playing = playing ? 1 : 0;
}

void check_box(gui_window* w, int32_t slot, float x1, float x2, const char* text) {
  gui_rect* r = add_rect(w, x1, 0.1f, x2, 0.2f, rk_check_box, text);
  r->set_frame_colour(255, 255, 255, 255);
  w->set_rect_slot(1, slot, r);
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-1.0f, -0.25f, 1.0f, 0.33f, wk_dialog);
  w->set_position(0, 0.27f - g_overlay.base_text_scale_y);
  w->set_caption("Instant Replay");
  w->set_rect_slot(2, slot_label, add_rect(w, -0.45f, 0.1f, 0.95f, 0.2f, rk_heading, "Replay 0000//0000"));
  w->set_child_slot(0, slot_slider, add_slider(w, -0.95f, -0.05f, 0.95f, 0.05f, 255));
  struct button {
    int32_t slot;
    float x1, x2;
    const char* text;
    int32_t picture;
  };
  const button buttons[] = {{slot_trim_before, -0.95f, -0.6f, "Trim Before", 0},
                            {slot_play, -0.55f, -0.2f, "Play", image_play},
                            {slot_pause, -0.17f, 0.17f, "Pause", image_pause},
                            {slot_stop, 0.2f, 0.55f, "Stop", image_stop},
                            {slot_trim_after, 0.6f, 0.95f, "Trim After", 0}};
  for (const button& b : buttons) {
    gui_rect* r = add_rect(w, b.x1, -0.2f, b.x2, -0.08f, rk_picture_button_white, b.text);
    // The trim buttons carry picture 0 and stay without an icon.
    if (b.picture) g_overlay.load_resource_texture(b.picture, &r->icon, colour_keyed);
    w->set_rect_slot(0, b.slot, r);
  }
  check_box(w, slot_show_path, 0.45f, 0.95f, "Show Path");
  check_box(w, slot_hide, 0.1f, 0.45f, "Hide");
  if (gui_rect* path = w->rect_slot(1, slot_show_path)) path->checked = g_app.replay_path_option;
  w->set_rect_slot(0, slot_save, add_rect(w, -0.95f, 0.08f, -0.55f, 0.2f, rk_picture_button_white, "Save Replay"));
  w->frame_events = 1;
  // Runs the reshown event by hand, so a first opening prepares the vehicles just as a later one
  // does. It has to come last, since that step ticks the path box made above.
  instant_replay_page(w, event_reshown);
}

void opened(gui_window* w) {
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i) {
    vehicle* v = scene_vehicle_at(i);
    if (!v) continue;
    v->replay_on = 1;
    // A vehicle with a looping replay goes on playing by itself; the others wait for Play.
    if (v->replay_loop) {
      v->replay_playing = 1;
    } else {
      v->replay_playing = 0;
      v->release_cable(true);
    }
  }
  replay_page_playing = 0;
  g_app.replay_path_option = 1;
  if (gui_rect* path = w->rect_slot(1, slot_show_path)) path->checked = 1;
}

void closed() {
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i) {
    vehicle* v = scene_vehicle_at(i);
    // Looping vehicles are passed over, so they stay in replay after the page closes.
    if (!v || v->replay_loop) continue;
    v->replay_on = 0;
    v->replay_playing = 0;
    v->sync_body_from_frame();
  }
  g_app.replay_path_option = 0;
  replay_page_playing = 0;
}

// Rewinds or scrubs every vehicle with records to `back` records before
// its end (1: its last record).
void show_from_end(int32_t back) {
  // Counting back from each vehicle's own end lines up recordings of different lengths at their
  // last records. With back at 100, a vehicle with 300 records shows index 200 and one with 150
  // shows index 50, while one with 40 stays at its first record.
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i) {
    vehicle* v = scene_vehicle_at(i);
    const int32_t count = v ? std::min(v->record_count, vehicle_recording_capacity) : 0;
    if (count > 0) show_replay_record(*v, std::max(0, count - back));
  }
}

void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  if (pressed == w->rect_slot(0, slot_play)) {
    set_all_playing(true);
    replay_page_playing = 1;
  } else if (pressed == w->rect_slot(0, slot_pause)) {
    // Pause is a toggle: a second press resumes, and a press while stopped starts playing.
    replay_page_playing = replay_page_playing ? 0 : 1;
    set_all_playing(replay_page_playing != 0);
  } else if (pressed == w->rect_slot(0, slot_stop)) {
    // Goes back by the shortest recording, so that one shows its first record and the longer ones
    // the same distance from their ends. Showing a record also clears that vehicle's
    // replay_playing.
    show_from_end(common_replay_window());
    replay_page_playing = 0;
    if (gui_window* slider = w->child_slot(0, slot_slider)) slider->set_slider_value(0);
  } else if (pressed == w->rect_slot(0, slot_trim_before) || pressed == w->rect_slot(0, slot_trim_after)) {
    g_world.play_sound(sound_beep, 0);
    const bool before = pressed == w->rect_slot(0, slot_trim_before);
    const int32_t n = g_scene.present_vehicle_count();
    for (int32_t i = 0; i < n; ++i)
      if (vehicle* v = scene_vehicle_at(i)) v->seek_replay_to_track(before);
  } else if (pressed == w->rect_slot(0, slot_save)) {
    if (const vehicle* own = g_scene.own_vehicle) {
      // The suffix takes 11 characters and a terminator, which fits in the 16 added to the name's
      // size.
      char proposed[vehicle_name_size + 16];
      std::snprintf(proposed, sizeof proposed, "%s_replay_000", own->vehicle_name);
      // Nothing is saved yet: the reply comes back as event_answered, marked with answer_save, and
      // carries the name typed.
      root_of(w)->message_box(w, "Save Replay", "Save replay for selected vehicle", box_text, answer_save, proposed);
    } else {
      root_of(w)->message_box(w, "Selection Error", "Select your vehicle first", box_notice, 0, "");
    }
  } else if (pressed == w->rect_slot(1, slot_hide)) {
    // Ticking and unticking both pass here. The loop then gives each rect its own fill colour as
    // hover fill, so the mouse over a rect does not change its colour.
    w->idle_fade = pressed->checked;
    w->idle_time = 0;
    for (int32_t i = 0; i < w->rect_count; ++i)
      if (gui_rect* r = w->rect_at(i))
        r->set_hover_fill_colour(r->fill_colour[0], r->fill_colour[1], r->fill_colour[2], r->fill_colour[3]);
  } else if (const gui_rect* path = w->rect_slot(1, slot_show_path)) {
    // Clicks on rects not matched above end here too; the option then takes the box's present
    // state, whichever rect was pressed.
    g_app.replay_path_option = path->checked;
  }
}

void slider_dragged(gui_window* w) {
  const gui_window* slider = w->child_slot(0, slot_slider);
  if (!slider || w->active_child() != slider) return;
  replay_page_playing = 0;
  const int32_t m = common_replay_window();
  // The slider runs from 0, the oldest moment all recordings share, to 255, the last record. With
  // a common window of 200, position 0 gives 200 records back and 127.5 gives 100, while 255 would
  // give 0 and is raised to 1, since the last record lies one before the end.
  const int32_t d = std::max(1, static_cast<int32_t>(static_cast<float>(m) * (1.0f - slider->slider_value() / 255.0f)));
  show_from_end(d);
}

void per_frame(gui_window* w) {
  // Without an own vehicle the first one in the scene supplies the times shown.
  const vehicle* v = g_scene.own_vehicle ? g_scene.own_vehicle : scene_vehicle_at(0);
  if (!v) return;
  const float position = seconds_per_record() * static_cast<float>(v->replay_index);
  // With a record every 50 ms, index 100 of 400 records reads 5.00 / 20.00 sec.
  const float length = seconds_per_record() * static_cast<float>(std::min(v->record_count, vehicle_recording_capacity));
  char text[64];
  std::snprintf(text, sizeof text, "%s %3.2f / %3.2f sec", replay_page_playing ? "Playing" : "Stopped",
                double{position}, double{length});
  if (gui_rect* label = w->rect_slot(2, slot_label)) label->set_text(text);
  // The slider is moved only while playing, so it does not pull against a drag. The lower limit of
  // one second on the length avoids a division by zero when there are no records.
  if (replay_page_playing)
    if (gui_window* slider = w->child_slot(0, slot_slider))
      slider->set_slider_value(255.0f * position / std::max(length, 1.0f));
}

void answered(gui_window* w) {
  const overlay& o = g_overlay;
  vehicle* own = g_scene.own_vehicle;
  // Drops replies to other boxes and answers other than 1. The own vehicle is tested again because
  // it may have gone while the box was open.
  if (o.message_tag != answer_save || o.message_answer != 1 || !own) return;
  char input[overlay_text_size];
  std::snprintf(input, sizeof input, "%.*s", static_cast<int>(sizeof input - 1), o.message_input);
  save_vehicle_replay(w, *own, input);
}

}  // namespace

// The number of records that all vehicles with a recording can show, never above the capacity.
// Counts of 300, 120 and 0 give 120; with no recording at all the result is 0, and show_from_end
// then finds nothing to move.
int32_t common_replay_window() {
  int32_t m = vehicle_recording_capacity;
  bool any = false;
  const int32_t n = g_scene.present_vehicle_count();
  for (int32_t i = 0; i < n; ++i) {
    const vehicle* v = scene_vehicle_at(i);
    // A vehicle without records has nothing to align.
    if (!v || v->record_count <= 0) continue;
    m = std::min(m, v->record_count);
    any = true;
  }
  return any ? m : 0;
}

// Poses the vehicle at one record by running a single replay step with the clock set to that
// record's time, and leaves it paused there. An index out of range is clamped, and a vehicle
// without records is left untouched.
void show_replay_record(vehicle& v, int32_t index) {
  const int32_t count = std::min(v.record_count, vehicle_recording_capacity);
  if (count <= 0) return;
  const int32_t i = std::clamp(index, 0, count - 1);
  // A step blends a record with the next: the last one is reached from the
  // one before at its own time.
  const int32_t from = count >= 2 ? std::min(i, count - 2) : 0;
  // For index 99 of 100 records the step starts at 98 but carries the time of record 99, so the
  // blend ends on the last record without needing a record 100.
  v.replay_index = from;
  v.replay_time = v.state_records[static_cast<size_t>(i)].time;
  // Playing is switched on just for this one step and off again after it.
  v.replay_playing = 1;
  play_replay(v);
  v.replay_playing = 0;
  // The step may have started one record early, so the index is put back to the record shown; the
  // page's label reads its time from it.
  v.replay_index = i;
}

bool instant_replay_playing() { return replay_page_playing != 0; }

void instant_replay_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_reshown: opened(window); break;
    case event_close: closed(); break;
    case event_click: click(window); break;
    case event_frame: per_frame(window); break;
    case event_answered: answered(window); break;
    case event_child_dragged: slider_dragged(window); break;
    default: break;
  }
}
