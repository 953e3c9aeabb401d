// The application object's device part on headless windows (null devices):
// creation and its fallbacks, the presentation parameters, the adapter
// report, window placement, resets and the render-target helpers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/globals.h"
#include "app/win_main.h"
#include "platform/gfx/gfx.h"

namespace {

// Splits the log at its newlines. getline drops the newline that ends the text without adding an
// empty entry, so "a\n\n" gives "a" and "", and an empty string in an expected list stands for a
// blank line.
std::vector<std::string> log_lines() {
  std::vector<std::string> lines;
  std::istringstream in(g_app.log_text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Counts log lines by their beginning. The callers' error prefixes stop right after "line ", so
// the source line number that follows may change without breaking a test.
size_t count_lines_starting(const std::string& prefix) {
  size_t n = 0;
  // With a start position of 0, rfind can match at the front of the line and nowhere else, which
  // makes it a prefix test.
  for (const std::string& line : log_lines())
    if (line.rfind(prefix, 0) == 0) ++n;
  return n;
}

// Gives a test a clean g_app, default hooks and one real window, but no device. The tests call
// create_device themselves, because the hooks and options it reads have to be set before it runs.
struct device_test : ::testing::Test {
  void SetUp() override {
    set_headless(true);
    win_shutdown();
    // Hooks, key states and window classes belong to the process, not to the fixture object, so
    // they are put back both here and in TearDown. A test that stops at a fatal assertion then
    // leaves nothing for the next one.
    gfx_reset_test_hooks();
    g_app.reset();
    set_key_state(VK_LBUTTON, false);
    window_class cls;
    cls.proc = def_window_proc;
    std::strcpy(cls.class_name, "device_test");
    register_class(cls);
    g_app.main_window = create_window(0, "device_test", "Marivane", WS_OVERLAPPEDWINDOW, 0, 0, 808, 627, nullptr);
    ASSERT_NE(g_app.main_window, nullptr);
  }
  void TearDown() override {
    // The device goes first, while the window it was created on still exists; the window class
    // goes last, after win_shutdown.
    g_app.release_device();
    g_app.reset();
    gfx_reset_test_hooks();
    set_key_state(VK_LBUTTON, false);
    win_shutdown();
    unregister_class("device_test");
  }
  // Drops the messages the window calls queued (sizes, a quit).
  static void drain() {
    win_msg m;
    // The last argument takes the message off the queue. Without it the loop would see the same
    // message again and not end.
    while (peek_message(&m, nullptr, 0, 0, true)) {
    }
  }
};

TEST_F(device_test, anti_aliasing_follows_what_the_adapter_offers) {
  struct row {
    bool refuse;
    uint8_t expect_option;
    uint32_t expect_samples;
  };
  // When the adapter refuses multisampling, create_device writes 0 back into use_anti_aliasing.
  // That is why the option is set to 1 again for each row.
  for (const row& r : {row{false, 1, MULTISAMPLE_4_SAMPLES}, row{true, 0, MULTISAMPLE_NONE}}) {
    SCOPED_TRACE(r.refuse);
    gfx_hooks().refuse_multisample = r.refuse;
    // A hardware name is needed here: on a software rasteriser anti-aliasing is dropped for
    // another reason, and the first row would fail whatever the refusal hook says.
    gfx_hooks().renderer = "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)";
    g_app.use_anti_aliasing = 1;
    ASSERT_TRUE(g_app.create_device());
    EXPECT_EQ(g_app.use_anti_aliasing, r.expect_option);
    EXPECT_EQ(g_app.can_fsaa, r.expect_option);
    EXPECT_EQ(g_app.present_parameters.multisample_type, r.expect_samples);
    EXPECT_EQ(g_app.device->params_.multisample_type, r.expect_samples);
    g_app.release_device();
  }
}

// An environment variable as a test sets it (null: unset), restored after.
class environment_variable {
 public:
  environment_variable(const char* name, const char* value) : name_(name) {
    // The old value is copied into a string, because the pointer from getenv may not survive the
    // setenv that follows. The comma puts both assignments under the if.
    if (const char* before = std::getenv(name)) before_ = before, had_ = true;
    set(value);
  }
  // had_ tells a variable that was unset from one that was set to an empty text, so the former is
  // removed again and not left behind empty.
  ~environment_variable() { set(had_ ? before_.c_str() : nullptr); }
  environment_variable(const environment_variable&) = delete;
  environment_variable& operator=(const environment_variable&) = delete;
  void set(const char* value) {
    if (value)
      setenv(name_, value, 1);
    else
      unsetenv(name_);
  }

 private:
  // The pointer is kept, not the text, so the name must outlive the object; the string literals
  // passed in this file do.
  const char* name_;
  std::string before_;
  bool had_ = false;
};

// Each of the software rasteriser's lighter defaults is had all the same
// through its own variable, and a GPU has both.
TEST_F(device_test, a_software_rasteriser_leaves_anti_aliasing_and_shadows_out_unless_the_user_asks_for_them) {
  struct row {
    const char* renderer;
    const char* software_msaa;     // the variables' values, null: unset
    const char* software_shadows;
    uint8_t expect_msaa, expect_shadows;
  };
  // The value "0" counts like an unset variable, and "1" in one variable leaves the other default
  // alone. The GPU of the last row has LLVM in its name too, so taking that word for the sign of a
  // software rasteriser would fail there.
  const row rows[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", nullptr, nullptr, 0, 0},
      {"softpipe", nullptr, nullptr, 0, 0},
      {"Mesa X11 swrast", nullptr, nullptr, 0, 0},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "0", "0", 0, 0},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", "1", nullptr, 1, 0},
      {"llvmpipe (LLVM 15.0.6, 256 bits)", nullptr, "1", 0, 1},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", nullptr, nullptr, 1, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.renderer) + ", variables " + (r.software_msaa ? r.software_msaa : "unset") + " " +
                 (r.software_shadows ? r.software_shadows : "unset"));
    // Both objects live for one pass of the loop, so the variables are back to their former values
    // before the next row sets its own.
    environment_variable msaa("KORRIN_SOFTWARE_MSAA", r.software_msaa);
    environment_variable shadows("KORRIN_SOFTWARE_SHADOWS", r.software_shadows);
    gfx_hooks().renderer = r.renderer;
    g_app.use_anti_aliasing = 1;
    g_app.use_shadow = 1;
    // Ending the text at its first character empties the log, so the line counts below belong to
    // this row alone.
    g_app.log_text[0] = 0;
    ASSERT_TRUE(g_app.create_device());
    EXPECT_EQ(g_app.use_anti_aliasing, r.expect_msaa);
    EXPECT_EQ(g_app.can_fsaa, r.expect_msaa);
    EXPECT_EQ(g_app.device->params_.multisample_type, r.expect_msaa ? MULTISAMPLE_4_SAMPLES : MULTISAMPLE_NONE);
    EXPECT_EQ(count_lines_starting("Adapter Cant do FullSceneAntiAliasing"), r.expect_msaa ? 0u : 1u);
    EXPECT_EQ(count_lines_starting("Adapter Can do FullSceneAntiAliasing"), r.expect_msaa ? 1u : 0u);
    // The two options are treated differently: use_anti_aliasing is overwritten with the outcome,
    // while for shadows the outcome goes to can_shadows and use_shadow stays as chosen.
    EXPECT_EQ(g_app.can_shadows, r.expect_shadows);
    EXPECT_EQ(g_app.use_shadow, 1) << "the user's choice of shadows is kept";
    EXPECT_EQ(count_lines_starting("Shadows are left out on a software rasteriser (KORRIN_SOFTWARE_SHADOWS=1 draws "
                                   "them)"),
              r.expect_shadows ? 0u : 1u);
    g_app.release_device();
    // A device asked for four samples outright is refused alike.
    gfx_present_parameters p = gfx_windowed_present_parameters(64, 64, g_app.main_window);
    p.multisample_type = MULTISAMPLE_4_SAMPLES;
    gfx_system* system = gfx_create_system(32);
    gfx_device* device = nullptr;
    // This call goes past g_app, so it shows that the device creation itself refuses the samples,
    // not just the option handling in create_device. The pointer starts null, which lets the
    // release below be skipped after a refusal.
    EXPECT_EQ(system->create_device(0, DEVTYPE_HAL, g_app.main_window, 0, &p, &device) == S_OK, r.expect_msaa == 1);
    if (device) device->release();
    system->release();
  }
}

TEST_F(device_test, depth_format_falls_back_when_no_stencil_format_passes) {
  struct row {
    uint8_t want_stencil;
    pixel_format refused;
    pixel_format expect_format;
    uint8_t expect_shadow_volume;
  };
  // With a stencil wanted, D24S8 is taken if it passes and otherwise D24X8, which costs the shadow
  // volumes. Without the wish the depth format is plain D16, although nothing is refused.
  const row rows[] = {
      {1, FMT_UNKNOWN, FMT_D24S8, 1},
      {1, FMT_D24S8, FMT_D24X8, 0},  // and D24X4S4 is no depth format here
      {0, FMT_UNKNOWN, FMT_D16, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.refused));
    // The same slot is written for each row, so FMT_UNKNOWN in the last row also lifts the refusal
    // of D24S8 from the row before.
    gfx_hooks().refused_formats[0] = r.refused;
    g_app.want_stencil = r.want_stencil;
    ASSERT_TRUE(g_app.create_device());
    EXPECT_EQ(g_app.present_parameters.auto_depth_stencil_format, r.expect_format);
    EXPECT_TRUE(g_app.present_parameters.enable_auto_depth_stencil);
    EXPECT_EQ(g_app.can_shadow_volume, r.expect_shadow_volume);
    // The discard flag goes together with the stencil: the rows that end without one must not
    // carry it.
    EXPECT_EQ((g_app.present_parameters.flags & PRESENTFLAG_DISCARD_DEPTHSTENCIL) != 0, r.expect_shadow_volume != 0);
    g_app.release_device();
  }
}

