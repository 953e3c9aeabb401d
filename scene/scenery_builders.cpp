// Builders of the scenery's ground-following geometry: rows of lights, the
// edge lights of runways, the draped surfaces of patches, runways and roads,
// raised tracks; and the height over the objects of the fine height grids.
// Headings in radians, lengths in metres, heights relative to the frame
// being built (world heights less its world height).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "app/globals.h"
#include "scene_graph/visual.h"
#include "terrain/array.h"

namespace {

// One array shows at most this many elements; a draped surface has at most
// this many cells.
constexpr int32_t element_limit = 65536;
constexpr int32_t cell_limit = 65536;
// With 256 columns a row has 255 cells, so `bound_cells` then allows at most 65536 / 255 + 1 = 258
// rows.
constexpr int32_t column_limit = 256;
// Roads and tracks have one row of vertices every this many metres.
constexpr float road_row_spacing = 10.0f;
// The fine height grids: 512 samples a side, stored as height + 5000 m.
constexpr int32_t fine_grid_side = 512;
constexpr float fine_grid_bias = 5000.0f;
// A deck more than this above the reference height is passed under, m.
constexpr float bridge_clearance = 10.0f;

// Takes world x and z; callers holding local points must convert them first.
float ground_at(float x, float z) { return g_scene.terrain.ground_altitude(x, z); }

int32_t bounded_elements(int32_t n) {
  if (n > element_limit) {
    g_app.log_message("A light row of %d elements cut to %d", n, element_limit);
    return element_limit;
  }
  return n;
}

// Rows at most `cell_limit` cells in all; the rows grow coarser.
void bound_cells(int32_t* columns, int32_t* rows) {
  *columns = std::clamp(*columns, 2, column_limit);
  *rows = std::clamp(*rows, 2, cell_limit / (*columns - 1) + 1);
}

// Truncates toward zero. The negated test also sends NaN to `least`, and a huge value comes back
// as `cell_limit + 1` before the cast could overflow; `bound_cells` then cuts it down.
int32_t whole_count(float value, int32_t least) {
  if (!(value >= static_cast<float>(least))) return least;
  if (value > static_cast<float>(cell_limit)) return cell_limit + 1;
  return static_cast<int32_t>(value);
}

// Two triangles a grid cell, each turned to face up.
void add_cell_triangles(std::vector<visual_vertex>& out, const visual_vertex& a, const visual_vertex& b,
                        const visual_vertex& c, const visual_vertex& d) {
  auto add = [&out](const visual_vertex& p, const visual_vertex& q, const visual_vertex& r) {
    const vec3 e1 = q.position - p.position, e2 = r.position - p.position;
    // The y part of the cross product e1 x e2. When it is negative the triangle faces down, so q
    // and r are swapped; a triangle of no area keeps its order.
    const float up = e1.z * e2.x - e1.x * e2.z;
    out.push_back(p);
    if (up >= 0) {
      out.push_back(q);
      out.push_back(r);
    } else {
      out.push_back(r);
      out.push_back(q);
    }
  };
  // Both triangles share the diagonal from b to c.
  add(a, b, c);
  add(b, d, c);
}

// The grid's vertices from a builder of their positions, then the triangle
// list, the texture and (when asked) the path of one column.
bool finish_surface(visual* v, const char* name, int32_t rows, int32_t columns, float repeat,
                    const std::vector<vec3>& points, int32_t path_column) {
  std::vector<visual_vertex> triangles;
  // Six vertices a cell, since the list has no indexes and neighbouring cells repeat their
  // corners.
  triangles.reserve(static_cast<size_t>(rows - 1) * static_cast<size_t>(columns - 1) * 6);
  auto corner = [&](int32_t i, int32_t j) {
    visual_vertex q;
    q.position = points[static_cast<size_t>(i) * static_cast<size_t>(columns) + static_cast<size_t>(j)];
    // Normals point straight up whatever the slope, so the relief of the ground is not in them.
    q.normal = {0, 1, 0};
    // The texture runs `repeat` times along the strip and once across it. The divisions rely on
    // `bound_cells` having left at least 2 rows and 2 columns.
    q.texcoord = {repeat * static_cast<float>(i) / static_cast<float>(rows - 1),
                  static_cast<float>(j) / static_cast<float>(columns - 1)};
    return q;
  };
  for (int32_t i = 0; i + 1 < rows; ++i)
    for (int32_t j = 0; j + 1 < columns; ++j)
      add_cell_triangles(triangles, corner(i, j), corner(i, j + 1), corner(i + 1, j), corner(i + 1, j + 1));
  v->set_geometry(PT_TRIANGLELIST, static_cast<int32_t>(triangles.size()), triangles.data());
  v->set_texture(name, 0);
  // A negative `path_column` means the surface has no path. The points go over in the same
  // row-by-row order that `corner` reads.
  if (path_column >= 0) v->set_path_points(static_cast<int32_t>(points.size()), columns, path_column, points.data());
  return true;
}

// Walks a strip along its heading: the along position of each row, turning
// by the curve on the way.
template <class row_builder>
void walk_rows(int32_t rows, float heading, float length, float curve, row_builder build_row) {
  float ax = 0, az = 0, a = heading;
  const float step = length / static_cast<float>(rows - 1);
  // The curve is shared over `rows` turns although there are only rows - 1 steps; the last row
  // gets the turn left over.
  const float turn = curve / static_cast<float>(rows);
  for (int32_t i = 0; i < rows; ++i) {
    build_row(i, ax, az, a);
    a += turn;
    // The second last row turns twice, so the last one stands at exactly heading + curve. With 3
    // rows and a curve of 0.3 the rows head 0, 0.1 and 0.3 from the start heading.
    if (i == rows - 2) a += turn;
    ax += step * std::cos(a);
    az += step * std::sin(a);
  }
}

}  // namespace

