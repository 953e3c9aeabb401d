// The chart's drawing, as far as it is built: the picture of the
// surroundings under the map and the contour lines over it. The other
// layers, the overlays, the information panel and the wind and current
// panel draw nothing yet.
#include <cmath>

#include "app/globals.h"
#include "navigation/nav_units.h"
#include "navigation/naval_map.h"
#include "platform/gfx/gfx.h"
#include "platform/math/math.h"

namespace {

constexpr uint32_t untinted = 0xFFFFFFFFu;

gfx_texture* chart_picture(const naval_map& c) {
  if (c.render_slot < 0 || c.render_slot > picture_chart_2) return nullptr;
  return g_world.pass_textures[static_cast<size_t>(picture_chart_0 + c.render_slot)];
}

// The picture of the surroundings over the degrees it covers.
void draw_surroundings(const naval_map& c) {
  gfx_texture* picture = chart_picture(c);
  if (!picture || !(c.picture_range > 0)) return;
  const float b = c.picture_range / metres_per_degree_latitude;
  const float cos_lat = std::cos(c.picture_lat * 0.017453292f);
  if (!(std::fabs(cos_lat) > 1e-6f)) return;
  const float a = b / cos_lat;
  float x1, y1, x2, y2;
  chart_point(c, c.picture_lon - a, c.picture_lat - b, &x1, &y1);
  chart_point(c, c.picture_lon + a, c.picture_lat + b, &x2, &y2);
  g_overlay.draw_image(x1, y1, x2, y2, untinted, picture);
}

// The contour lines were made in window units for the centre of their
// build: the layer is moved back by how far the chart moved since.
void draw_contours(const naval_map& c) {
  gfx_device* d = g_app.device;
  if (!d || !c.scenery_in_view || c.contour_vertex_count < 2) return;
  const float dx = (c.centre_lon - c.contour_lon) * c.units_per_deg_lon;
  const float dy = (c.centre_lat - c.contour_lat) * c.units_per_deg_lat;
  mat4 kept;
  d->get_transform(TS_WORLD, &kept);
  const mat4 moved = mat4_translation(-dx, -dy, 0) * kept;
  d->set_transform(TS_WORLD, &moved);
  d->set_texture(0, nullptr);
  d->set_fvf(FVF_XYZ | FVF_DIFFUSE);
  d->draw_primitive_up(PT_LINELIST, static_cast<uint32_t>(c.contour_vertex_count / 2), c.contour_vertices.data(),
                       sizeof(chart_vertex));
  d->set_transform(TS_WORLD, &kept);
}

}  // namespace

void draw_chart_layers(naval_map& c) {
  draw_surroundings(c);
  draw_contours(c);
}

void draw_chart_3d_view(naval_map& c) {
  gfx_texture* picture = chart_picture(c);
  const gui_rect* map = chart_map_rect(c);
  if (picture && map) g_overlay.draw_image(map->x1, map->y1, map->x2, map->y2, untinted, picture);
}

void draw_chart_info(naval_map&) {}

void draw_weather_panel(naval_map&) {}