TEST_F(device_test, windowed_parameters_take_the_client_size_and_the_sync_option) {
  g_app.use_vertical_sync = 0;
  ASSERT_TRUE(g_app.create_device());
  win_rect client;
  get_client_rect(g_app.main_window, &client);
  // A client rectangle starts at (0, 0), so its right and bottom are the width and height
  // themselves.
  EXPECT_EQ(g_app.present_parameters.back_buffer_width, static_cast<uint32_t>(client.right));
  EXPECT_EQ(g_app.present_parameters.back_buffer_height, static_cast<uint32_t>(client.bottom));
  EXPECT_EQ(g_app.present_parameters.back_buffer_format, g_app.display_mode.format);
  EXPECT_EQ(g_app.present_parameters.presentation_interval, PRESENT_INTERVAL_IMMEDIATE);
  EXPECT_EQ(g_app.present_parameters.full_screen_refresh_rate, 0u);
  g_app.use_vertical_sync = 1;
  g_app.windowed = 0;
  // The mode is filled in by hand and build_present_parameters called directly, so the full-screen
  // values are checked without resetting the device. The 75 Hz must arrive as the refresh rate,
  // which is 0 in a window.
  g_app.display_mode = gfx_display_mode{1024, 768, 75, FMT_X8R8G8B8};
  g_app.build_present_parameters();
  EXPECT_EQ(g_app.present_parameters.presentation_interval, PRESENT_INTERVAL_DEFAULT);
  EXPECT_EQ(g_app.present_parameters.back_buffer_width, 1024u);
  EXPECT_EQ(g_app.present_parameters.full_screen_refresh_rate, 75u);
  EXPECT_FALSE(g_app.present_parameters.windowed);
}

