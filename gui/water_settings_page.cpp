// "Water Settings": the sea surface's drawing mode, the wave model's
// switches and parameters, tide, wind and the water colour. Wave changes
// rebuild the spectrum at once. While the page is shown the sea computes
// its waves on the main thread, so that no step of the worker runs beside
// the page's changes.
#include <algorithm>
#include <cmath>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/settings_parts.h"
#include "scene/scene.h"

namespace {

// Lets the user tune the sea and the wind live: a control writes straight into the scene's
// terrain, the world values or the tide switch, and its label is formatted back from the stored
// value. Building files the controls in slots and then fills them from the live values, while a
// frame event refreshes the readings that the sea itself changes. Build and reshow hold the sea's
// worker, close and a tab click release it, so a new way onto or off the page must keep that
// pairing.
constexpr float feet_per_metre = 3.28084f, knots_per_mps = 1.945f;
constexpr float two_pi = 6.2831853f, degrees_per_radian = 57.29578f;

// Page state, one for the program: whether the wind sets the waves (not
// saved), and the mean water level the level slider moves from (m).
uint8_t wind_driven = 1;
// Set to the present mean level before show_values runs, and again when a level drag ends, so the
// thumb's middle stands for the level at that moment.
float base_level = 0;

void rebuild_spectrum() { g_scene.terrain.init_spectrum(false); }

// These values index boxes[], so a new box takes the same place here as its row has in the table.
enum box_slot : int32_t { slot_wind_driven = 0, slot_maximal, slot_displacement, slot_show_waves, slot_tide };

// A row with a null getter has no byte of its own; show_values ticks Maximal Waves and
// Displacement from the terrain, and click stores them.
constexpr settings_box boxes[] = {
    {"Wind Driven", [] { return &wind_driven; }, "Adjust all water parameters according to wind", rebuild_spectrum},
    {"Maximal Waves", nullptr, "Show maximal area of sea waves without local displacment", nullptr},
    {"Displacement", nullptr, "Show local area of sea waves with local displacement waves", nullptr},
    {"Show Waves", [] { return &g_scene.terrain.use_waves; },
     "Show 3D waves on sea, if disabled, show flat sea and render faster", nullptr},
    {"Dynamic Tide", [] { return &g_app.use_tide; },
     "Adjust water level according to tide amplitude and local time of day", nullptr},
};
constexpr int32_t box_count = sizeof boxes / sizeof boxes[0];

// The order fixes the layout: slots 0 to 6 fill the second column, 7 to 9 the third, and the four
// from slot_red on stand under the boxes of the first. Red, green and blue must stay adjacent,
// because code counts from slot_red.
enum slider_slot : int32_t {
  slot_polygons = 0,
  slot_swelling,
  slot_bump,
  slot_visibility,
  slot_level,
  slot_tide_amp,
  slot_wave_height,
  slot_wind_from,
  slot_wind_speed,
  slot_wave_length,
  slot_red,
  slot_green,
  slot_blue,
  slot_brightness,
  slider_count,
};
// The sum, 10, has to equal slot_red; otherwise build would leave a slider out or make one twice.
constexpr int32_t column_2_sliders = 7, column_3_sliders = 3;
constexpr int32_t colour_array = 2, slot_swatch = 0;
constexpr int32_t surface_array = 1, slot_surface = 0;

// Drop-down rows by bits: reflection 2, refraction 1.
constexpr const char* surface_modes[] = {"Shaded", "Refract", "Reflect", "Ref+Ref"};

// Slider scales: the adaptive mesh's budget 64 a step; wave and tide
// heights 25 a metre; the wind 10 a m/s; the swell factor 50 a unit; the
// mean level 10 a metre about the middle.
constexpr float budget_step = 64.0f, height_scale = 25.0f, wind_scale = 10.0f, swell_scale = 50.0f;
constexpr float level_scale = 10.0f, level_middle = 127.5f;
constexpr float lowest_wave = 0.1f, lowest_wind = 0.1f, lowest_visibility = 1.0f;

terrain& sea_of_scene() { return g_scene.terrain; }

// The sea steps on the main thread while the page is shown.
void hold_worker(bool held) { sea_of_scene().worker_allowed = !held; }

// Returns a reference, so that slider_dragged can assign through it. Whatever is neither red nor
// green falls to blue, so callers must pass a colour slot.
int32_t& colour_of(int32_t slot) {
  return slot == slot_red ? g_world.sea_r : slot == slot_green ? g_world.sea_g : g_world.sea_b;
}

void show_bump(gui_window* w) { set_slot_label(w, slot_bump, "Water Bump %d%%", label_int(100.0f * sea_of_scene().k_bump)); }
void show_level(gui_window* w) {
  set_slot_label(w, slot_level, "Mean Water Level %3.1f (Act %3.1f) ft", feet_per_metre * g_world.tide_alt,
                 feet_per_metre * g_world.water_level);
}
void show_wind_from(gui_window* w) {
  // The stored direction is where the wind blows to, so half a turn is taken off and a negative
  // result wrapped: 0 radians gives -180 and shows 180.
  float from = g_world.wind_direction * degrees_per_radian - 180.0f;
  if (from < 0) from += 360.0f;
  set_slot_label(w, slot_wind_from, "Wind From %d", label_int(from));
}
void show_wind_speed(gui_window* w) {
  set_slot_label(w, slot_wind_speed, "Wind Speed %d kt", label_int(knots_per_mps * g_world.wind_speed));
}
void show_wave_length(gui_window* w) {
  set_slot_label(w, slot_wave_length, "Wave Length %3.1f m", 20.0f * sea_of_scene().wave_cell);
}
void show_brightness(gui_window* w) {
  set_slot_label(w, slot_brightness, "Brightness %d%%", label_int(100.0f * sea_of_scene().water_brightness));
}
void fill_swatch(gui_window* w) {
  if (gui_rect* swatch = w->rect_slot(colour_array, slot_swatch))
    swatch->set_fill_colour(g_world.sea_r, g_world.sea_g, g_world.sea_b, 255);
}

void show_surface(gui_window* w) {
  const terrain& t = sea_of_scene();
  // Both flags together pick row 3, Ref+Ref, and reflection alone row 2; surface_chosen splits the
  // row number by the same bits.
  if (gui_window* box = w->child_slot(surface_array, slot_surface))
    box->select_list_entry(surface_modes[(t.use_refmap ? 2 : 0) + (t.use_refrac ? 1 : 0)]);
}

// Every box, thumb and label from the live values: at the build and when
// the page is shown again.
void show_values(gui_window* w) {
  const terrain& t = sea_of_scene();
  show_settings_boxes(w, boxes, box_count);
  set_box_checked(w, slot_maximal, t.use_tiles != 0);
  // The terrain may have both flags set, but the two boxes exclude each other, so the tiled grid
  // wins and Displacement is shown unticked.
  set_box_checked(w, slot_displacement, t.use_displacement && !t.use_tiles);
  show_surface(w);
  set_slot_slider(w, slot_polygons, 0.016f * t.detail);
  set_slot_slider(w, slot_swelling, 255.0f * t.choppiness);
  set_slot_slider(w, slot_bump, 255.0f * t.k_bump);
  set_slot_slider(w, slot_visibility, g_world.fog_sea);
  set_slot_slider(w, slot_level, level_scale * (g_world.tide_alt - base_level) + level_middle);
  set_slot_slider(w, slot_tide_amp, height_scale * g_world.tide_amp);
  set_slot_slider(w, slot_wave_height, height_scale * t.wave_height);
  set_slot_slider(w, slot_wind_from, 255.0f * g_world.wind_direction / two_pi);
  set_slot_slider(w, slot_wind_speed, wind_scale * g_world.wind_speed);
  set_slot_slider(w, slot_wave_length, swell_scale * t.k_swell);
  for (int32_t c = slot_red; c <= slot_blue; ++c) set_slot_slider(w, c, static_cast<float>(colour_of(c)));
  set_slot_slider(w, slot_brightness, 255.0f * t.water_brightness);

  set_slot_label(w, slot_polygons, "%s", "");
  set_slot_label(w, slot_swelling, "Wave Swelling %d%c", label_int(100.0f * t.choppiness), '%');
  show_bump(w);
  set_slot_label(w, slot_visibility, "Underwater Visibility %3.0f", g_world.fog_sea);
  show_level(w);
  set_slot_label(w, slot_tide_amp, "Tide Amplitude %3.1f ft", feet_per_metre * g_world.tide_amp);
  set_slot_label(w, slot_wave_height, "Wave Height %4.2f ft", feet_per_metre * t.wave_height);
  show_wind_from(w);
  show_wind_speed(w);
  show_wave_length(w);
  set_slot_label(w, slot_red, "Water Red");
  set_slot_label(w, slot_green, "Water Green");
  set_slot_label(w, slot_blue, "Water Blue");
  show_brightness(w);
  fill_swatch(w);
}

// Files a label and its slider under one slot number in separate arrays, so that one number
// addresses the pair. Both start blank or at 0, so show_values has to run afterwards.
void add_labelled_slider(gui_window* w, int32_t slot, float x1, float x2, float label_y1, float slider_y1,
                         float height) {
  w->set_rect_slot(label_slots, slot, add_rect(w, x1, label_y1, x2, label_y1 + height, rk_label, ""));
  w->set_child_slot(slider_slots, slot, add_slider(w, x1, slider_y1, x2, slider_y1 + height, 0));
}

// The order matters: base_level is taken before show_values measures the level thumb from it, and
// the controls are in their slots before show_values writes to them.
void build(gui_window* w) {
  base_level = g_world.tide_alt;
  w->clear();
  w->open = 1;
  w->set_frame(-0.89f, -1.2f, 1.35f, 0.91f, wk_dialog);
  w->set_caption("Water Settings");
  add_rect(w, -0.8f, 0.71f, -0.25f, 0.81f, rk_label, "Water Surface")->centred = 0;
  gui_window* surface = add_control(w, -0.8f, 0.63f, -0.25f, 0.71f, wk_drop_down);
  for (const char* mode : surface_modes) surface->add_combo_item(mode);
  w->set_child_slot(surface_array, slot_surface, surface);
  for (int32_t i = 0; i < box_count; ++i) {
    const float y1 = 0.48f - 0.12f * static_cast<float>(i);
    add_settings_box(w, i, boxes[i], -0.8f, y1, -0.25f, y1 + 0.1f);
  }
  // The colour sliders, each under its label, 0.2 apart from -0.05 down.
  for (int32_t c = slot_red; c <= slot_brightness; ++c) {
    const float y2 = -0.05f - 0.2f * static_cast<float>(c - slot_red);
    add_labelled_slider(w, c, -0.8f, -0.25f, y2 - 0.1f, y2 - 0.2f, 0.1f);
  }
  gui_rect* swatch = add_rect(w, -0.8f, -1.05f, -0.25f, -0.95f, rk_drop_field, "Water Color");
  swatch->font_1 = 1;
  swatch->set_text_colour(255, 255, 255, 255);
  w->set_rect_slot(colour_array, slot_swatch, swatch);
  // Columns 2 and 3: label over slider, 0.12 high at a pitch of 0.105.
  for (int32_t i = 0; i < column_2_sliders + column_3_sliders; ++i) {
    const bool third = i >= column_2_sliders;
    const int32_t row = third ? i - column_2_sliders : i;
    const float y1 = 0.68f - 0.21f * static_cast<float>(row);
    add_labelled_slider(w, i, third ? 0.7f : -0.05f, third ? 1.3f : 0.6f, y1, y1 - 0.105f, 0.12f);
  }
  add_settings_tabs(w);
  show_values(w);
  apply_settings_hover(w, false);
  w->frame_events = 1;
  hold_worker(true);
}

// Values may have changed while the page was hidden, so the level slider is recentred before the
// thumbs are set. The hold undoes the release made by a tab click.
void reshown(gui_window* w) {
  base_level = g_world.tide_alt;
  show_values(w);
  hold_worker(true);
}

void click(gui_window* w) {
  if (click_tab_row(w, settings_tab_row)) {
    // Hidden without a close: the worker goes back to the sea now, and is
    // held again when the page is shown.
    hold_worker(false);
    return;
  }
  const int32_t i = pressed_settings_box(w, box_count);
  // The partner is unticked before the flags are read back, so ticking Maximal Waves over
  // Displacement gives use_displacement 0 and tiles on. Unticking a box leaves its partner alone,
  // so both can be off.
  if (i == slot_maximal || i == slot_displacement) {
    // One or the other: the tiled grid or the displaced adaptive mesh.
    if (box_checked(w, i)) set_box_checked(w, i == slot_maximal ? slot_displacement : slot_maximal, false);
    terrain& t = sea_of_scene();
    t.use_displacement = box_checked(w, slot_displacement) ? 1 : 0;
    t.set_use_tiles(box_checked(w, slot_maximal));
  } else if (i >= 0) {
    store_settings_box(w, boxes[i], i);
  }
}

void draw_tooltip(gui_window* w) {
  const gui_rect* hovered = w->hovered_rect();
  // hovered is dereferenced once a text has come back, so settings_box_tooltip must return null
  // when no box is hovered.
  if (const char* text = settings_box_tooltip(w, hovered, boxes, box_count))
    draw_settings_tooltip(*hovered, text, 0.02f);
}

// What the sea does now, each frame.
void show_sea_state(gui_window* w) {
  const terrain& t = sea_of_scene();
  const float h = t.wave_amplitude.load();
  // The period grows with the root of the height: 1 m gives 0.73 x sqrt(39.24), about 4.6 s. The
  // clamp at 0 keeps a negative amplitude from making the root NaN.
  const float period = 0.73f * std::sqrt(4.0f * 9.81f * std::max(h, 0.0f));
  show_level(w);
  set_slot_label(w, slot_wave_height, "Act Wave Height %3.1f ft ( %3.1f sec )", feet_per_metre * h, period);
  const uint32_t indices = t.use_tiles ? t.tile_indices_drawn : t.mesh_index_count;
  set_slot_label(w, slot_polygons, "Wave Polygons %d", static_cast<int32_t>(indices / 3));
  show_wave_length(w);
}

// child_changed calls this when the drop-down is the active child, so box is not null. Row 2,
// Reflect, sets use_refmap and clears use_refrac; if no row matches, the flags stay as they are.
void surface_chosen(gui_window* w) {
  const gui_window* box = w->child_slot(surface_array, slot_surface);
  for (int32_t mode = 0; mode < 4; ++mode) {
    if (!box->child_pressed_caption_is(surface_modes[mode])) continue;
    terrain& t = sea_of_scene();
    t.use_refmap = (mode & 2) ? 1 : 0;
    t.use_refrac = (mode & 1) ? 1 : 0;
    return;
  }
}

void child_changed(gui_window* w) {
  const gui_window* active = w->active_child();
  // Without the null test on active, no active child would equal an empty slot, and surface_chosen
  // would dereference null.
  if (active && active == w->child_slot(surface_array, slot_surface)) {
    surface_chosen(w);
  } else if (active_slider(w, slider_count) == slot_level) {
    // Each drag moves the level at most 12.75 m from where the last ended.
    base_level = g_world.tide_alt;
    // Base and thumb have to move together. From a base of 0 m a drag to 177.5 gives 5 m; the base
    // becomes 5 and the thumb returns to the middle, so the next drag goes on from 5 m instead of
    // jumping.
    set_slot_slider(w, slot_level, level_middle);
    g_scene.terrain.update_patches();
  }
}

// Leaves the spectrum alone; the caller rebuilds it afterwards, once for the wind and the waves
// that follow from it.
void set_wind_speed(gui_window* w, float speed) {
  g_world.set_wind(speed, g_world.wind_direction);
  show_wind_speed(w);
  // The switch acts here: ticking Wind Driven leaves wave height and bump as they are until the
  // wind speed is next dragged.
  if (!wind_driven) return;
  // A fully developed sea for the wind: 5 m of waves and the full bump at
  // 20 m/s.
  terrain& t = sea_of_scene();
  t.wave_height = 0.0125f * speed * speed;
  t.k_bump = std::min(speed / 20.0f, 1.0f);
  set_slot_slider(w, slot_bump, 255.0f * t.k_bump);
  show_bump(w);
  set_slot_slider(w, slot_wave_height, height_scale * t.wave_height);
}

// The thumb's 0 to 255 is scaled to the value's unit and stored. Swelling, wave height, wind and
// wave length also rebuild the spectrum, as their last step, so that it sees the new value; the
// other cases do without.
void slider_dragged(gui_window* w) {
  const int32_t i = active_slider(w, slider_count);
  const float s = slot_slider_value(w, i);
  terrain& t = sea_of_scene();
  switch (i) {
    case slot_polygons:
      t.detail = budget_step * s;
      t.reset_mesh();
      break;
    case slot_swelling:
      t.choppiness = s / 255.0f;
      set_slot_label(w, i, "Wave Swelling %d%c", label_int(100.0f * t.choppiness), '%');
      rebuild_spectrum();
      break;
    case slot_bump:
      t.k_bump = s / 255.0f;
      show_bump(w);
      break;
    case slot_visibility:
      g_world.fog_sea = std::max(s, lowest_visibility);
      set_slot_label(w, i, "Underwater Visibility %3.0f", g_world.fog_sea);
      break;
    case slot_level:
      // Measured from base_level, not from the present level, so the events of one drag don't add
      // up: base 2 m and thumb 152.5 give 4.5 m however often they arrive.
      g_world.tide_alt = base_level + (s - level_middle) / level_scale;
      show_level(w);
      break;
    case slot_tide_amp:
      g_world.tide_amp = s / height_scale;
      set_slot_label(w, i, "Tide Amplitude %3.1f ft", feet_per_metre * g_world.tide_amp);
      break;
    case slot_wave_height:
      // A thumb at 0 stores 0.1 m. The label lasts until the next frame event, when show_sea_state
      // puts the actual height in its place.
      t.wave_height = std::max(s / height_scale, lowest_wave);
      set_slot_label(w, i, "Wave Height %3.1f ft", feet_per_metre * t.wave_height);
      rebuild_spectrum();
      break;
    case slot_wind_from:
      g_world.set_wind(g_world.wind_speed, s * two_pi / 255.0f);
      show_wind_from(w);
      rebuild_spectrum();
      break;
    case slot_wind_speed:
      set_wind_speed(w, std::max(s / wind_scale, lowest_wind));
      rebuild_spectrum();
      break;
    case slot_wave_length:
      t.k_swell = s / swell_scale;
      show_wave_length(w);
      rebuild_spectrum();
      break;
    case slot_red:
    case slot_green:
    case slot_blue: {
      colour_of(i) = label_int(s);
      static constexpr const char* names[] = {"Red", "Green", "Blue"};
      set_slot_label(w, i, "Water %s %d", names[i - slot_red], colour_of(i));
      fill_swatch(w);
      break;
    }
    case slot_brightness:
      t.water_brightness = s / 255.0f;
      show_brightness(w);
      break;
    default: break;
  }
}

}  // namespace

// Dragged events store a slider's value as it moves; the changed event settles the drop-down's
// choice or the level slider's new centre.
void water_settings_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_reshown: reshown(window); break;
    case event_close: hold_worker(false); break;
    case event_click: click(window); break;
    case event_draw: draw_tooltip(window); break;
    case event_frame: show_sea_state(window); break;
    case event_child_changed: child_changed(window); break;
    case event_child_dragged: slider_dragged(window); break;
    default: break;
  }
}
