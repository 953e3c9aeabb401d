#pragma once
// Resource ids of the world's programs and effects, and the parameter names
// each effect's handles are looked up by (in the order of the handle tables
// of the world object).
#include <array>

#include "scene/scene_proxie.h"

// Vertex and pixel programs (resources of type "SHADER").
constexpr int array_under_water_vs_id = 484;
constexpr int array_under_water_ps_id = 481;
constexpr int array_shadow_vs_id = 388;
constexpr int array_shadow_ps_id = 364;
constexpr int sky_vs_id = 391;
constexpr int sky_ps_id = 397;
constexpr int light_cone_vs_id = 399;
constexpr int light_cone_ps_id = 398;
constexpr int textured_vs_id = 390;
constexpr int textured_ps_id = 400;
constexpr int hud_ps_id = 361;
constexpr int night_vision_ps_id = 371;
constexpr int map_colour_ps_id = 479;
constexpr int map_legacy_ps_id = 520;
constexpr int radar_ps_id = 379;
constexpr int sonar_vs_id = 376;
constexpr int sonar_ps_id = 375;
constexpr int sonar_forward_ps_id = 377;
constexpr int sonar_synth_ps_id = 378;

// Effects (resources of type "EFFECT").
constexpr int mesh_effect_id = 355;
constexpr int water_effect_id = 463;
constexpr int terrain_effect_id = 462;

using effect_parameter_names = std::array<const char*, effect_parameter_count>;
extern const effect_parameter_names mesh_effect_parameters;
extern const effect_parameter_names water_effect_parameters;
extern const effect_parameter_names terrain_effect_parameters;

// Every program id above, for checks that all of them exist.
extern const std::array<int, 19> world_shader_ids;

// Loads an effect resource and looks up its parameter handles by name; on
// failure logs `failure_text`, and the effect and every handle stay null.
gfx_effect* load_world_effect(int id, const char* failure_text, const effect_parameter_names& names,
                              std::array<gfx_handle, effect_parameter_count>& handles);