TEST_F(device_test, failed_creation_retries_with_software_vertex_processing) {
  // One failure uses up the first attempt, so the device comes from the second, and the log holds
  // one error line.
  gfx_hooks().create_device_failures = 1;
  ASSERT_TRUE(g_app.create_device());
  ASSERT_NE(g_app.device, nullptr);
  EXPECT_EQ(g_app.behaviour_flags, CREATE_SOFTWARE_VERTEXPROCESSING);
  // g_app keeps the vertex processing flag alone, while the device was also given
  // CREATE_MULTITHREADED; the two fields are therefore not equal.
  EXPECT_EQ(g_app.device->behaviour_flags_, CREATE_SOFTWARE_VERTEXPROCESSING | CREATE_MULTITHREADED);
  EXPECT_EQ(count_lines_starting("D3DERR_NOTAVAILABLE d3d_app line "), 1u);
  // The report follows the successful second attempt.
  EXPECT_EQ(count_lines_starting("Adapter is "), 1u);
}

TEST_F(device_test, creation_failures_end_start_up) {
  // Two failures cover the first attempt and the software retry. Both are logged, and the adapter
  // report is not written because no device came of it.
  gfx_hooks().create_device_failures = 2;
  EXPECT_FALSE(g_app.create_device());
  EXPECT_EQ(g_app.device, nullptr);
  EXPECT_NE(g_app.direct3d, nullptr);  // left for the destructor
  EXPECT_EQ(count_lines_starting("D3DERR_NOTAVAILABLE d3d_app line "), 2u);
  EXPECT_EQ(count_lines_starting("Adapter is "), 0u);
  g_app.release_device();

  // No system object at all: false, and not a word in the log.
  gfx_hooks().fail_create_system = true;
  // Emptied so that the two error lines from above cannot hide whether the second call wrote
  // anything.
  g_app.log_text[0] = 0;
  EXPECT_FALSE(g_app.create_device());
  EXPECT_EQ(g_app.direct3d, nullptr);
  EXPECT_STREQ(g_app.log_text, "");
}