void scene::place_light_row(array* a, float heading, float spacing, float height, float length, float curve) {
  if (!a) return;
  // The row's measures are recorded before they are checked, so the array holds them even when no
  // light can be placed.
  a->row_heading = heading;
  a->row_spacing = spacing;
  a->row_length = length;
  int32_t n = 0;
  if (!std::isfinite(heading) || !std::isfinite(spacing) || !std::isfinite(length) || !std::isfinite(curve) ||
      !std::isfinite(height)) {
    n = 0;
  } else if (!(spacing > 0)) {
    // Without a spacing there is no step: one light at the start.
    n = length >= 0 ? 1 : 0;
  } else {
    // Spacing sets only the number of lights, which are then spread over the whole length: 100 m
    // at a spacing of 10 gives 5 lights, 25 m apart.
    const float count = 0.5f * length / spacing;
    // The limit is compared as a float, before the cast could overflow; passing one more than the
    // limit makes `bounded_elements` log the cut.
    n = count >= 1 ? bounded_elements(count > static_cast<float>(element_limit) ? element_limit + 1
                                                                                 : static_cast<int32_t>(count))
                   : 0;
  }
  // Zero until the positions are filled, so a failed reservation leaves an empty row rather than
  // stale lights.
  a->count = 0;
  a->reserve_elements(n);
  if (a->capacity < n) return;
  const float step = n > 1 ? length / static_cast<float>(n - 1) : 0.0f;
  const float turn = n > 0 ? curve / static_cast<float>(n) : 0.0f;
  // The world position read next must be current, as each light's ground is looked up from it.
  a->update_world();
  const float wx = a->world_x(), wy = a->world_y(), wz = a->world_z();
  float dx = 0, dz = 0, h = heading;
  for (int32_t i = 0; i < n; ++i) {
    // Stored relative to the array: with the array at 100 m, ground at 130 m and a height of 2,
    // the light's y is 32.
    a->positions[static_cast<size_t>(i)] = {dx, height - wy + ground_at(wx + dx, wz + dz), dz};
    h += turn;
    dx += step * std::cos(h);
    dz += step * std::sin(h);
    if (i == n - 2) h += turn;
  }
  a->count = n;
  if (!g_world.design_mode) a->center_on_elements();
}

