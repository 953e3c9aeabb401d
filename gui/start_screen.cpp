// The start screen: the root page shown while no cruise runs.
#include "gui/start_screen.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "app/globals.h"
#include "app/utilities.h"
#include "gui/gui.h"
#include "gui/main_pages.h"
#include "platform/fs/fs.h"
#include "platform/net/http.h"
#include "scene/scene_services.h"
#include "situations/situation_pages.h"

#ifndef KORRIN_NEWS_URL
#define KORRIN_NEWS_URL ""
#endif
#ifndef KORRIN_WEB_URL
#define KORRIN_WEB_URL ""
#endif

char start_screen_news_url[start_screen_url_size] = KORRIN_NEWS_URL;
char start_screen_web_url[start_screen_url_size] = KORRIN_WEB_URL;

namespace {

constexpr const char* last_position_file = "situations\\# Last Position.txt";
constexpr const char* last_position_picture = "situations\\# Last Position.jpg";
constexpr const char* no_last_position_text =
    "There is no last position yet: it is saved when a cruise ends. Choose Situations to start one.";

// Image resources of the screen.
constexpr int image_background = 276;  // 1920 x 1080
constexpr int image_name = 468;        // 512 x 128
constexpr int image_ship_a = 472;      // 512 x 256, alpha
constexpr int image_ship_b = 475;      // 512 x 256, alpha
constexpr int button_icons[5] = {497, 403, 402, 499, 405};
constexpr const char* button_texts[5] = {"   Situations", "   Settings", "   Help", "   Resume", "   Exit"};

// Scene sounds the screen plays.
constexpr int32_t sound_click = 4;
constexpr int32_t sound_beep = 7;

// The news: at most 5000 bytes of the page and 25 paragraphs of it.
constexpr int32_t news_size = 5000;
constexpr int32_t news_paragraphs = 25;

// The pictures drift 0.03 GUI units a second and wrap a quarter of the
// screen beyond its edges; the horn sounds once they come within 2 units.
constexpr float drift_speed = 0.03f;
constexpr float wrap_extent = 1.25f;
constexpr float horn_distance = 2.0f;
// The preview fades in at 128 alpha steps a second (about 2 s) and out at
// 256 (about 1 s).
constexpr float preview_fade_in = 128.0f;
constexpr float preview_fade_out = 256.0f;

// Slots of the window's first rect slot array.
enum slot : int32_t {
  slot_situations = 0,
  slot_settings,
  slot_help,
  slot_resume,
  slot_exit,
  slot_news,
  slot_check,
  slot_ship_a,
  slot_ship_b,
  slot_preview,
};

struct start_state {
  sound_buffer* horns[2] = {nullptr, nullptr};
  int32_t next_horn = 0;
  bool horn_played = false;
  float preview_alpha = 0;
  std::unique_ptr<http_request> news_request;
  char news_text[news_size] = {};
  bool news_held = false;
  float cruise_hour = -1.0f;
};

start_state state;

gui_window* top_of(gui_window* w) {
  while (w && w->parent) w = w->parent;
  return w;
}

// A notice in the GUI root the asking page belongs to.
void show_notice(gui_window* owner, const char* caption, const char* text) {
  gui* root = dynamic_cast<gui*>(top_of(owner));
  (root ? root : &g_gui)->message_box(owner, caption, text, 1, 0, "");
}

void release_horns() {
  for (sound_buffer*& b : state.horns) g_sound.release_buffer(&b);
}

void load_horns() {
  release_horns();
  if (!g_sound.sound_on || !g_sound.device_ready) return;
  static const char* const files[2] = {"sounds\\horn2.wav", "sounds\\horn3.wav"};
  for (int i = 0; i < 2; ++i)
    if (g_sound.load_wave(files[i], &state.horns[i])) g_sound.set_volume(state.horns[i], g_sound.volume_sounds);
}

// Shows what the news box holds: the box is seen only with fetched news.
void show_news(gui_window* w) {
  gui_rect* box = w->rect_slot(0, slot_news);
  if (!box) return;
  box->set_text(state.news_held ? state.news_text : "");
  box->visible = state.news_held ? 1 : 0;
}

void drop_news_request() {
  if (state.news_request) state.news_request->cancel();
  // The request's destructor joins its thread.
  state.news_request.reset();
}

// Starts a fetch unless one is under way already; without an address the
// box only hides.
void fetch_news(gui_window* w) {
  if (state.news_request) return;
  state.news_held = false;
  state.news_text[0] = 0;
  show_news(w);
  if (!start_screen_news_url[0]) return;
  state.news_request = std::make_unique<http_request>();
  if (!state.news_request->start(start_screen_news_url, utilities::web_text_options(news_size)))
    state.news_request.reset();
}

void poll_news(gui_window* w) {
  if (!state.news_request || !state.news_request->done()) return;
  state.news_held = utilities::web_reply_to_text(state.news_request->response(), state.news_text, news_size,
                                                 news_paragraphs);
  state.news_request.reset();
  show_news(w);
}

float half_width() { return g_overlay.base_text_scale_x; }
float half_height() { return g_overlay.base_text_scale_y; }

gui_rect* add(gui_window* w, float x1, float y1, float x2, float y2, int32_t kind) {
  w->add_rect();
  gui_rect* r = w->last_rect();
  if (r) r->set_kind(x1, y1, x2, y2, kind);
  return r;
}

void build(gui_window* w) {
  const float W = half_width(), H = half_height();
  w->clear();
  w->open = 1;
  g_app.at_start_screen = 1;
  w->reset(-W, -H, W, H, wk_panel);
  w->fade_in = 1;

  gui_rect* r = add(w, -W, -H, W, H, rk_picture);
  r->framed = 0;
  g_overlay.load_resource_texture(image_background, &r->texture, 0);
  r = add(w, 0.4f * W, 0.65f * H, 0.9f * W, 0.9f * H, rk_picture);
  r->framed = 0;
  g_overlay.load_resource_texture(image_name, &r->texture, 0);
  r = add(w, -0.15f * W, 0, 0.15f * W, 0.3f * H, rk_picture);
  r->framed = 0;
  r->scrolls = 1;
  r->offset_x = -W;
  g_overlay.load_resource_texture(image_ship_a, &r->texture, 0);
  w->set_rect_slot(0, slot_ship_a, r);
  r = add(w, -0.2f * W, 0, 0.2f * W, 0.25f * H, rk_picture);
  r->framed = 0;
  r->scrolls = 1;
  r->offset_x = W;
  g_overlay.load_resource_texture(image_ship_b, &r->texture, 0);
  w->set_rect_slot(0, slot_ship_b, r);

  char label[128];
  std::snprintf(label, sizeof label, "%s - %s", g_app.product_name, g_app.version_text);
  r = add(w, W - 1.0f, H - 0.18f, W - 0.1f, H - 0.1f, rk_label);
  r->set_text(label);
  r->set_text_colour(255, 255, 255, 255);

  for (int i = 0; i < 5; ++i) {
    const float step = 0.24f * H * static_cast<float>(i);
    r = add(w, -0.9f * W, 0.52f * H - step, -0.65f * W, 0.7f * H - step, rk_button);
    r->set_text(button_texts[i]);
    r->centred = 0;
    r->left_aligned = 1;
    r->font_4 = 1;
    r->fill_colour[3] = 128;
    g_overlay.load_resource_texture(button_icons[i], &r->icon, 0);
    w->set_rect_slot(0, slot_situations + i, r);
  }

  const float news_x1 = 0.95f * W - 2.5f, news_y1 = -0.2f * H, news_x2 = 0.95f * W, news_y2 = 0.6f * H;
  r = add(w, news_x1, news_y1, news_x2, news_y2, rk_text);
  r->set_fill_colour(0, 128, 255, 32);
  r->font_1 = 1;
  r->filled = 1;
  r->framed = 1;
  r->hover_active = 1;
  r->visible = 0;
  w->set_rect_slot(0, slot_news, r);

  r = add(w, 0.95f * W - 0.6f, -0.95f * H, 0.95f * W - 0.05f, 0.1f - 0.95f * H, rk_check_box);
  r->set_text("Check the news");
  r->font_1 = 1;
  // Read over the dark sea of the picture.
  r->set_text_colour(255, 255, 255, 255);
  r->checked = g_app.check_the_news;
  w->set_rect_slot(0, slot_check, r);

  r = add(w, news_x1, news_y1, news_x2, news_y2, rk_picture_button_white);
  // Without a last position (the first start) or its picture the preview
  // says so instead of showing an empty panel.
  if (!fs_exists(last_position_file))
    r->set_text(no_last_position_text);
  else if (!fs_exists(last_position_picture) || !g_overlay.reload_texture(last_position_picture, &r->texture))
    r->set_text("The last position has no picture");
  r->visible = 0;
  r->framed = 1;
  r->on_top = 1;
  w->set_rect_slot(0, slot_preview, r);
  state.preview_alpha = 0;

  // A rebuild (a new screen size) keeps the news and a request in flight.
  if (g_app.check_the_news && !state.news_held)
    fetch_news(w);
  else
    show_news(w);

  load_horns();
  g_world.play_music_file("music\\ocean_waves.mp3", true);
  w->frame_events = 1;
}

void click_sound(int32_t sound) {
  g_world.stop_music();
  g_world.play_sound(sound, 0);
}

void click(gui_window* w) {
  const gui_rect* pressed = w->pressed_rect();
  if (!pressed) return;
  static const page_handler dialogs[5] = {select_situation_page, video_page, keys_page, nullptr, quit_page};
  for (int i = 0; i < 5; ++i) {
    if (pressed != w->rect_slot(0, slot_situations + i) || i == slot_resume) continue;
    click_sound(sound_click);
    w->open_page(dialogs[i]);
    return;
  }
  if (pressed == w->rect_slot(0, slot_resume)) {
    if (!fs_exists(last_position_file)) {
      // The music plays on: nothing starts.
      g_world.play_sound(sound_click, 0);
      show_notice(w, "Resume", no_last_position_text);
      return;
    }
    click_sound(sound_click);
    start_cruise_from_file(w, last_position_file);
    return;
  }
  if (pressed == w->rect_slot(0, slot_news)) {
    if (!start_screen_web_url[0]) return;
    click_sound(sound_beep);
    shell_open(start_screen_web_url);
    return;
  }
  if (pressed == w->rect_slot(0, slot_check)) {
    g_world.stop_music();
    g_app.check_the_news = pressed->checked;
    if (g_app.check_the_news) {
      fetch_news(w);
    } else {
      drop_news_request();
      state.news_held = false;
      show_news(w);
    }
  }
}

void drift_and_fade(gui_window* w) {
  const float dt = g_world.frame_time;
  gui_rect* a = w->rect_slot(0, slot_ship_a);
  gui_rect* b = w->rect_slot(0, slot_ship_b);
  if (a && b) {
    if (!state.horn_played && b->offset_x - a->offset_x < horn_distance) {
      g_sound.play_once(state.horns[state.next_horn]);
      state.next_horn ^= 1;
      state.horn_played = true;
    }
    const float edge = wrap_extent * half_width();
    a->offset_x += drift_speed * dt;
    if (a->offset_x > edge) {
      a->offset_x = -edge;
      state.horn_played = false;
    }
    b->offset_x -= drift_speed * dt;
    if (b->offset_x < -edge) {
      b->offset_x = edge;
      state.horn_played = false;
    }
  }
  if (gui_rect* preview = w->rect_slot(0, slot_preview)) {
    const gui_rect* hovered = w->hovered_rect();
    if (hovered && hovered == w->rect_slot(0, slot_resume))
      state.preview_alpha = std::min(state.preview_alpha + preview_fade_in * dt, 255.0f);
    else
      state.preview_alpha = std::max(state.preview_alpha - preview_fade_out * dt, 0.0f);
    preview->fill_colour[3] = static_cast<int32_t>(state.preview_alpha);
    preview->visible = state.preview_alpha > 0 ? 1 : 0;
  }
  poll_news(w);
}

}  // namespace

