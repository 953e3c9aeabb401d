#ifndef KORRIN_INSTRUMENT_PLUGIN_H
#define KORRIN_INSTRUMENT_PLUGIN_H
/* Plug-in instruments: what a library in an instrument's folder
   ("instruments/<name>/instrument64.so", the folder name holding "dll")
   exports, and what the program hands it.

   Plain C on both sides of the boundary: a plug-in may be written in C or
   any language with a C interface, built with another compiler, and links
   nothing of the program. It gets no C++ object, no canvas, no font and no
   texture; it draws through the C function pointers of `instrument_dc` and
   reads the vehicle's values through the panel's table of gauge sources.

   Every call comes from the program's main thread.

   Exports, looked up by these plain names; each is optional:
     create_instrument      once, after the library was loaded and bound;
                            its result is not read
     update_instrument_ex   each redraw (about every 30 ms), when exported
     update_instrument      each redraw, only without update_instrument_ex
     pick_instrument        mouse button pressed on the picture
     move_instrument        pointer dragged with the button held
     unpick_instrument      mouse button released
     delete_instrument      once, before the library is unloaded
   Pointer positions are 0..1 on the picture: x from its left edge to its
   right edge, y from its lower edge to its upper edge. */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The named gauge sources by their slot in the panel's table. Each slot
   points at a value of its kind: "bool" one byte (0 or 1), "int" an int32_t,
   "text" a terminated char array, all others a float. Units: speeds m/s,
   heights m, angles radians, positions degrees. Slots that nothing feeds
   point at a still zero (or "" or false), never at nothing. */