void scene::place_runway_lights(array* a, float heading, float width, float height, float length, float curve) {
  if (!a) return;
  a->row_heading = heading;
  // The runway's width serves as the spacing along it too.
  a->row_spacing = width;
  a->row_length = length;
  a->count = 0;
  if (!(width > 0) || !(length > 0) || !std::isfinite(width) || !std::isfinite(length) || !std::isfinite(heading) ||
      !std::isfinite(curve) || !std::isfinite(height))
    return;
  // Kept as a fraction; the loop below places a row for each whole i under n, so a runway shorter
  // than its width still gets one row.
  const float n = length / width;
  const int32_t steps = n > static_cast<float>(element_limit) ? element_limit : static_cast<int32_t>(std::ceil(n));
  // Room for three lights a row, even when the centre line is left out.
  const int32_t capacity = bounded_elements(3 * std::max(steps, 1));
  a->reserve_elements(capacity);
  if (a->capacity < capacity) return;
  a->update_world();
  const float wx = a->world_x(), wy = a->world_y(), wz = a->world_z();
  // Runways of 20 m or less get only the two edge lights in each row.
  const bool centre_line = width > 20.0f;
  // Stretched so that, for a whole n, the last row stands at the far end: 1000 m by 50 m gives 20
  // rows about 52.6 m apart.
  const float advance = n > 1 ? length / (n - 1) : 0.0f;
  const float turn = curve / n;
  float ax = 0, az = 0, h = heading;
  int32_t count = 0;
  for (int32_t i = 0; static_cast<float>(i) < n && count < capacity; ++i) {
    for (int32_t j = -1; j <= 1 && count < capacity; ++j) {
      if (j == 0 && !centre_line) continue;
      // The offset is square to the current heading, half the width to either side, so rows stay
      // across the runway as it curves.
      const float px = ax - 0.5f * width * std::sin(h) * static_cast<float>(j);
      const float pz = az + 0.5f * width * std::cos(h) * static_cast<float>(j);
      a->positions[static_cast<size_t>(count++)] = {px, height - wy + ground_at(wx + px, wz + pz), pz};
    }
    h += turn;
    // This window is one wide and so catches just the second last row, also when n is a fraction.
    // The extra turn brings the last row of a whole n to heading + curve.
    if (static_cast<float>(i) >= n - 2 && static_cast<float>(i) < n - 1) h += turn;
    ax += advance * std::cos(h);
    az += advance * std::sin(h);
  }
  a->count = count;
  if (!g_world.design_mode) a->center_on_elements();
}

bool scene::drape_surface_object(visual* v, const char* name, float heading, float width, float length, float curve) {
  if (!v || !name) return false;
  if (!std::isfinite(heading) || !std::isfinite(width) || !std::isfinite(length) || !std::isfinite(curve)) return false;
  // The texture's name decides the layout: any name containing "road" gets the narrow road grid.
  const bool road = std::strstr(name, "road") != nullptr;
  int32_t columns = 0, rows = 0;
  float repeat = 1.0f;
  if (road) {
    columns = 3;
    rows = std::max(3, whole_count(length / road_row_spacing, 3));
    // One texture repeat covers a length of two widths: a road 1000 m by 10 m repeats it 50 times.
    repeat = width > 0 ? 0.5f * length / width : 1.0f;
    v->is_road = true;
  } else {
    const float L = terrain.cell_size > 0 ? terrain.cell_size : 1.0f;
    const float sx = v->axis_length_x(), sz = v->axis_length_z();
    // About two grid cells to each terrain cell, with the object's own scale counted in, so the
    // surface follows the relief. A width of 100 over 50 m cells at scale 1 gives 6 columns, 20 m
    // apart.
    columns = whole_count(2.0f * width * sz / L + 2.0f, 2);
    rows = whole_count(2.0f * length * sx / L + 2.0f, 2);
  }
  bound_cells(&columns, &rows);
  v->shape = {heading, width, length, curve, 0};
  // Must come before `world_y` and `local_to_world`, which the heights below depend on.
  v->update_world();
  const float wy = v->world_y();
  std::vector<vec3> points(static_cast<size_t>(rows) * static_cast<size_t>(columns));
  walk_rows(rows, heading, length, curve, [&](int32_t i, float ax, float az, float a) {
    for (int32_t j = 0; j < columns; ++j) {
      const float f = static_cast<float>(j) / static_cast<float>(columns - 1) - 0.5f;
      const float px = ax + width * std::sin(a) * f, pz = az - width * std::cos(a) * f;
      vec3 w;
      // The ground is looked up at the world place, while the vertex keeps its local x and z.
      v->local_to_world(&w, {px, 0, pz});
      points[static_cast<size_t>(i) * static_cast<size_t>(columns) + static_cast<size_t>(j)] = {
          px, ground_at(w.x, w.z) - wy, pz};
    }
  });
  // A road's path is its middle column, 1 of 0 to 2; other surfaces have none.
  return finish_surface(v, name, rows, columns, repeat, points, road ? 1 : -1);
}