void start_screen(gui_window* window, int event) {
  switch (event) {
    case event_build: build(window); break;
    case event_click: click(window); break;
    case event_frame: drift_and_fade(window); break;
    case event_close:
      // The news page is not waited for once the screen goes.
      drop_news_request();
      state.news_held = false;
      if (g_sound.device_ready) release_horns();
      break;
    default: break;
  }
}

sound_buffer* start_screen_horn(int32_t index) { return index == 0 || index == 1 ? state.horns[index] : nullptr; }

bool start_screen_news_pending() { return state.news_request != nullptr; }

void cancel_start_screen_news() {
  drop_news_request();
  state.news_held = false;
  state.news_text[0] = 0;
}

void release_start_screen_sounds() { release_horns(); }

void set_cruise_start_hour(float hour) { state.cruise_hour = hour; }

bool start_cruise_from_file(gui_window* owner, const char* path) {
  if (!g_scene.load_situation(path)) {
    // Nothing changed: the start screen stays, or the cruise that was
    // running runs on, and the notice says why.
    char text[300];
    std::snprintf(text, sizeof text, "The situation could not be loaded from \"%s\".",
                  path ? fs_native_path(path).c_str() : "");
    const bool resume = path && std::strcmp(path, last_position_file) == 0;
    // The last position asked for (--resume) before any cruise ended.
    const bool no_last_position = resume && !fs_exists(path);
    show_notice(owner, resume ? "Resume" : "Load Situation", no_last_position ? no_last_position_text : text);
    return false;
  }
  g_overlay.gui_command = 1;
  g_app.at_start_screen = 0;
  if (g_app.resume_realtime) g_world.sync_clock_to_local_time(true, true);
  if (state.cruise_hour >= 0.0f) {
    // The hour asked for is the local clock where the camera starts: that
    // place's time zone first, or the first frame would move the clock.
    follow_time_zone(g_world);
    g_world.time_of_day = state.cruise_hour;
    g_world.wrap_time_of_day();
    state.cruise_hour = -1.0f;
  }
  return true;
}
