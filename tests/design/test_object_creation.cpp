/*
 * Creates design objects by name in front of a fixed camera and checks their kind, settings, place
 * and selection, then clones them. A name goes to g_world.create_design_object, which makes a
 * frame under g_scene.objects and leaves it as the current, selected object. Where it stands
 * follows from the camera, the ground and sea heights in g_scene, and g_world.objects_above_water.
 * A test that changes the default ground height has to call look() afterwards, because that is
 * what copies the height into the scene.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/globals.h"
#include "effects/smoke.h"
#include "effects/sound.h"
#include "scene_graph/light.h"
#include "scene_graph/mesh.h"
#include "scene_graph/sframe.h"
#include "support_design.h"
#include "terrain/array.h"
#include "terrain/blinker.h"
#include "terrain/decal.h"

namespace {

// The camera 10 m over the sea at (0, 10, -100), looking down by 0.5 rad
// along +z; without terrain the ground lies at -100 m, or where the test
// puts it.
class creation_test : public design_test {
 protected:
  // Design mode is turned on before the camera is placed, and each test starts with the downward
  // view.
  void SetUp() override {
    design_test::SetUp();
    g_world.design_mode = design_pick_bit;
    look(-0.5f);
  }
  // Sets the camera and both surface heights together. ground_below is taken from the default
  // ground height at the time of the call, so a later change of the default doesn't reach it.
  void look(float pitch) {
    place_camera({0, 10, -100}, 0, pitch);
    g_scene.ground_below = g_world.default_ground_height;
    g_scene.sea_below = 0;
  }
  // Returns null when the name made nothing, so callers check the result before using it.
  frame* create(const char* name) {
    g_world.create_design_object(name);
    return g_world.current_design_object;
  }
  // Where the look point lies at ground height h: t = (10 - h) / sin 0.5.
  static float look_z(float h) { return -100.0f + (10.0f - h) / std::sin(0.5f) * std::cos(0.5f); }
};

TEST_F(creation_test, each_name_makes_its_kind_with_its_settings) {
  // Dry land 5 m up: arrays keep their elements.
  g_world.default_ground_height = 5;
  look(-0.5f);
  struct kind_case {
    const char* name;
    int32_t type;
    const char* frame_name;
    void (*check)(frame*);
  };
  // File names are matched and stored in lower case, so Tree_Array.X becomes tree_array.x, while
  // bracketed names keep their case. The light's expected height of 55 is the ground at 5 m plus
  // 50 m.
  const kind_case cases[] = {
      {"common\\Tree_Array.X", frame_type_array, "common\\tree_array.x",
       [](frame* f) {
         const auto* a = static_cast<array*>(f);
         EXPECT_EQ(a->count, 64);
         EXPECT_EQ(a->width, 10.0f);
         EXPECT_EQ(a->radius, 100.0f);
         EXPECT_FALSE(a->draw_all);
       }},
      {"[DecalRed]", frame_type_decal, "[DecalRed]",
       [](frame* f) {
         const auto* d = static_cast<decal*>(f);
         EXPECT_TRUE(d->light_mode);
         EXPECT_EQ(d->width, 2.0f);
         EXPECT_EQ(d->material.diffuse.r, 1.0f);
         EXPECT_EQ(d->material.diffuse.g, 0.0f);
       }},
      // Brackets keep the case: no "[Decal", but "decal": a plain decal.
      {"[decalred]", frame_type_decal, "[decalred]",
       [](frame* f) {
         const auto* d = static_cast<decal*>(f);
         EXPECT_FALSE(d->light_mode);
         EXPECT_EQ(d->width, 10.0f);
       }},
      {"[PathStrobe]", frame_type_array, "[PathStrobe]",
       [](frame* f) {
         // A path is an array with rows: it draws all its elements, and its spacing and heading
         // are set along with the strobe flag that its name asks for.
         const auto* a = static_cast<array*>(f);
         EXPECT_TRUE(a->draw_all);
         EXPECT_TRUE(a->strobe);
         EXPECT_FALSE(a->vasi);
         EXPECT_TRUE(a->light_mode);
         EXPECT_EQ(a->row_length, 20.0f);
         EXPECT_EQ(a->row_spacing, 1.0f);
         EXPECT_NEAR(a->row_heading, 0.5f * math_pi, 1e-6f);
         // No colour word: the array's own colour.
         EXPECT_EQ(a->material.diffuse.r, 1.0f);
         EXPECT_EQ(a->material.diffuse.b, 1.0f);
       }},
      {"[LightArray]", frame_type_array, "[LightArray]",
       [](frame* f) {
         // Has as many elements as the tree array, but they are 2 m wide instead of 10 and drawn
         // as lights.
         const auto* a = static_cast<array*>(f);
         EXPECT_EQ(a->count, 64);
         EXPECT_EQ(a->width, 2.0f);
         EXPECT_TRUE(a->light_mode);
       }},
      {"[Light]", frame_type_light, "[Light]", [](frame* f) { EXPECT_NEAR(f->world_y(), 55.0f, 1e-3f); }},
      {"[Fire]", frame_type_smoke, "[Fire]",
       [](frame* f) {
         // Fire shares the smoke type; the flag and these settings tell the two apart.
         const auto* e = static_cast<smoke*>(f);
         EXPECT_TRUE(e->is_fire);
         EXPECT_EQ(e->rise_speed, 5.0f);
         EXPECT_EQ(e->start_size, 1.0f);
       }},
      // A beam stays out of the water's mirror image.
      {"[Beam]", frame_type_mesh, "[Beam]",
       [](frame* f) {
         EXPECT_TRUE(static_cast<mesh*>(f)->skip_mirror_pass);
         EXPECT_TRUE(f->spinning);
         EXPECT_FALSE(f->casts_shadow);
       }},
      {"sounds\\Surf.WAV", frame_type_sound, "sounds\\surf.wav", nullptr},
      {"common\\buoy_anim.x", frame_type_animated_hierarchy, "common\\buoy_anim.x",
       [](frame* f) { EXPECT_TRUE(static_cast<SHierarchy*>(f)->animate); }},
      {"common\\hut.x", frame_type_mesh, "common\\hut.x", nullptr},
  };
  for (const kind_case& c : cases) {
    frame* f = create(c.name);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_EQ(f->type, c.type) << c.name;
    EXPECT_STREQ(f->name, c.frame_name);
    EXPECT_EQ(f->parent, g_scene.objects) << c.name;
    // Stays at 1 through the whole loop because each new object replaces the one before in the
    // selection.
    EXPECT_EQ(g_world.selection_count, 1) << c.name;
    EXPECT_TRUE(f->show_box) << c.name;
    if (c.check) c.check(f);
  }
}

TEST_F(creation_test, objects_stand_at_the_look_point_above_or_below_the_water) {
  struct height_case {
    const char* name;
    bool above_water;
    float ground;
    float y;
    float look_height;  // of the point found
  };
  // The height of the look point and the height of the object are separate. A beacon with
  // objects_above_water off is found on the sea bed at -100 but stands at 0, and the floating buoy
  // is found on land at 5 and also stands at 0.
  const height_case cases[] = {
      {"common\\hut.x", true, -100, 0, 0},         // on the sea
      {"common\\hut.x", false, -100, -100, -100},  // on the sea bed
      {"common\\beacon.def", false, -100, 0, -100},  // never below the sea
      {"gun.wpn", false, -100, 0, -100},
      {"common\\buoy_float.x", true, 5, 0, 5},  // at the surface over land
      {"common\\hut.x", true, 5, 5, 5},
  };
  for (const height_case& c : cases) {
    g_world.default_ground_height = c.ground;
    g_world.objects_above_water = c.above_water;
    look(-0.5f);
    frame* f = create(c.name);
    ASSERT_NE(f, nullptr) << c.name;
    EXPECT_NEAR(f->world_y(), c.y, 1e-3f) << c.name << " " << c.above_water;
    // Worked through for the three heights: at 0 the ray is 10 / sin 0.5 = 20.86 m long and z is
    // about -81.70; at 5, z is about -90.85; at -100, z is about 101.35.
    EXPECT_NEAR(f->world_z(), look_z(c.look_height), 1e-2f) << c.name;
  }
}

// An upward ray meets no surface, so a fixed distance of ten times the camera's height is used:
// 100 m along the view gives z = -100 + 87.76 = -12.24. The object is still put down on the sea.
TEST_F(creation_test, looking_at_the_sky_puts_the_object_ten_heights_away) {
  look(0.5f);
  frame* f = create("common\\hut.x");
  ASSERT_NE(f, nullptr);
  // Over the sea, 10 m above it: t = 10 / 0.1 along the view.
  EXPECT_NEAR(f->world_z(), -100.0f + 100.0f * std::cos(0.5f), 1e-2f);
  EXPECT_NEAR(f->world_y(), 0.0f, 1e-3f);
}

TEST_F(creation_test, a_name_too_long_or_of_no_kind_makes_nothing) {
  // 7 + 130 + 2 = 139 characters.
  const std::string long_name = "common\\" + std::string(130, 'a') + ".x";
  const struct {
    std::string name;
    const char* status;
  } cases[] = {{long_name, "Name too long"}, {"readme.txt", "0 objects selected"}, {"", "0 objects selected"}};
  for (const auto& c : cases) {
    // Cleared first, so that the text checked below can only come from this call.
    g_world.set_status_text("");
    const int32_t before = g_scene.objects->child_count;
    g_world.create_design_object(c.name.c_str());
    EXPECT_EQ(g_scene.objects->child_count, before) << c.name;
    EXPECT_EQ(g_world.current_design_object, nullptr);
    EXPECT_STREQ(g_world.status_text, c.status);
  }
}

// Kinds that can't be copied leave the original selected. For the others the copy takes its place
// in the selection, with the same type, name and position, and the original loses its box.
TEST_F(creation_test, clones_replace_their_originals_in_the_selection) {
  struct clone_case {
    const char* name;
    bool copied;
  };
  const clone_case cases[] = {
      {"[DecalGreen]", true},   {"[LightArray]", true}, {"[PathRed]", true},        {"[Light]", true},
      {"[Smoke]", true},        {"common\\hut.x", true}, {"common\\buoy_anim.x", false}, {"sounds\\surf.wav", false},
      {"gun.wpn", false},
  };
  for (const clone_case& c : cases) {
    frame* original = create(c.name);
    ASSERT_NE(original, nullptr) << c.name;
    g_world.clone_selection();
    frame* now = g_world.selection[0];
    EXPECT_EQ(g_world.selection_count, 1) << c.name;
    EXPECT_EQ(now != original, c.copied) << c.name;
    // Without a copy, now and original are the same frame, and the checks below would contradict
    // each other.
    if (!c.copied) continue;
    EXPECT_EQ(now->type, original->type) << c.name;
    EXPECT_STREQ(now->name, original->name);
    EXPECT_FALSE(original->show_box) << c.name;
    EXPECT_TRUE(now->show_box) << c.name;
    EXPECT_EQ(g_world.current_design_object, now);
    EXPECT_NEAR(vec3_length(now->world_position() - original->world_position()), 0.0f, 1e-3f) << c.name;
  }
}

// The copy moves from the container to g_scene.objects, so the container's offset has to go into
// its own position: 500 + 10 = 510 and 700 + 20 = 720. Copying the local position alone would put
// it at 10 and 20.
TEST_F(creation_test, a_mesh_under_a_tile_container_is_cloned_at_its_place_under_objects) {
  frame* container = nullptr;
  ASSERT_TRUE(create_frame(g_scene.anchors, &container, "tile"));
  container->not_selectable = true;
  container->set_position(500, 0, 700);
  mesh* m = add_box(container, {10, 2, 20});
  // The container goes first, because the mesh's world position is built on its parent's.
  container->update_world();
  m->update_world();
  g_world.add_to_selection(m);
  g_world.clone_selection();
  frame* copy = g_world.selection[0];
  ASSERT_NE(copy, m);
  EXPECT_EQ(copy->parent, g_scene.objects);
  EXPECT_NEAR(copy->world_x(), 510.0f, 1e-3f);
  EXPECT_NEAR(copy->world_z(), 720.0f, 1e-3f);
}

TEST_F(creation_test, copy_coords_puts_the_look_point_on_the_clipboard_and_the_status) {
  g_world.copy_view_position();
  // The ray stops at the sea surface, not at the ground 100 m below, so the expected point is x =
  // 0 and z = look_z(0), about -81.70.
  float east = 0, north = 0;
  g_world.world_to_geo(&east, &north, 0, look_z(0));
  char expected[128];
  std::snprintf(expected, sizeof expected, "Position ( %8.6f, %8.6f ) copied to clipboard", east, north);
  EXPECT_STREQ(g_world.status_text, expected);
}

}  // namespace