TEST_F(device_test, the_report_lists_every_capability_and_the_volume_cap_comes_after_it) {
  gfx_caps caps;
  caps.raster_caps = PRASTERCAPS_FOGVERTEX | PRASTERCAPS_FOGTABLE;  // table fog needs z or w fog too
  caps.texture_op_caps = TEXOPCAPS_BUMPENVMAP;
  // The sides differ on purpose: the report gives the smaller one, so 4096 x 2048 must read 2048.
  caps.max_texture_width = 4096;
  caps.max_texture_height = 2048;
  caps.max_volume_extent = 2048;
  caps.max_simultaneous_textures = 4;
  caps.max_texture_blend_stages = 6;
  caps.max_user_clip_planes = 6;
  caps.max_active_lights = 8;
  // The highest index of 65535 still fits in 16 bits, so the report must deny 32-bit index
  // buffers.
  caps.max_vertex_index = 65535;
  // The report joins major and minor into one number: 3.0 reads 30 and 1.1 reads 11.
  caps.vertex_shader_version = vertex_shader_version(3, 0);
  caps.pixel_shader_version = pixel_shader_version(1, 1);
  gfx_hooks().fake_caps = true;
  gfx_hooks().caps = caps;
  gfx_hooks().texture_memory_mb = 256;
  gfx_hooks().video_memory_mb = 256;
  gfx_hooks().refused_formats[0] = FMT_V8U8;
  ASSERT_TRUE(g_app.create_device());
  // The whole log is compared, so an added line, a changed order or a lost blank line fails the
  // test, not just a wrong value.
  const std::vector<std::string> expected = {
      "",
      "------------------------------------------------",
      "Adapter is OpenGL device",
      "Texture memory = 256 MB",
      "Video memory = 256 MB",
      "",
      "Max texture size = 2048",
      "Max volume size = 2048",
      "Max textures = 4",
      "Max stages = 6",
      "Max clip planes = 6",
      "Max active lights = 8",
      "",
      "Vertex Shader Version = 30",
      "Pixel Shader Version = 11",
      "",
      "Adapter Can do A8R8G8B8",
      "Adapter Cant do V8U8",
      "",
      "Adapter Can do VertexFog",
      "Adapter Cant do TableFog",
      "Adapter Can do BumpMaps",
      "Adapter Can do Shaders",
      "Adapter Cant do VolumeTex",
      "Adapter Can do ShadowVolume",
      "Adapter Cant do 32BitIndexBuffers",
      "Adapter Can do FullSceneAntiAliasing",
      "------------------------------------------------",
      "",
  };
  EXPECT_EQ(log_lines(), expected);
  // The report above still says 2048, the figure of the caps; the field holds 512 because 256 MB
  // of memory lowers it afterwards.
  EXPECT_EQ(g_app.max_volume_size, 512);
}

TEST_F(device_test, volume_size_is_capped_by_the_smaller_memory) {
  struct row {
    uint32_t texture_mb, video_mb, extent;
    int32_t expect;
  };
  // The result is the smaller of the device's own extent and a cap that follows the memory. With
  // 1024 MB in both figures the cap is 1024, so an extent of 2048 is cut to 1024 while one of 300
  // passes unchanged.
  const row rows[] = {
      {256, 256, 2048, 512},
      {1024, 1024, 2048, 1024},
      {1024, 0, 2048, 512},  // no video memory figure: the small cap
      {1024, 1024, 300, 300},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.video_mb);
    gfx_caps caps;
    caps.max_volume_extent = r.extent;
    gfx_hooks().fake_caps = true;
    gfx_hooks().caps = caps;
    gfx_hooks().texture_memory_mb = r.texture_mb;
    gfx_hooks().video_memory_mb = r.video_mb;
    ASSERT_TRUE(g_app.create_device());
    EXPECT_EQ(g_app.max_volume_size, r.expect);
    g_app.release_device();
  }
}