enum instrument_slot {
  instrument_slot_autopilot_on = 0,              /* bool */
  instrument_slot_cockpit_light = 1,             /* bool */
  instrument_slot_engine_on = 2,                 /* bool */
  instrument_slot_stall_warning = 3,             /* bool */
  instrument_slot_parking_brake = 4,             /* bool */
  instrument_slot_gear_down = 5,                 /* bool */
  instrument_slot_hook_down = 6,                 /* bool: hook, cable or anchor lowered */
  instrument_slot_flaps_step = 7,                /* int: steps of 10 percent */
  instrument_slot_spoilers_step = 8,             /* int: steps of 10 percent */
  instrument_slot_engine_rpm = 9,                /* float, rpm */
  instrument_slot_engine1_rpm = 10,              /* float, rpm */
  instrument_slot_engine2_rpm = 11,              /* float, rpm */
  instrument_slot_fuel_fraction = 12,            /* float, 0..1 */
  instrument_slot_angle_of_attack = 13,          /* float */
  instrument_slot_heading = 14,                  /* float */
  instrument_slot_pitch = 15,                    /* float */
  instrument_slot_sideslip_angle = 16,           /* float */
  instrument_slot_bank = 17,                     /* float */
  instrument_slot_speed = 18,                    /* float */
  instrument_slot_altitude = 19,                 /* float */
  instrument_slot_vertical_speed = 20,           /* float */
  instrument_slot_turn_rate = 21,                /* float, rad/s */
  instrument_slot_load_factor = 22,              /* float, g */
  instrument_slot_depth = 23,                    /* float: height above the ground or sea bottom */
  instrument_slot_waypoint_number = 24,          /* int: 0 none */
  instrument_slot_waypoint_bearing = 25,         /* float */
  instrument_slot_waypoint_distance = 26,        /* float */
  instrument_slot_camera_east = 27,              /* float */
  instrument_slot_camera_north = 28,             /* float */
  instrument_slot_scenery_name = 29,             /* text */
  instrument_slot_vehicle_name = 30,             /* text */
  instrument_slot_flaps_position = 31,           /* float, 0..1 */
  instrument_slot_wheel_brakes = 32,             /* float */
  instrument_slot_spoilers_position = 33,        /* float, 0..1 */
  instrument_slot_trim = 34,                     /* float */
  instrument_slot_gear_position = 35,            /* float: 0 up to 10 down */
  instrument_slot_rotor_speed = 36,              /* float, rad/s */
  instrument_slot_rotor_torque = 37,             /* float */
  instrument_slot_control_roll = 38,             /* float, -1..1 */
  instrument_slot_control_pitch = 39,            /* float, -1..1 */
  instrument_slot_control_yaw = 40,              /* float, -1..1 */
  instrument_slot_throttle = 41,                 /* float, 0..1 */
  instrument_slot_throttle1 = 42,                /* float, 0..1 */
  instrument_slot_throttle2 = 43,                /* float, 0..1 */
  instrument_slot_prop_pitch = 44,               /* float, 0..1 */
  instrument_slot_mixture = 45,                  /* float, 0..1 */
  instrument_slot_reverse = 46,                  /* bool */
  instrument_slot_ballast_fill = 47,             /* float, 0..1 */
  instrument_slot_ballast_flow = 48,             /* float, -1..1 */
  instrument_slot_temperature = 49,              /* float */
  instrument_slot_volume = 50,                   /* float */
  instrument_slot_thruster1 = 51,                /* float, -1..1 */
  instrument_slot_thruster2 = 52,                /* float, -1..1 */
  instrument_slot_auto_sail_on = 53,             /* bool */
  instrument_slot_apparent_wind_angle = 54,      /* float, from the heading */
  instrument_slot_apparent_wind_speed = 55,      /* float */
  instrument_slot_jib_sheet_angle = 56,          /* float, 0..pi/2 */
  instrument_slot_main_sheet_angle = 57,         /* float, 0..pi/2 */
  instrument_slot_main_sail_force = 58,          /* float */
  instrument_slot_jib_sail_force = 59,           /* float */
  instrument_slot_main_sail_setting = 60,        /* float, 0..1 */
  instrument_slot_jib_sail_setting = 61,         /* float, 0..1 */
  instrument_slot_docked = 62,                   /* bool */
  instrument_slot_horn_until = 63,               /* int: frame-clock ms until which the horn sounds */
  instrument_slot_cabin_lights = 64,             /* bool */
  instrument_slot_nav_lights = 65,               /* bool */
  instrument_slot_anchor_lights = 66,            /* bool */
  instrument_slot_azipod1_angle = 67,            /* float */
  instrument_slot_azipod2_angle = 68,            /* float */
  instrument_slot_autopilot_speed = 69,          /* float */
  instrument_slot_autopilot_heading = 70,        /* float */
  instrument_slot_autopilot_vertical_speed = 71, /* float */
  instrument_slot_animation_state = 72,          /* float, 0..10 */
  instrument_slot_display_buttons = 73,          /* float holding bits: 1 map, 2 GPS, 4 radar */
  instrument_slot_rudder_position = 74           /* float, -1..1 */
};

/* 75 named sources, then 248 indexed floats that nothing feeds. */
enum { instrument_gauge_source_count = 323 };

/* What create_instrument and update_instrument_ex are handed: the panel,
   whose first bytes are its table of gauge sources. The rest of the panel
   is the program's own. */
typedef struct instrument_panel {
  const void* gauge_sources[instrument_gauge_source_count];
} instrument_panel;

/* Colours are 0x00BBGGRR words. */
static inline uint32_t instrument_rgb(uint8_t r, uint8_t g, uint8_t b) {
  return (uint32_t)r | ((uint32_t)g << 8) | ((uint32_t)b << 16);
}

enum {
  instrument_pen_solid = 0,
  instrument_pen_dash = 1,
  instrument_pen_dot = 2,
  instrument_pen_dash_dot = 3,
  instrument_pen_dash_dot_dot = 4,
  instrument_pen_null = 5,
  instrument_brush_solid = 0,
  instrument_brush_null = 1,
  instrument_background_transparent = 1,
  instrument_background_opaque = 2,
  instrument_align_left = 0,
  instrument_align_right = 2,
  instrument_align_center = 6,
  instrument_align_top = 0,
  instrument_align_bottom = 8,
  instrument_align_baseline = 24,
  instrument_mode_compatible = 1,
  instrument_mode_advanced = 2,
  instrument_weight_normal = 400,
  instrument_weight_bold = 700
};

