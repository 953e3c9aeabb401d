// The "Video and Graphics" page: full-screen mode, colour scheme, the
// device switches and the external windows; the first of the option pages'
// tab row.
#include <cstdio>

#include "app/globals.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "gui/page_parts.h"
#include "gui/settings_parts.h"
#include "platform/gfx/gfx_system.h"

namespace {

constexpr int32_t scheme_count = 8;
// The position of a name is the value stored in g_app.color_scheme: row 2 of the scheme list,
// "Army Green", is scheme 2. Reordering the names changes what a stored number selects.
constexpr const char* scheme_names[scheme_count] = {"Air Force", "Navy Blue",  "Army Green", "Army Brown",
                                                    "Dark Blue", "Dark Green", "Dark Grey",  "Grey White"};
// Text i labels the box in rect slot i, so this order must follow rect_slot_index.
constexpr const char* box_texts[8] = {"Full Screen",     "Vertical Sync", "Anti Aliasing",  "Show Mouse",
                                      "External Camera", "External Map",  "External Radar", "External Conning"};
constexpr int32_t command_window_style = 3;
constexpr int32_t command_display_change = 11;
constexpr int32_t sound_click = 4;

// The first eight slots double as the box index: the loops over 0..7 in build and write_back use
// the loop counter as the slot, so the boxes must stay first and without gaps.
enum rect_slot_index : int32_t {
  slot_full_screen = 0,
  slot_vertical_sync,
  slot_anti_aliasing,
  slot_show_mouse,
  slot_external_camera,
  slot_external_map,
  slot_external_radar,
  slot_external_conning,
  slot_cancel,
  slot_accept,
};
enum child_slot_index : int32_t { slot_modes = 0, slot_schemes };

// What the page found and the switches it started from at its last build.
struct video_state {
  // Stays -1 when no listed mode matches the desktop's, the same value accept uses when there is
  // no mode list.
  int32_t desktop_row = -1;
  int32_t mode_count = 0;
  // The three switches are copied because write_back changes the live settings on ordinary clicks;
  // by the time of accept only these copies still tell what the page started from.
  uint8_t windowed_at_open = 1;
  uint8_t vertical_sync_at_open = 0;
  uint8_t anti_aliasing_at_open = 0;
};

video_state state;

// Every X8R8G8B8 mode of the adapter, one row each; the desktop's mode is
// remembered by its last matching row.
void fill_modes(gui_window* list) {
  state.desktop_row = -1;
  state.mode_count = 0;
  gfx_system* system = g_app.direct3d;
  // Without a device the list stays empty and mode_count 0, so accept leaves the display mode
  // alone.
  if (!system) return;
  gfx_display_mode desktop;
  if (system->get_adapter_display_mode(g_app.adapter, &desktop) != S_OK) return;
  const uint32_t count = system->get_adapter_mode_count(g_app.adapter, FMT_X8R8G8B8);
  char row[64];
  for (uint32_t i = 0; i < count; ++i) {
    gfx_display_mode m;
    // Stopping at the first failure, rather than skipping it, keeps each row number equal to the
    // adapter's mode index, which accept relies on when it looks the mode up again.
    if (system->enum_adapter_modes(g_app.adapter, FMT_X8R8G8B8, i, &m) != S_OK) break;
    std::snprintf(row, sizeof row, "%u x %u x %u hz", m.width, m.height, m.refresh_rate);
    list->add_list_item(row);
    if (m.width == desktop.width && m.height == desktop.height && m.refresh_rate == desktop.refresh_rate &&
        m.format == desktop.format)
      state.desktop_row = static_cast<int32_t>(i);
    ++state.mode_count;
  }
  if (state.desktop_row >= 0) list->select_list_item(state.desktop_row);
}

// Full Screen and Show Mouse give null because their settings, windowed and hide_mouse, hold the
// opposite of the box; build and write_back handle those two apart.
uint8_t* box_setting(int32_t slot) {
  switch (slot) {
    case slot_vertical_sync: return &g_app.use_vertical_sync;
    case slot_anti_aliasing: return &g_app.use_anti_aliasing;
    case slot_external_camera: return &g_app.use_external_camera;
    case slot_external_map: return &g_app.use_external_map;
    case slot_external_radar: return &g_app.use_external_radar;
    case slot_external_conning: return &g_app.use_external_horiz;
    default: return nullptr;
  }
}

void build(gui_window* w) {
  w->clear();
  w->open = 1;
  w->set_frame(-0.8f, -1.0f, 0.8f, 1.08f, wk_dialog);
  w->set_caption("Video and Graphics");
  add_rect(w, -0.75f, 0.8f, 0.0f, 0.88f, rk_heading, "Full Screen Modes");
  gui_window* modes = add_list(w, -0.75f, 0.1f, 0.0f, 0.8f);
  add_rect(w, 0.05f, 0.8f, 0.75f, 0.88f, rk_heading, "Color Scheme");
  gui_window* schemes = add_list(w, 0.05f, 0.1f, 0.75f, 0.8f);
  for (const char* name : scheme_names) schemes->add_list_item(name);
  if (g_app.color_scheme >= 0 && g_app.color_scheme < scheme_count) schemes->select_list_item(g_app.color_scheme);
  w->set_child_slot(0, slot_modes, modes);
  w->set_child_slot(0, slot_schemes, schemes);

  // Bottom and top of the four box rows. Boxes 0..3 fill the left column and 4..7 the right: box
  // 5, External Map, has i % 4 = 1 and so spans -0.25 to -0.15 on the right.
  const float rows[4][2] = {{-0.1f, 0.0f}, {-0.25f, -0.15f}, {-0.4f, -0.3f}, {-0.55f, -0.45f}};
  for (int32_t i = 0; i < 8; ++i) {
    const float x1 = i < 4 ? -0.65f : 0.05f, x2 = i < 4 ? -0.05f : 0.65f;
    gui_rect* box = add_rect(w, x1, rows[i % 4][0], x2, rows[i % 4][1], rk_check_box, box_texts[i]);
    box->centred = 0;
    w->set_rect_slot(0, i, box);
  }
  w->set_rect_slot(0, slot_cancel, add_rect(w, 0.1f, -0.92f, 0.6f, -0.8f, rk_picture_button_white, "Cancel"));
  w->set_rect_slot(0, slot_accept, add_rect(w, -0.5f, -0.92f, 0.0f, -0.8f, rk_picture_button_white, "Accept"));
  add_tab_row(w, options_tab_row, -1.1f, -1.0f);

  fill_modes(modes);
  w->rect_slot(0, slot_full_screen)->checked = g_app.windowed ? 0 : 1;
  w->rect_slot(0, slot_show_mouse)->checked = g_app.hide_mouse ? 0 : 1;
  for (int32_t i = 0; i < 8; ++i)
    if (uint8_t* setting = box_setting(i)) w->rect_slot(0, i)->checked = *setting ? 1 : 0;
  // An adapter without 4-sample multisampling (a software rasteriser among
  // them) shows the box empty and greyed, and it takes no clicks: the
  // device would switch the option off again at its next reset.
  if (g_app.direct3d && g_app.direct3d->check_device_multisample_type(g_app.adapter, DEVTYPE_HAL, FMT_A8R8G8B8, false,
                                                                      MULTISAMPLE_4_SAMPLES, nullptr) != S_OK)
    show_box_unavailable(w->rect_slot(0, slot_anti_aliasing));
  state.windowed_at_open = g_app.windowed;
  state.vertical_sync_at_open = g_app.use_vertical_sync;
  state.anti_aliasing_at_open = g_app.use_anti_aliasing;
}

// Stores all eight boxes at once, whichever was pressed, so a change takes hold in the settings
// before Accept; the window and device work waits for accept.
void write_back(gui_window* w) {
  for (int32_t i = 0; i < 8; ++i) {
    const gui_rect* box = w->rect_slot(0, i);
    if (!box) continue;
    if (uint8_t* setting = box_setting(i)) *setting = box->checked ? 1 : 0;
  }
  if (const gui_rect* box = w->rect_slot(0, slot_full_screen)) g_app.windowed = box->checked ? 0 : 1;
  if (const gui_rect* box = w->rect_slot(0, slot_show_mouse)) g_app.hide_mouse = box->checked ? 0 : 1;
}

void accept(gui_window* w) {
  w->open = 0;
  write_back(w);
  const gui_window* modes = w->child_slot(0, slot_modes);
  const int32_t row = modes ? modes->selected_list_index() : -1;
  // The row's own mode, as listed at the build; without a row, or with a
  // row the list no longer has, the mode stays.
  gfx_display_mode m;
  // The mode is read into a local first, so a failed lookup cannot disturb g_app.display_mode.
  if (row >= 0 && row < state.mode_count && g_app.direct3d &&
      g_app.direct3d->enum_adapter_modes(g_app.adapter, FMT_X8R8G8B8, static_cast<uint32_t>(row), &m) == S_OK)
    g_app.display_mode = m;
  // Full screen excludes the external windows. This has to follow write_back, which would set the
  // switches again from their boxes, and precede create_external_windows, which comes after the
  // settings are final.
  if (!g_app.windowed) {
    g_app.use_external_camera = 0;
    g_app.use_external_map = 0;
    g_app.use_external_radar = 0;
    g_app.use_external_horiz = 0;
  }
  g_app.create_external_windows();
  // The command is given only for a real difference. With the desktop's mode at row 12, accepting
  // row 12 with the three switches as they were gives none, while row 9 does; a change to Show
  // Mouse or an external window alone does not count.
  if (g_app.use_vertical_sync != state.vertical_sync_at_open || g_app.use_anti_aliasing != state.anti_aliasing_at_open ||
      g_app.windowed != state.windowed_at_open || row != state.desktop_row)
    g_overlay.gui_command = command_window_style;
}

void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  // A press the tab row handles ends here, before the boxes are written back.
  if (!pressed || click_tab_row(w, options_tab_row)) return;
  if (pressed == w->rect_slot(0, slot_cancel)) {
    w->open = 0;
    return;
  }
  if (pressed == w->rect_slot(0, slot_accept)) {
    accept(w);
    return;
  }
  write_back(w);
}

void scheme_changed(gui_window* w) {
  const gui_window* schemes = w->child_slot(0, slot_schemes);
  // The event does not say which list changed, so the active child is compared; a new choice in
  // the mode list is ignored here and read only by accept.
  if (!schemes || w->active_child() != schemes) return;
  const int32_t scheme = schemes->selected_list_index();
  // Choosing the current scheme again, or having no row selected, neither clicks nor gives a
  // command. Any other scheme applies at once, without Accept.
  if (scheme < 0 || scheme >= scheme_count || scheme == g_app.color_scheme) return;
  g_world.play_sound(sound_click, 0);
  g_app.color_scheme = scheme;
  g_overlay.gui_command = command_display_change;
}

}  // namespace

// Build must come first, since it fills the slots and the starting values that the click and list
// events read.
void video_page(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_child_changed: scheme_changed(window); break;
    default: break;
  }
}