TEST_F(device_test, window_mode_one_centres_or_fills_the_screen) {
  const int sw = g_app.screen_width, sh = g_app.screen_height;
  struct row {
    int width, height;
    win_rect expect;
    bool maximised;
  };
  // The configured size is that of the whole window, frame included. On a screen of 1024 x 768,
  // for instance, 800 x 600 would span 112 to 912 across and 84 to 684 down. The last row leaves
  // its rectangle empty, as it is checked by width alone.
  const row rows[] = {
      // 40 pixels narrower than the screen: x would be 20, so it takes the full width.
      {sw - 40, 600, {0, (sh - 600) / 2, sw, (sh - 600) / 2 + 600}, false},
      {800, 600, {(sw - 800) / 2, (sh - 600) / 2, (sw - 800) / 2 + 800, (sh - 600) / 2 + 600}, false},
      {sw, sh, {}, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.width);
    g_app.window_mode = 1;
    // Starts from the opposite value, so the expectation below shows that apply_window_mode sets
    // the flag itself.
    g_app.windowed = 0;
    g_app.window_width = r.width;
    g_app.window_height = r.height;
    g_app.apply_window_mode();
    EXPECT_EQ(g_app.windowed, 1);
    win_rect rc;
    get_window_rect(g_app.main_window, &rc);
    if (r.maximised) {
      win_rect area;
      get_work_area(&area);
      // A maximised window hangs its frame over both sides of the work area, which makes it two
      // frame widths wider.
      EXPECT_EQ(rc.right - rc.left, area.right - area.left + 2 * get_system_metrics(SM_CXFRAME));
    } else {
      EXPECT_EQ(rc.left, r.expect.left);
      EXPECT_EQ(rc.top, r.expect.top);
      EXPECT_EQ(rc.right, r.expect.right);
      EXPECT_EQ(rc.bottom, r.expect.bottom);
    }
  }
}

TEST_F(device_test, full_screen_mode_takes_the_configured_size) {
  // The device has to exist before the mode changes, because the test goes on to check that the
  // new size reached the device and not just g_app's parameters.
  ASSERT_TRUE(g_app.create_device());
  g_app.window_mode = 0;
  g_app.window_width = 1024;
  g_app.window_height = 768;
  g_app.apply_window_mode();
  EXPECT_EQ(g_app.windowed, 0);
  EXPECT_EQ(get_window_style(g_app.main_window), WS_POPUP);
  EXPECT_FALSE(g_app.present_parameters.windowed);
  EXPECT_EQ(g_app.device->params_.back_buffer_width, 1024u);
  EXPECT_EQ(g_app.device->params_.back_buffer_height, 768u);
  // In full screen the size messages of the window reset nothing, but they
  // still end the GUI's keyboard captures.
  uint32_t resets = gfx_hooks().resets_tried;
  // All three captures are switched on, so the sum checked below drops to 0 when each of them has
  // been cleared.
  g_gui_context.edit_mode = g_gui_context.key_focus = g_gui_context.type_ahead_pending = 1;
  EXPECT_FALSE(g_scene.reset_device());
  EXPECT_EQ(gfx_hooks().resets_tried, resets);
  EXPECT_EQ(g_gui_context.edit_mode + g_gui_context.key_focus + g_gui_context.type_ahead_pending, 0);
}