typedef struct instrument_point {
  int32_t x, y;
} instrument_point;

typedef struct instrument_rect {
  int32_t left, top, right, bottom;
} instrument_rect;

typedef struct instrument_size {
  int32_t cx, cy;
} instrument_size;

/* x' = x m11 + y m21 + dx, y' = x m12 + y m22 + dy. */
typedef struct instrument_xform {
  float m11, m12, m21, m22, dx, dy;
} instrument_xform;

/* The picture being drawn, valid only during the update call that hands it.
   It starts as a fresh device context does (black one-pixel pen, white
   brush, the stock font, black text on opaque white, left/top alignment,
   compatible mode) over what the picture held after the last redraw.

   Coordinates are pixels, (0, 0) the top-left pixel's centre. Rectangles
   include their left and top edges and leave out the right and bottom ones.
   Every operation answers non-zero on success (the two setters of colours
   answer the previous colour); null pointers, negative counts and styles
   out of range are refused. Text is bytes of the Windows-1252 code page; a
   negative length measures up to the terminator. */
typedef struct instrument_dc instrument_dc;
struct instrument_dc {
  uint32_t size;   /* sizeof(instrument_dc) of the program's build */
  int32_t width;   /* 640 */
  int32_t height;  /* 480 */
  int32_t pitch;   /* bytes per row */
  uint32_t* pixels; /* 0xFFRRGGBB words, row 0 at the top; free to read and write */
  void* program;   /* the program's own */

  int32_t (*select_pen)(instrument_dc* dc, int32_t style, int32_t width, uint32_t colour);
  int32_t (*select_brush)(instrument_dc* dc, int32_t style, uint32_t colour);
  /* height in pixels: negative the em size, positive the cell, 0 the
     default; italic non-zero; face a family name, null or "" the default. */
  int32_t (*select_font)(instrument_dc* dc, int32_t height, int32_t weight, int32_t italic, const char* face);
  uint32_t (*set_text_color)(instrument_dc* dc, uint32_t colour);
  uint32_t (*set_bk_color)(instrument_dc* dc, uint32_t colour);
  int32_t (*set_bk_mode)(instrument_dc* dc, int32_t mode);
  int32_t (*set_text_align)(instrument_dc* dc, uint32_t flags);
  int32_t (*move_to)(instrument_dc* dc, int32_t x, int32_t y);
  int32_t (*line_to)(instrument_dc* dc, int32_t x, int32_t y);
  int32_t (*polyline)(instrument_dc* dc, const instrument_point* points, int32_t count);
  int32_t (*polygon)(instrument_dc* dc, const instrument_point* points, int32_t count);
  int32_t (*rectangle)(instrument_dc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
  int32_t (*ellipse)(instrument_dc* dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
  int32_t (*fill_rect)(instrument_dc* dc, const instrument_rect* rect, uint32_t colour);
  int32_t (*text_out)(instrument_dc* dc, int32_t x, int32_t y, const char* text, int32_t length);
  int32_t (*text_extent)(instrument_dc* dc, const char* text, int32_t length, instrument_size* size);
  int32_t (*set_graphics_mode)(instrument_dc* dc, int32_t mode);
  int32_t (*set_world_transform)(instrument_dc* dc, const instrument_xform* transform);
};

/* The exports' signatures. */
typedef int32_t (*create_instrument_function)(const instrument_panel* panel);
typedef void (*update_instrument_ex_function)(const instrument_panel* panel, instrument_dc* dc);
typedef void (*update_instrument_function)(instrument_dc* dc);
typedef void (*pick_instrument_function)(float x, float y);
typedef void (*move_instrument_function)(float x, float y);
typedef void (*unpick_instrument_function)(void);
typedef void (*delete_instrument_function)(void);

#ifdef __cplusplus
}
#endif

#endif
