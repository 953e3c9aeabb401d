#include "tools/datagen/sample_panels.h"

#include <cstdio>
#include <vector>

#include "platform/xfile/x_writer.h"
#include "tools/datagen/mesh_normals.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/sample_instruments.h"
#include "tools/datagen/sample_models.h"

namespace {

// Choosers: value, then key, a pair a line. The default panel's view is one
// unit high and as wide as the screen's aspect, looking along +z: a board
// one third high centred a third below the middle fills the bottom third.
// The roll starts at 1 in the scene's reader; every board stands level.
struct chooser {
  const char* file;
  const char* panel;
};
// Every vehicle of the sample fleet finds the file its type and fittings
// ask for: the sloop "sail", the tug "boat_azipod", the submarine "sub".
constexpr chooser choosers[] = {{"compass", "compass"},   {"boat", "launch"},    {"plane", "trainer"},
                                {"helicopter", "rotorcraft"}, {"sail", "sloop"}, {"boat_azipod", "tug"},
                                {"sub", "sub"},           {"balloon", "balloon"}, {"car", "car"}};

std::string chooser_text(const char* panel) {
  char text[256];
  std::snprintf(text, sizeof text,
                "%s [panel_name]\n1 [panel_scale]\n0 [panel_x]\n-0.3333 [panel_y]\n1 [panel_z]\n0 [panel_gama]\n", panel);
  return text;
}

// The board: 2.4 units wide (wider than any screen's aspect), a third of a
// unit high, its face raised towards the pilot (-z) over bevelled edges.
constexpr float board_half_width = 1.2f;
constexpr float board_half_height = 0.16667f;
constexpr float bevel = 0.012f;
constexpr float face_raise = 0.006f;
// Instruments stand this far in front of the board's face.
constexpr float instrument_z = -0.012f;
constexpr float dial_scale = 0.065f;
constexpr float display_scale = 0.075f;

x_scene make_board_model() {
  x_scene s;
  x_mesh m;
  m.name = "board";
  x_material dark;
  dark.diffuse = {0.13f, 0.13f, 0.15f, 1};
  dark.power = 12;
  dark.specular = {0.15f, 0.15f, 0.15f, 1};
  dark.emissive = {0.03f, 0.03f, 0.035f, 1};
  m.materials.push_back(dark);
  const float w = board_half_width, h = board_half_height, iw = w - bevel, ih = h - bevel;
  auto quad = [&m](vec3 a, vec3 b, vec3 c, vec3 d, vec3 outward) {
    add_face(m, {add_vertex(m, a, {0, 1}), add_vertex(m, b, {1, 1}), add_vertex(m, c, {1, 0}), add_vertex(m, d, {0, 0})},
             outward, 0);
  };
  const vec3 outer[4] = {{-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}};
  const vec3 inner[4] = {{-iw, -ih, -face_raise}, {iw, -ih, -face_raise}, {iw, ih, -face_raise}, {-iw, ih, -face_raise}};
  const vec3 slants[4] = {{0, -1, -1}, {1, 0, -1}, {0, 1, -1}, {-1, 0, -1}};
  quad(inner[0], inner[1], inner[2], inner[3], {0, 0, -1});
  for (int k = 0; k < 4; ++k) quad(outer[k], outer[(k + 1) % 4], inner[(k + 1) % 4], inner[k], slants[k]);
  // The back and the edges, so the board is solid from every side in 3D.
  const float back = 0.02f;
  quad({-w, -h, back}, {w, -h, back}, {w, h, back}, {-w, h, back}, {0, 0, 1});
  quad({-w, -h, 0}, {w, -h, 0}, {w, -h, back}, {-w, -h, back}, {0, -1, 0});
  quad({-w, h, 0}, {w, h, 0}, {w, h, back}, {-w, h, back}, {0, 1, 0});
  quad({-w, -h, 0}, {-w, h, 0}, {-w, h, back}, {-w, -h, back}, {-1, 0, 0});
  quad({w, -h, 0}, {w, h, 0}, {w, h, back}, {w, -h, back}, {1, 0, 0});
  x_add_mesh(s, std::move(m), x_none);
  add_missing_normals(s);
  return s;
}

struct placed {
  const char* name;
  float x, y;
  float scale = 0;  // 0: the dial's or the read-out's; page instruments give their own
};

// The pages on the boards: a square page of this scale spans twice it
// across and 1.5 times it up, inside the board's height.
constexpr float rotorcraft_attitude_scale = 0.08f;
constexpr float conning_page_scale = 0.09f;
// The sample plug-in's 640 x 480 picture: the scale across, 0.75 of it up.
constexpr float launch_plugin_scale = 0.26f;
constexpr float trainer_plugin_scale = 0.2f;
// The submarine's dive lever, larger than a dial: the control its user
// drags.
constexpr float dive_lever_scale = 0.08f;

struct panel_layout {
  const char* name;
  std::vector<placed> instruments;
};

const std::vector<panel_layout>& layouts() {
  static const std::vector<panel_layout> list = {
      {"launch",
       {{"compass_dll", -0.53f, 0, launch_plugin_scale}, {"comp", -0.33f, 0}, {"speed", -0.19f, 0}, {"rpm", -0.05f, 0},
        {"fuel", 0.09f, 0}, {"depth", 0.23f, 0}, {"dgspeed", 0.37f, 0.09f}, {"dgdepth", 0.37f, 0},
        {"dgclock", 0.37f, -0.09f}, {"dgconn", 0.55f, 0, conning_page_scale}}},
      {"trainer",
       {{"speed", -0.60f, 0.075f}, {"alt", -0.45f, 0.075f}, {"vsi", -0.30f, 0.075f}, {"horiz", -0.15f, 0.075f},
        {"turn", 0.0f, 0.075f}, {"rpm", -0.60f, -0.075f}, {"fuel", -0.45f, -0.075f}, {"flaps", -0.30f, -0.075f},
        {"gear", -0.15f, -0.075f}, {"adf", 0.15f, 0.075f}, {"hsi", 0.0f, -0.075f}, {"dgalt", 0.38f, 0.06f},
        {"dgcomp", 0.38f, -0.06f}, {"dgnav", 0.585f, 0.0f, 0.2f}, {"compass_dll", 0.18f, -0.083f, trainer_plugin_scale}}},
      {"rotorcraft",
       {{"rotor", -0.56f, 0}, {"torq", -0.40f, 0}, {"alt", -0.24f, 0}, {"speed", -0.08f, 0}, {"vsi", 0.08f, 0},
        {"horiz", 0.24f, 0}, {"dgalt", 0.42f, 0}, {"dgatti", 0.58f, 0, rotorcraft_attitude_scale}}},
      {"compass",
       {{"comp", -0.40f, 0}, {"speed", -0.24f, 0}, {"alt", -0.08f, 0}, {"dgcomp", 0.15f, 0.09f},
        {"dgspeed", 0.15f, 0}, {"dgalt", 0.15f, -0.09f}, {"dgdepth", 0.38f, 0.045f}, {"dgclock", 0.38f, -0.045f}}},
      {"sloop",
       {{"comp", -0.40f, 0}, {"speed", -0.24f, 0}, {"depth", -0.08f, 0}, {"dgwind", 0.15f, 0.09f},
        {"dgspeed", 0.15f, 0}, {"dgdepth", 0.15f, -0.09f}, {"dgclock", 0.38f, 0}}},
      {"tug",
       {{"comp", -0.53f, 0}, {"speed", -0.38f, 0}, {"rpm", -0.23f, 0}, {"depth", -0.08f, 0},
        {"dgazipod1", 0.13f, 0.09f}, {"dgazipod2", 0.13f, 0}, {"dgthrust1", 0.13f, -0.09f}, {"dgspeed", 0.36f, 0.045f},
        {"dgdepth", 0.36f, -0.045f}}},
      // The dive lever at the left, a little high so that the status lines
      // at the screen's foot leave its slot clear, the tanks' air beside it;
      // the altitude read-out gives the depth under the surface (negative
      // feet), the depth read-out the water left under the keel. All within
      // a 5:4 screen's width and left of the HUD's corner.
      {"sub",
       {{"dive", -0.5f, 0.02f, dive_lever_scale}, {"ballast", -0.33f, 0}, {"dgballast", -0.17f, 0.045f},
        {"dgflow", -0.17f, -0.045f}, {"comp", 0, 0}, {"speed", 0.15f, 0}, {"dgalt", 0.33f, 0.045f},
        {"dgdepth", 0.33f, -0.045f}}},
      {"balloon",
       {{"alt", -0.40f, 0}, {"vsi", -0.24f, 0}, {"fuel", -0.08f, 0}, {"dgalt", 0.15f, 0.09f}, {"dgsink", 0.15f, 0},
        {"dgclock", 0.15f, -0.09f}}},
      {"car",
       {{"speed", -0.40f, 0}, {"rpm", -0.24f, 0}, {"fuel", -0.08f, 0}, {"comp", 0.08f, 0}, {"dgspeed", 0.30f, 0.045f},
        {"dgclock", 0.30f, -0.045f}}},
  };
  return list;
}

bool is_display(const char* name) { return name[0] == 'd' && name[1] == 'g'; }

std::string panel_cfg(const panel_layout& p) {
  std::string text = "0\t[xpos]\n0\t[ypos]\n0\t[zpos]\n1\t[scale]\n";
  text += std::to_string(p.instruments.size()) + "\t[instruments]\n\n";
  char entry[256];
  for (const placed& i : p.instruments) {
    std::snprintf(entry, sizeof entry, "%s\t[name]\n%g\t[xpos]\n%g\t[ypos]\n%g\t[zpos]\n%g\t[scale]\n0\t[alfa]\n0\t[beta]\n0\t[gama]\n\n",
                  i.name, static_cast<double>(i.x), static_cast<double>(i.y), static_cast<double>(instrument_z),
                  static_cast<double>(i.scale > 0 ? i.scale : is_display(i.name) ? display_scale : dial_scale));
    text += entry;
  }
  return text;
}

}  // namespace

const std::vector<std::string>& sample_panel_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const panel_layout& p : layouts()) out.push_back(p.name);
    return out;
  }();
  return names;
}

bool write_sample_panels(const std::string& run) {
  if (!write_sample_instruments(run)) return false;
  const x_scene board = make_board_model();
  for (const panel_layout& p : layouts()) {
    const std::string folder = run + "/panels/" + p.name;
    const std::string cfg = panel_cfg(p);
    const std::string model = folder + "/panel.x";
    if (!fs_create_directories(folder)) {
      std::fprintf(stderr, "cannot make %s\n", folder.c_str());
      return false;
    }
    if (!write_output_file(folder + "/panel.cfg", cfg.data(), cfg.size())) return false;
    if (!x_write_scene_file(model.c_str(), board, x_write_format::text)) {
      std::fprintf(stderr, "cannot write %s\n", model.c_str());
      return false;
    }
  }
  for (const chooser& c : choosers) {
    const std::string text = chooser_text(c.panel);
    if (!write_output_file(run + "/panels/" + c.file + ".cfg", text.data(), text.size())) return false;
  }
  return true;
}