bool scene::drape_track_object(visual* v, const char* name, float heading, float width, float length, float curve,
                               float bed_height) {
  if (!v || !name) return false;
  if (!std::isfinite(heading) || !std::isfinite(width) || !std::isfinite(length) || !std::isfinite(curve) ||
      !std::isfinite(bed_height))
    return false;
  int32_t columns = 5;
  int32_t rows = std::max(3, whole_count(length / road_row_spacing, 3));
  bound_cells(&columns, &rows);
  const float repeat = width > 0 ? 0.5f * length / width : 1.0f;
  v->is_track = true;
  v->shape = {heading, width, length, curve, bed_height};
  v->update_world();
  const float wy = v->world_y();
  std::vector<vec3> points(static_cast<size_t>(rows) * static_cast<size_t>(columns));
  walk_rows(rows, heading, length, curve, [&](int32_t i, float ax, float az, float a) {
    vec3 w;
    v->local_to_world(&w, {ax, 0, az});
    // Ground under the centre line, one value for the whole row, which keeps the bed level from
    // side to side.
    const float g0 = ground_at(w.x, w.z);
    for (int32_t j = 0; j < columns; ++j) {
      const float f = static_cast<float>(j) / static_cast<float>(columns - 1) - 0.5f;
      const float px = ax + width * std::sin(a) * f, pz = az - width * std::cos(a) * f;
      float g = g0 + bed_height;
      // Only the outermost columns come down to the ground and form the slopes. With 100 m at the
      // centre, 97 m at both edges and a bed height of 2, the row reads 97, 102, 102, 102, 97.
      if (j == 0 || j == columns - 1) {
        v->local_to_world(&w, {px, 0, pz});
        // The lower of the two, so an edge never rises above the centre's ground, even where the
        // land beside the track is higher.
        g = std::min(g0, ground_at(w.x, w.z));
      }
      points[static_cast<size_t>(i) * static_cast<size_t>(columns) + static_cast<size_t>(j)] = {px, g - wy, pz};
    }
  });
  return finish_surface(v, name, rows, columns, repeat, points, 2);
}

// With `height` it raises that value to the objects' height and returns true only if it did so.
// Without it, the second grid is asked merely whether something is marked at the place.
bool scene::detail_height_at(float x, float z, float* height, const float* reference) {
  const scene_proxie& w = g_world;
  const int level = height ? 0 : 1;
  const std::vector<float>& grid = w.height_grids[static_cast<size_t>(level)];
  const float cell = w.height_cell[static_cast<size_t>(level)];
  if (grid.size() < static_cast<size_t>(fine_grid_side) * fine_grid_side || !(cell > 0)) return false;
  const vec4& origin = w.height_origin[static_cast<size_t>(level)];
  // Sample 256 lies at the grid's origin. Columns grow with x but rows grow against z, hence the
  // minus below.
  const float a = 256.0f + (x + w.origin_offset.x - origin.x) / cell;
  const float b = 256.0f - (z + w.origin_offset.z - origin.z) / cell;
  // Written so that NaN fails too. Above 0 the casts round down, and below 510 the neighbours at +
  // 1 stay inside the 512 samples.
  if (!(a > 0 && a < 510.0f && b > 0 && b < 510.0f)) return false;
  const int32_t ia = static_cast<int32_t>(a), ib = static_cast<int32_t>(b);
  auto sample = [&](int32_t i, int32_t j) {
    return grid[static_cast<size_t>(j) * fine_grid_side + static_cast<size_t>(i)];
  };
  if (!height) return sample(ia, ib) != 0;
  const float h = *height;
  float corner[4] = {sample(ia, ib), sample(ia + 1, ib), sample(ia, ib + 1), sample(ia + 1, ib + 1)};
  for (float& c : corner) {
    // Corners below the incoming height are lifted to it, so the edge of an object blends into the
    // ground instead of dropping to the bias. With h = 100, a sample of 5120 gives 120 and an
    // empty 0 gives 100.
    c = std::max(c - fine_grid_bias, h);
    // A deck passed under is pushed far below any ground, so where all four corners are decks the
    // result stays under h and `height` is left alone.
    if (reference && g_app.pass_under_bridge && c > *reference + bridge_clearance) c = -fine_grid_bias;
  }
  const float u = corner[0], v = corner[1], wv = corner[2], t = corner[3];
  const float fa = a - static_cast<float>(ia), fb = b - static_cast<float>(ib);
  // Each cell is two flat triangles split along the diagonal from u to t, and both formulas agree
  // on it. With u, v and wv at 100, t at 120, fa = 0.25 and fb = 0.5, the result is 105.
  const float result = fa < fb ? u + (t - wv) * fa + (wv - u) * fb : u + (v - u) * fa + (t - v) * fb;
  if (result > h) {
    *height = result;
    return true;
  }
  return false;
}