TEST_F(device_test, place_window_frames_the_mode_around_the_client_area) {
  gfx_hooks().display_mode = gfx_display_mode{1280, 1024, 60, FMT_X8R8G8B8};
  ASSERT_TRUE(g_app.create_device());
  const int fx = get_system_metrics(SM_CXFRAME), fy = get_system_metrics(SM_CYFRAME);
  const int caption = get_system_metrics(SM_CYCAPTION);
  struct row {
    uint32_t width, height;
    win_rect expect;
  };
  // Here the mode gives the client area, and frame and caption come on top, unless it equals the
  // display and fills it from (0, 0). With a frame of 4 and a caption of 19, 800 x 600 gives a
  // window of 808 x 627 at (236, 198). A right or bottom of 0 tells the checks below to work out
  // the size that way.
  const row rows[] = {
      {1280, 1024, {0, 0, 1280, 1024}},
      {800, 600, {(1280 - 800 - 2 * fx) / 2, (1024 - 600 - 2 * fy - caption) / 2, 0, 0}},
      // Larger than the display: negative offsets.
      {1280, 1200, {(1280 - 1280 - 2 * fx) / 2, (1024 - 1200 - 2 * fy - caption) / 2, 0, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.height);
    g_app.display_mode.width = r.width;
    g_app.display_mode.height = r.height;
    g_app.place_window();
    win_rect rc;
    get_window_rect(g_app.main_window, &rc);
    EXPECT_EQ(rc.left, r.expect.left);
    EXPECT_EQ(rc.top, r.expect.top);
    EXPECT_EQ(rc.right - rc.left, r.expect.right ? r.expect.right : static_cast<int>(r.width) + 2 * fx);
    EXPECT_EQ(rc.bottom - rc.top, r.expect.bottom ? r.expect.bottom : static_cast<int>(r.height) + 2 * fy + caption);
  }
}

TEST_F(device_test, a_border_drag_resets_the_device_once_after_the_button_is_up) {
  ASSERT_TRUE(g_app.create_device());
  // Clears what creating the window and the device queued, so the messages that follow come from
  // the move.
  drain();
  const uint32_t resets = gfx_hooks().resets_tried;
  set_key_state(VK_LBUTTON, true);
  move_window(g_app.main_window, 0, 0, 640, 480, true);
  // With the button held the request is just noted: the call answers true and sets reset_pending,
  // but the count of tried resets stays the same.
  EXPECT_TRUE(g_scene.reset_device());
  EXPECT_EQ(g_app.reset_pending, 1);
  EXPECT_EQ(gfx_hooks().resets_tried, resets);

  // The main loop asks every frame; the button comes up after the second.
  static int frames;
  // The counter is static because the lambdas below capture nothing and could not reach a local.
  // It is zeroed by hand, since a static keeps its value when the test runs again.
  frames = 0;
  const frame_steps steps{
      [] {},
      [] {
        if (++frames == 2) set_key_state(VK_LBUTTON, false);
        // The loop runs three frames past the release of the button, which leaves room for a
        // second reset to show up in the count.
        if (frames == 5) post_quit_message(0);
      },
      [] { return g_scene.reset_device(); },
      [](uint32_t) {},
  };
  // Takes away the messages of the move, so the reset in the loop must come from reset_pending and
  // not from a size message still waiting.
  drain();
  run_message_loop(steps);
  EXPECT_EQ(gfx_hooks().resets_tried, resets + 1);
  EXPECT_EQ(g_app.reset_pending, 0);
  win_rect client;
  get_client_rect(g_app.main_window, &client);
  // The back buffer follows the client area, which is smaller than the 640 x 480 given to
  // move_window by the frame and caption.
  EXPECT_EQ(g_app.device->params_.back_buffer_width, static_cast<uint32_t>(client.right));
  EXPECT_EQ(g_app.device->params_.back_buffer_height, static_cast<uint32_t>(client.bottom));
}

TEST_F(device_test, a_failed_reset_halts_and_quits) {
  ASSERT_TRUE(g_app.create_device());
  // Empties the queue first, so a quit message found below was posted by the failed reset.
  drain();
  gfx_hooks().reset_failures = 1;
  gfx_hooks().reset_result = D3DERR_DEVICELOST;
  EXPECT_FALSE(g_app.resize_device());
  EXPECT_EQ(g_app.halted, 1);
  EXPECT_EQ(count_lines_starting("D3DERR_DEVICELOST scene_proxie line "), 1u);
  win_msg m;
  // The queue is read to its end and a quit is remembered, as other messages may come before or
  // after it.
  bool quit = false;
  while (peek_message(&m, nullptr, 0, 0, true)) quit = quit || m.message == WM_QUIT;
  EXPECT_TRUE(quit);
}

TEST_F(device_test, render_target_helpers_never_recreate_a_filled_slot) {
  ASSERT_TRUE(g_app.create_device());
  gfx_surface* surface = nullptr;
  gfx_texture* target_texture = nullptr;
  gfx_render_to_surface* rts = nullptr;
  gfx_texture* filled = nullptr;
  ASSERT_TRUE(g_app.create_render_target(&surface, 64, 32, FMT_A8R8G8B8));
  ASSERT_TRUE(g_app.create_render_target_texture(&target_texture, 64, 32, FMT_A8R8G8B8));
  ASSERT_TRUE(g_app.create_render_to_surface(&rts, 64, 32, FMT_A8R8G8B8));
  ASSERT_TRUE(g_app.create_filled_texture(&filled, 4, 2, true, 0x80402010u));
  // The first objects are remembered, and the second calls ask for other sizes. A helper that
  // replaced a filled slot would show up as a changed pointer, and one that took another reference
  // as a count above 1.
  gfx_surface* first_surface = surface;
  gfx_texture* first_texture = target_texture;
  gfx_render_to_surface* first_rts = rts;
  gfx_texture* first_filled = filled;
  EXPECT_TRUE(g_app.create_render_target(&surface, 128, 128, FMT_A8R8G8B8));
  EXPECT_TRUE(g_app.create_render_target_texture(&target_texture, 128, 128, FMT_A8R8G8B8));
  EXPECT_TRUE(g_app.create_render_to_surface(&rts, 128, 128, FMT_A8R8G8B8));
  EXPECT_TRUE(g_app.create_filled_texture(&filled, 8, 8, false, 0));
  EXPECT_EQ(surface, first_surface);
  EXPECT_EQ(target_texture, first_texture);
  EXPECT_EQ(rts, first_rts);
  EXPECT_EQ(filled, first_filled);
  EXPECT_EQ(surface->ref_count(), 1u);
  EXPECT_EQ(target_texture->ref_count(), 1u);

  gfx_surface_desc desc;
  ASSERT_EQ(surface->get_desc(&desc), S_OK);
  EXPECT_EQ(desc.width, 64u);
  EXPECT_EQ(desc.multisample_type, MULTISAMPLE_NONE);
  ASSERT_EQ(target_texture->get_level_desc(0, &desc), S_OK);
  EXPECT_EQ(desc.pool, POOL_DEFAULT);
  EXPECT_EQ(desc.usage & USAGE_RENDERTARGET, USAGE_RENDERTARGET);
  EXPECT_EQ(target_texture->get_level_count(), 1u);
  EXPECT_EQ(rts->depth_format_, FMT_D16);

  gfx_locked_rect locked;
  ASSERT_EQ(filled->lock_rect(0, &locked, nullptr, LOCK_READONLY), S_OK);
  uint32_t last;
  // Reads the last pixel of the 4 x 2 texture: one pitch down to row 1, then 3 pixels of 4 bytes,
  // so 12 bytes in. The pitch is used because a row may be longer than its 16 bytes of pixels.
  std::memcpy(&last, static_cast<uint8_t*>(locked.bits) + locked.pitch + 12, 4);
  filled->unlock_rect(0);
  EXPECT_EQ(last, 0x80402010u);

  // The slots are local pointers of this test, so their references are given back here, before
  // TearDown releases the device.
  surface->release();
  target_texture->release();
  rts->release();
  filled->release();
}

TEST_F(device_test, mirrored_default_states_swap_the_cull_modes) {
  ASSERT_TRUE(g_app.create_device());
  uint32_t cull = 0;
  g_app.set_default_states(false);
  EXPECT_EQ(g_app.cull_normal, static_cast<int32_t>(CULL_CW));
  EXPECT_EQ(g_app.cull_mirrored, static_cast<int32_t>(CULL_CCW));
  // The state is read back from the device, since the fields of g_app alone would not show that it
  // was applied.
  g_app.device->get_render_state(RS_CULLMODE, &cull);
  EXPECT_EQ(cull, CULL_CW);
  // Swaps the pair and applies it: the device goes from CULL_CW to CULL_CCW, and cull_mirrored the
  // other way.
  g_app.reset_cull_mode();
  g_app.device->get_render_state(RS_CULLMODE, &cull);
  EXPECT_EQ(cull, CULL_CCW);
  EXPECT_EQ(g_app.cull_mirrored, static_cast<int32_t>(CULL_CW));
}

}  // namespace
