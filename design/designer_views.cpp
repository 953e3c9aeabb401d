// The edit grid's buffers, its window on the matrix, its two draws, the
// pick of the vertex under the pointer and the volume of ground textures.
#include "design/designer_views.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <vector>
#if defined(__SSE2__)
#include <xmmintrin.h>
#include <emmintrin.h>
#endif

#include "app/globals.h"
#include "app/utilities.h"
#include "design/scenery_design.h"
#include "platform/gfx/gfx_device.h"
#include "platform/gfx/gfx_effect.h"
#include "platform/gfx/gfx_loader.h"
#include "platform/image/image.h"
#include "platform/win/win.h"

namespace {

// One degree of latitude taken as 60 nautical miles of 1852 m; update_grid turns the matrix's
// north-south span into the size of a cell with it.
constexpr float metres_per_degree = 111120.0f;
constexpr uint32_t grid_colour = 0xFF808080u;
constexpr float field_of_view = 1.0f;  // vertical, radians
// In grid units, one per sampled cell, not metres: vertices sit one unit apart whatever the step,
// so a larger step also sees farther over the ground.
constexpr float near_plane = 1.0f, far_plane = 5000.0f;
// A pick lands on a vertex within about 1.4 grid units of the ray.
constexpr float pick_reach_squared = 2.0f;
// Rule textures treat opaque black as a hole.
constexpr uint32_t texture_colour_key = 0xFF000000u;
// Light of the textured view: toward the light, ambient and diffuse.
constexpr vec4 texture_light_dir = {-0.35f, 0.35f, -0.35f, 0.0f};
constexpr vec4 texture_light_ambient = {0.5f, 0.5f, 0.5f, 1.0f};
constexpr vec4 texture_light_diffuse = {0.75f, 0.75f, 0.75f, 1.0f};

// Takes the pointer by reference so that it is null afterwards; releasing the same member a second
// time does nothing.
template <typename T>
void release(T*& object) {
  if (object) object->release();
  object = nullptr;
}

// The top bit is dropped so that the count stays non-negative as a signed number and compares in
// order with next_refresh_ms until it wraps.
int32_t tick_ms() { return static_cast<int32_t>(get_tick_count() & 0x7FFFFFFFu); }

// Offset of the window origin from the camera's target, in sampled cells:
// the camera stands at the middle of the window's near edge.
float window_offset_col(float pitch, float heading) {
  // With pitch and heading 0 and 100 columns this gives 50, while the row offset is 0: the target
  // lies on the window's first row. Looking straight down the cosine of the pitch is 0, both
  // offsets are half the grid, and the target lies in its middle.
  return 0.5f * static_cast<float>(g_designer.grid_cols) * (1.0f + std::cos(pitch) * std::sin(heading));
}

float window_offset_row(float pitch, float heading) {
  return 0.5f * static_cast<float>(g_designer.grid_rows) * (1.0f - std::cos(pitch) * std::cos(heading));
}

// Loads rule texture `layer` into its slot at 256 x 256 and copies it into
// its layer of the locked volume; false when it is not found or loaded.
bool fill_layer(const gfx_locked_box& box, int32_t layer, bool log_missing) {
  // The layer is not checked here: both callers keep it within the volume's layers and hold the
  // lock on the whole box. An unnamed or missing texture returns before anything is written, so
  // the layer keeps the pixels it had.
  designer_state& d = g_designer;
  const char* name = d.rules.texture_names[static_cast<size_t>(layer)].data();
  char path[utilities::path_size];
  if (!name[0] || !utilities::find_resource_file(path, name)) {
    if (log_missing) g_app.log_message("Failed to load %s\\%s", g_world.scenery_name, name);
    return false;
  }
  // Size, single level and format match those of the volume, so the rows can be copied as raw
  // bytes without conversion.
  image_load_options options;
  options.width = options.height = volume_layer_edge;
  options.mip_levels = 1;
  options.format = FMT_R5G6B5;
  options.colour_key = texture_colour_key;
  image picture;
  // The size is checked again after loading because the copy below reads volume_layer_edge full
  // rows from the picture whatever its real size.
  if (image_load_file_ex(path, options, picture) != S_OK || picture.width != volume_layer_edge ||
      picture.height != volume_layer_edge) {
    g_app.log_message("Failed to load %s", path);
    return false;
  }
  // The slot holds a texture of its own beside the copy in the volume. If it can't be made the
  // slot stays null, yet the layer is still filled and the call succeeds.
  gfx_texture*& slot = d.texture_slots[static_cast<size_t>(layer)];
  release(slot);
  gfx_base_texture* made = nullptr;
  if (g_app.check_hr(gfx_create_texture_from_image(g_app.device, picture, 0, POOL_MANAGED, &made), __FILE__,
                     __LINE__))
    slot = static_cast<gfx_texture*>(made);
  // Layers lie slice_pitch bytes apart and rows row_pitch bytes apart; either pitch may be wider
  // than the pixels, hence one copy per row. A row of 256 pixels at two bytes each is 512 bytes.
  auto* slice = static_cast<uint8_t*>(box.bits) + static_cast<size_t>(layer) * static_cast<size_t>(box.slice_pitch);
  const uint8_t* src = picture.data(0, 0);
  const size_t row_bytes = volume_layer_edge * 2;
  for (uint32_t y = 0; y < volume_layer_edge; ++y)
    std::memcpy(slice + static_cast<size_t>(y) * static_cast<size_t>(box.row_pitch),
                src + static_cast<size_t>(y) * picture.levels[0].row_pitch, row_bytes);
  return true;
}

}  // namespace

// Builds both buffers for the present grid_cols x grid_rows after dropping the old ones. What
// never changes is written here: x, z, the first texture coordinates and the indices. Heights,
// normals, colours and texture numbers are placeholders until update_grid fills them. A grid needs
// two rows and two columns to have a single cell.
bool create_grid_buffers() {
  release_grid();
  designer_state& d = g_designer;
  if (!g_app.device || d.grid_cols < 2 || d.grid_rows < 2) return false;
  const auto count = static_cast<uint32_t>(d.grid_cols) * static_cast<uint32_t>(d.grid_rows);
  const bool made_vertices = g_app.check_hr(
      g_app.device->create_vertex_buffer(count * sizeof(grid_vertex), 0, grid_vertex_format, POOL_MANAGED,
                                         &d.vertices),
      __FILE__, __LINE__);
  // Room for six indices per vertex, a little more than the cells use: a 3 x 3 grid reserves 54
  // and fills 24.
  const bool made_indices = g_app.check_hr(
      g_app.device->create_index_buffer(count * 6 * sizeof(uint32_t), 0, FMT_INDEX32, POOL_MANAGED, &d.indices),
      __FILE__, __LINE__);
  // The two buffers exist together or not at all; the draws test for both.
  if (!made_vertices || !made_indices) {
    release_grid_buffers();
    return false;
  }
  void* bits = nullptr;
  if (g_app.check_hr(d.vertices->lock(0, 0, &bits, 0), __FILE__, __LINE__)) {
    auto* v = static_cast<grid_vertex*>(bits);
    for (int32_t i = 0; i < d.grid_rows; ++i)
      for (int32_t j = 0; j < d.grid_cols; ++j) {
        // Position is the column and row number itself, so a vertex's place in the buffer and its
        // place in grid space are the same thing. pick_grid_point relies on this. The upward
        // normal stays for good on the last row and column, which fill_grid_vertices leaves alone.
        const auto x = static_cast<float>(j), z = static_cast<float>(i);
        *v++ = grid_vertex{x, 0, z, 0, 1, 0, grid_colour, x, z, 0, 0};
      }
    d.vertices->unlock();
  }
  d.vertex_count = static_cast<int32_t>(count);
  if (g_app.check_hr(d.indices->lock(0, 0, &bits, 0), __FILE__, __LINE__)) {
    auto* index = static_cast<uint32_t*>(bits);
    const auto cols = static_cast<uint32_t>(d.grid_cols);
    for (uint32_t k = 0; k + 1 < static_cast<uint32_t>(d.grid_rows); ++k)
      for (uint32_t l = 0; l + 1 < cols; ++l) {
        // Corners of a cell: a and b on this row, c and e on the next. With three columns the
        // first cell has a 0, b 1, c 3, e 4 and gives the triangles 0 4 3 and 0 1 4, both wound
        // the same way.
        const uint32_t a = k * cols + l, b = a + 1, c = a + cols, e = c + 1;
        const uint32_t cell[6] = {a, e, c, a, b, e};
        index = std::copy(cell, cell + 6, index);
      }
    d.indices->unlock();
  }
  // Counts only the indices written, not the buffer's room, since the draws derive their triangle
  // count from it.
  d.index_count = 6 * (d.grid_rows - 1) * (d.grid_cols - 1);
  return true;
}

void release_grid_buffers() {
  release(g_designer.vertices);
  release(g_designer.indices);
}

namespace {

// One sampled row of the grid in plain arrays: heights in grid units, the
// integer heights they came from (inside the matrix), colours and texture
// indices.
struct sampled_row {
  std::vector<float> y;
  // Written only for cells inside the matrix; the others keep values of an earlier row, so nothing
  // may read them.
  std::vector<int16_t> h;
  std::vector<uint32_t> colour;
  std::vector<float> texture;
  void resize(size_t width) {
    y.resize(width);
    h.resize(width);
    colour.resize(width);
    texture.resize(width);
  }
};

// Every `step`th height from `src`; a step of 0 as a template argument
// takes `step` at run time.
template <int32_t known_step>
void gather_cells(const int16_t* __restrict src, int16_t* __restrict out, size_t count, int32_t step) {
  const auto stride = static_cast<size_t>(known_step ? known_step : step);
  for (size_t j = 0; j < count; ++j) out[j] = src[j * stride];
}

}  // namespace

// Samples the matrix every d.step cells from first_row, first_col into the locked buffer `v` of
// grid_rows x grid_cols vertices, and returns the highest vertex in grid units, never below 0. The
// start may be negative or beyond the matrix; such vertices are flat and take the outside colour.
// d.step and d.vertical_scale must already be set, as update_grid does. The working arrays are
// static, so two calls must not overlap.
float fill_grid_vertices(grid_vertex* v, int32_t first_row, int32_t first_col) {
  const designer_state& d = g_designer;
  const int16_t* heights = d.heights.get();
  const uint8_t* map = d.texture_map.get();
  // Stays 0 when there are no rules, so that the limit on texture numbers is never negative.
  const int32_t last_texture = std::max(d.rules.texture_count - 1, 0);
  const int32_t s = d.step;
  const float vertical_scale = d.vertical_scale;
  // Colours of the heights of the range, looked up instead of divided out
  // for every vertex (heights outside it, after edits, go the long way).
  const int32_t low = std::max(d.lowest, static_cast<int32_t>(lowest_written_height));
  // Never below `low`, so the table has at least one entry even when the range is empty.
  const int32_t high = std::max(d.highest, low);
  static std::vector<uint32_t> colours;
  colours.resize(static_cast<size_t>(high - low + 1));
  for (int32_t h = low; h <= high; ++h) colours[static_cast<size_t>(h - low)] = height_colour(h);
  // Grid columns whose matrix column lies inside the matrix: [inside_from,
  // inside_to).
  const int32_t inside_from = first_col >= 0 ? 0 : std::min((-first_col + s - 1) / s, d.grid_cols);
  // One past the last column inside: with 10 matrix columns, a start of 3 and step 2, (7 + 1) / 2
  // = 4 covers 3, 5, 7 and 9. A start beyond the matrix gives an empty range.
  const int32_t inside_to =
      first_col >= d.cols ? inside_from : std::clamp((d.cols - first_col + s - 1) / s, inside_from, d.grid_cols);
  const auto width = static_cast<size_t>(d.grid_cols);
  const auto from = static_cast<size_t>(inside_from), to = static_cast<size_t>(inside_to);
  // Each row is sampled into plain arrays, then written into the buffer
  // with its normals once the next row is sampled: the loops over the
  // arrays run several vertices at a time, and every vertex of the buffer
  // is written in one pass.
  static std::array<sampled_row, 2> rows;
  for (sampled_row& r : rows) r.resize(width);
  static std::vector<float> normal_x, normal_y, normal_z;
  normal_x.resize(width);
  normal_y.resize(width);
  normal_z.resize(width);
  // The highest vertex follows from the extreme integer heights: the
  // product with the scale keeps their order.
  int32_t least_h = 0, most_h = 0;
  bool any_inside = false;

  const uint32_t* table = colours.data();
  auto sample = [&](int32_t i, sampled_row& r) {
    const int32_t row = s * i + first_row;
    const bool row_inside = heights && row >= 0 && row < d.rows;
    // For a row outside the matrix both ends become `width`: the first call of `outside` then
    // covers the whole row and the second nothing.
    const size_t a = row_inside ? from : width, b = row_inside ? to : width;
    int16_t* __restrict h = r.h.data();
    float* __restrict y = r.y.data();
    uint32_t* __restrict colour = r.colour.data();
    float* __restrict texture = r.texture.data();
    auto outside = [&](size_t j0, size_t j1) {
      for (size_t j = j0; j < j1; ++j) {
        y[j] = 0;
        colour[j] = outside_vertex_colour;
        texture[j] = 0;
      }
    };
    outside(0, a);
    outside(b, width);
    if (a >= b) return;
    // Index of the row's first inside cell. The column sum can't be negative because inside_from
    // has already skipped the columns before the matrix.
    const size_t first =
        static_cast<size_t>(row) * static_cast<size_t>(d.cols) + static_cast<size_t>(first_col + s * inside_from);
    const int16_t* src = heights + first;
    // The matrix cells one step apart first (the usual steps of 1 and 2
    // with the step known to the compiler), then the rest on whole rows.
    if (s == 1)
      gather_cells<1>(src, h + a, b - a, 1);
    else if (s == 2)
      gather_cells<2>(src, h + a, b - a, 2);
    else
      gather_cells<0>(src, h + a, b - a, s);
    // Kept in 16 bits, where the plain instruction set has minimum and
    // maximum of several at a time.
    int16_t row_least = std::numeric_limits<int16_t>::max(), row_most = std::numeric_limits<int16_t>::min();
    for (size_t j = a; j < b; ++j) {
      // Values below the lowest written height count as 0, and are stored back so that height,
      // colour and the extremes all see the same number.
      const int16_t value = h[j] < lowest_written_height ? int16_t{0} : h[j];
      h[j] = value;
      row_least = std::min(row_least, value);
      row_most = std::max(row_most, value);
    }
    for (size_t j = a; j < b; ++j) y[j] = vertical_scale * static_cast<float>(h[j]);
    // The first row inside replaces the starting zeros instead of being compared with them, so the
    // extremes are those of real cells.
    least_h = any_inside ? std::min<int32_t>(least_h, row_least) : row_least;
    most_h = any_inside ? std::max<int32_t>(most_h, row_most) : row_most;
    any_inside = true;
    for (size_t j = a; j < b; ++j) {
      const int32_t value = h[j];
      colour[j] = value >= low && value <= high ? table[value - low] : height_colour(value);
    }
    if (map) {
      // The texture map has the matrix's layout, so the same first index and step serve both. A
      // number beyond the rules takes the last one: with three rules, 7 becomes 2.
      const uint8_t* indices = map + first;
      for (size_t j = a, k = 0; j < b; ++j, k += static_cast<size_t>(s))
        texture[j] = static_cast<float>(std::min<int32_t>(indices[k], last_texture));
    } else {
      for (size_t j = a; j < b; ++j) texture[j] = 0;
    }
  };
  // Normals from the rise to the next column and row, leaning away from
  // rising ground; the last row and column keep theirs. (This file is built
  // without errno from the square root, whose argument is never below 1
  // here, so the roots run several at a time.)
  float* __restrict nx = normal_x.data();
  float* __restrict ny = normal_y.data();
  float* __restrict nz = normal_z.data();
  auto write_row = [&](const sampled_row& r, const sampled_row* next, grid_vertex* __restrict out) {
    const float* __restrict y = r.y.data();
    const uint32_t* __restrict colour = r.colour.data();
    const float* __restrict texture = r.texture.data();
    size_t with_normals = 0;
    if (next && width > 0) {
      // The last column has no neighbour to its right, so it gets no normal.
      with_normals = width - 1;
      const float* __restrict below = next->y.data();
      for (size_t j = 0; j < with_normals; ++j) {
        // Neighbours are one unit apart in the grid, so the unscaled normal is (-x, 1, -z). A rise
        // of 1 to the next column and none to the next row gives about (-0.71, 0.71, 0).
        const float x = y[j + 1] - y[j], z = below[j] - y[j];
        const float n = 1.0f / std::sqrt(x * x + z * z + 1.0f);
        nx[j] = -x * n;
        ny[j] = n;
        nz[j] = -z * n;
      }
    }
    size_t j = 0;
#if defined(__SSE2__)
    // Normal and colour lie side by side in the vertex: four vertices'
    // worth turned from rows into columns and stored 16 bytes at a time.
    static_assert(offsetof(grid_vertex, ny) == offsetof(grid_vertex, nx) + 4 &&
                  offsetof(grid_vertex, nz) == offsetof(grid_vertex, nx) + 8 &&
                  offsetof(grid_vertex, colour) == offsetof(grid_vertex, nx) + 12);
    for (; j + 4 <= with_normals; j += 4) {
      __m128 n0 = _mm_loadu_ps(nx + j), n1 = _mm_loadu_ps(ny + j), n2 = _mm_loadu_ps(nz + j);
      // The colour's bits only pass through a float register: the cast converts nothing and the
      // transpose just moves them, so they reach the vertex unchanged.
      __m128 n3 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + j)));
      _MM_TRANSPOSE4_PS(n0, n1, n2, n3);
      auto put = [&](size_t k, __m128 packed) {
        grid_vertex& p = out[k];
        p.y = y[k];
        _mm_storeu_ps(&p.nx, packed);
        p.u1 = texture[k];
      };
      put(j, n0);
      put(j + 1, n1);
      put(j + 2, n2);
      put(j + 3, n3);
    }
#endif
    // Takes what the groups of four leave over, or every vertex with a normal where SSE2 is
    // absent. A width of 10 has 9 such vertices: eight go in groups, one here, and the last column
    // in the loop after.
    for (; j < with_normals; ++j) {
      grid_vertex& p = out[j];
      p.y = y[j];
      p.nx = nx[j];
      p.ny = ny[j];
      p.nz = nz[j];
      p.colour = colour[j];
      p.u1 = texture[j];
    }
    // The last column, or the whole row when there is no next one; the normal in the buffer is
    // left as create_grid_buffers set it.
    for (; j < width; ++j) {
      grid_vertex& p = out[j];
      p.y = y[j];
      p.colour = colour[j];
      p.u1 = texture[j];
    }
  };
  for (int32_t i = 0; i < d.grid_rows; ++i) {
    // Rows alternate between two slots. Sampling row i overwrites row i - 2, which is already in
    // the buffer, and gives row i - 1 the neighbour its normals need; swapping these two steps
    // would take normals from a stale row.
    sample(i, rows[static_cast<size_t>(i & 1)]);
    if (i > 0)
      write_row(rows[static_cast<size_t>((i - 1) & 1)], &rows[static_cast<size_t>(i & 1)],
                v + static_cast<size_t>(i - 1) * width);
  }
  if (d.grid_rows > 0)
    write_row(rows[static_cast<size_t>((d.grid_rows - 1) & 1)], nullptr,
              v + static_cast<size_t>(d.grid_rows - 1) * width);
  if (!any_inside) return 0;
  // Both extremes are scaled because a negative scale would turn the lowest height into the
  // highest vertex. Zero is included, so ground wholly below 0 doesn't lower the result.
  return std::max({0.0f, vertical_scale * static_cast<float>(least_h), vertical_scale * static_cast<float>(most_h)});
}

// Moves the window with every call but refills the buffer only when forced, when the step changes
// or when the refresh time has passed. Between refills window_col and window_row run ahead of
// grid_col and grid_row, and place_grid_camera makes up the difference, so the view moves smoothly
// over an older sample.
void update_grid(float target_col, float target_row, int32_t step, float pitch, float heading, bool force) {
  designer_state& d = g_designer;
  step = std::max(step, 1);
  const auto s = static_cast<float>(step);
  // The offset is in sampled cells and the target in matrix cells, hence the factor: with step 2
  // an offset of 50 puts the window 100 matrix cells back.
  d.window_col = target_col - window_offset_col(pitch, heading) * s;
  d.window_row = target_row - window_offset_row(pitch, heading) * s;
  const int32_t now = tick_ms();
  if (!force && step == d.step && now <= d.next_refresh_ms) return;
  d.step = step;
  d.grid_col = d.window_col;
  d.grid_row = d.window_row;
  // Rounding up also holds for negative starts: 12.3 begins at 13 and -2.5 at -2, where a plain
  // cast would only cut towards zero.
  const auto first_col = static_cast<int32_t>(std::ceil(d.grid_col));
  const auto first_row = static_cast<int32_t>(std::ceil(d.grid_row));
  // One degree over 1200 rows gives cells of 92.6 m. With step 2 a grid unit is then 185.2 m, and
  // a height of 926 becomes 5 units, so heights and distances share one scale. Without rows the
  // former size stays.
  if (d.rows > 0) d.cell_size = (d.north - d.south) * metres_per_degree / static_cast<float>(d.rows);
  d.vertical_scale = 1.0f / (s * d.cell_size);
  // Cleared first, so that a failed lock leaves 0 and not the top of another window.
  d.highest_vertex = 0;
  void* bits = nullptr;
  if (d.vertices && g_app.check_hr(d.vertices->lock(0, 0, &bits, 0), __FILE__, __LINE__)) {
    d.highest_vertex = fill_grid_vertices(static_cast<grid_vertex*>(bits), first_row, first_col);
    d.vertices->unlock();
  }
  d.next_refresh_ms = now + grid_refresh_ms;
}

// Sets the designer's view, projection and world matrices for a draw. The view is the identity and
// the camera's whole placement is in the world matrix, which is why pick_grid_point inverts only
// that one. It must run before a pick, which uses the matrices of the last draw.
void place_grid_camera(float pitch, float heading, float altitude) {
  designer_state& d = g_designer;
  gfx_viewport viewport;
  float aspect = 1.0f;
  if (g_app.device && g_app.device->get_viewport(&viewport) == S_OK && viewport.height > 0)
    aspect = static_cast<float>(viewport.width) / static_cast<float>(viewport.height);
  d.view = mat4_identity();
  d.projection = mat4_perspective_fov_lh(field_of_view, aspect, near_plane, far_plane);
  const auto s = static_cast<float>(std::max(d.step, 1));
  // Brings the target to the origin as a vertex position. If the buffer was filled from column
  // 100, the window now starts at 103, the step is 2 and the offset is 50, the result is -51.5;
  // the target column 203 is indeed (203 - 100) / 2 = 51.5 units into the grid.
  const float tx = (d.grid_col - d.window_col) / s - window_offset_col(pitch, heading);
  // Altitude is counted in grid units above the highest vertex, so a camera with a positive
  // altitude stays over the ground of the window.
  const float ty = -altitude - d.highest_vertex;
  const float tz = (d.grid_row - d.window_row) / s - window_offset_row(pitch, heading);
  // The order matters: the target goes to the origin first, then the grid turns about it by the
  // heading and last tilts by the pitch.
  d.world = mat4_translation(tx, ty, tz) * mat4_rotation_y(heading) * mat4_rotation_x(pitch);
}

void draw_grid_shaded(float pitch, float heading, float altitude) {
  designer_state& d = g_designer;
  gfx_device* device = g_app.device;
  if (!device || !d.vertices || !d.indices) return;
  // The grid's cells wind counter-clockwise seen from above; the view may
  // also look at it from below. Both sides are drawn.
  uint32_t saved_cull = CULL_CCW;
  device->get_render_state(RS_CULLMODE, &saved_cull);
  device->set_render_state(RS_CULLMODE, CULL_NONE);
  mat4 saved_world, saved_view, saved_projection;
  device->get_transform(TS_WORLD, &saved_world);
  device->get_transform(TS_VIEW, &saved_view);
  device->get_transform(TS_PROJECTION, &saved_projection);
  place_grid_camera(pitch, heading, altitude);
  device->set_transform(TS_VIEW, &d.view);
  device->set_transform(TS_PROJECTION, &d.projection);
  device->set_transform(TS_WORLD, &d.world);
  device->light_enable(0, true);
  device->set_render_state(RS_LIGHTING, 1);
  device->set_render_state(RS_ZENABLE, 1);
  // Ambient and diffuse light both take the vertex colour, so the height colours show under the
  // light instead of the material's.
  device->set_render_state(RS_COLORVERTEX, 1);
  device->set_render_state(RS_AMBIENTMATERIALSOURCE, MCS_COLOR1);
  device->set_render_state(RS_DIFFUSEMATERIALSOURCE, MCS_COLOR1);
  const gfx_light light = initial_sun_light();
  device->set_light(0, &light);
  device->set_material(&g_world.plain_material);
  device->set_texture(0, g_world.white_texture);
  device->set_fvf(grid_vertex_format);
  device->set_indices(d.indices);
  device->set_stream_source(0, d.vertices, 0, sizeof(grid_vertex));
  device->draw_indexed_primitive(PT_TRIANGLELIST, 0, 0, static_cast<uint32_t>(d.vertex_count), 0,
                                 static_cast<uint32_t>(d.index_count / 3));
  // Transforms and culling go back to the saved values, but lighting and depth test are simply
  // switched off and the colour sources set to the material; a caller that needs other states sets
  // them after this.
  device->set_render_state(RS_COLORVERTEX, 1);
  device->set_render_state(RS_AMBIENTMATERIALSOURCE, MCS_MATERIAL);
  device->set_render_state(RS_DIFFUSEMATERIALSOURCE, MCS_MATERIAL);
  device->set_transform(TS_WORLD, &saved_world);
  device->set_transform(TS_VIEW, &saved_view);
  device->set_transform(TS_PROJECTION, &saved_projection);
  device->set_render_state(RS_LIGHTING, 0);
  device->set_render_state(RS_ZENABLE, 0);
  device->set_render_state(RS_CULLMODE, saved_cull);
}

// Draws the same buffers through the effect, which picks layers of the volume. Without an opened
// effect nothing is drawn and the camera's matrices stay as they were.
void draw_grid_textured(float pitch, float heading, float altitude) {
  designer_state& d = g_designer;
  gfx_device* device = g_app.device;
  if (!device || !d.vertices || !d.indices || !d.effect) return;
  place_grid_camera(pitch, heading, altitude);
  const mat4 world_view_projection = d.world * d.view * d.projection;
  const auto s = static_cast<float>(std::max(d.step, 1));
  const vec4 view_position = {d.grid_col / s, d.grid_row / s, 0.1f * s, 0.0f};
  gfx_effect* e = d.effect;
  e->set_technique("RenderScene");
  e->set_vector("g_LightDir", &texture_light_dir);
  e->set_vector("g_LightAmbient", &texture_light_ambient);
  e->set_vector("g_LightDiffuse", &texture_light_diffuse);
  e->set_matrix("g_mWorldViewProjection", &world_view_projection);
  e->set_matrix("g_mWorld", &d.world);
  e->set_vector("g_ViewPosition", &view_position);
  e->set_texture("g_VolumeTexture", d.volume);
  uint32_t saved_cull = CULL_CCW;
  device->get_render_state(RS_CULLMODE, &saved_cull);
  uint32_t passes = 0;
  // Culling is changed only once the effect has begun, so this early return has nothing to
  // restore.
  if (e->begin(&passes, 0) != S_OK) return;
  device->set_render_state(RS_CULLMODE, CULL_NONE);
  if (e->begin_pass(0) == S_OK) {
    device->set_fvf(grid_vertex_format);
    device->set_indices(d.indices);
    device->set_stream_source(0, d.vertices, 0, sizeof(grid_vertex));
    device->draw_indexed_primitive(PT_TRIANGLELIST, 0, 0, static_cast<uint32_t>(d.vertex_count), 0,
                                   static_cast<uint32_t>(d.index_count / 3));
    e->end_pass();
  }
  // Runs even when the pass did not begin, to pair with the successful begin.
  e->end();
  device->set_render_state(RS_CULLMODE, saved_cull);
}

// Finds the vertex nearest the ray through a back buffer pixel and leaves its height and texture
// in the designer. `row` and `col` are places in the grid, not in the matrix, and are 0 with the
// picked values on failure.
bool pick_grid_point(float x, float y, int32_t& row, int32_t& col) {
  designer_state& d = g_designer;
  row = col = 0;
  d.picked_height = d.picked_texture = 0;
  const auto width = static_cast<float>(std::max(1u, g_app.present_parameters.back_buffer_width));
  const auto height = static_cast<float>(std::max(1u, g_app.present_parameters.back_buffer_height));
  // Both scales divide below; a projection that was never set may hold zeros there.
  if (!d.vertices || d.projection.m[0][0] == 0.0f || d.projection.m[1][1] == 0.0f) return false;
  // The pixel becomes a direction in view space at depth 1. In a width of 800, x = 600 gives 0.5
  // before the division by the projection's scale; y is negated because pixels count downwards.
  const vec3 ray = {(2.0f * x / width - 1.0f) / d.projection.m[0][0],
                    -(2.0f * y / height - 1.0f) / d.projection.m[1][1], 1.0f};
  mat4 inverse;
  if (!mat4_inverse(inverse, d.world)) return false;
  // The direction isn't normalised, which does no harm as only ratios along it are used. The
  // inverse's translation is the camera's position in grid space.
  const vec3 dir = vec3_transform_normal(ray, inverse);
  const vec3 origin = {inverse.m[3][0], inverse.m[3][1], inverse.m[3][2]};
  // Only a ray going down meets the ground ahead.
  if (!(dir.y < 0.0f)) return false;
  const float t = -origin.y / dir.y;
  const float gx = origin.x + t * dir.x, gz = origin.z + t * dir.z;
  // Where the ray crosses height 0 must lie within the grid. Written as a negation, the test also
  // turns away values that are not numbers before they are cast to indices.
  if (!(gx > 0.0f && gx < static_cast<float>(d.grid_cols) && gz > 0.0f && gz < static_cast<float>(d.grid_rows)))
    return false;
  // The search reaches as far as the highest ground can hide the point, and
  // never past the grid.
  const float reach = 0.032f * static_cast<float>(d.highest) / std::fabs(static_cast<float>(d.step) * dir.y);
  // Limited while still a float, since a nearly level ray makes the reach too large for an
  // integer. Highest ground of 1000, step 2 and a slope of -0.5 give 32 cells.
  const auto r = static_cast<int32_t>(std::min(reach, static_cast<float>(std::max(d.grid_cols, d.grid_rows))));
  void* bits = nullptr;
  if (!g_app.check_hr(d.vertices->lock(0, 0, &bits, 0), __FILE__, __LINE__)) return false;
  const auto* v = static_cast<const grid_vertex*>(bits);
  const auto ci = static_cast<int32_t>(gz), cj = static_cast<int32_t>(gx);
  float best = 1000000.0f;
  for (int32_t i = std::max(ci - r, 0); i < std::min(ci + r, d.grid_rows); ++i)
    for (int32_t j = std::max(cj - r, 0); j < std::min(cj + r, d.grid_cols); ++j) {
      const grid_vertex& p = v[static_cast<size_t>(i) * static_cast<size_t>(d.grid_cols) + static_cast<size_t>(j)];
      // Follows the ray to the vertex's own height and measures the level distance there, so a
      // peak in front of the crossing point can win over the flat ground behind it. Equal
      // distances keep the first vertex found.
      const float l = (p.y - origin.y) / dir.y;
      const float px = origin.x + l * dir.x - static_cast<float>(j);
      const float pz = origin.z + l * dir.z - static_cast<float>(i);
      const float distance = px * px + pz * pz;
      if (distance < best) {
        best = distance;
        row = i;
        col = j;
        // Undoes the vertical scale, giving the height in the matrix's units.
        d.picked_height = p.y / d.vertical_scale;
        d.picked_texture = p.u1;
      }
    }
  d.vertices->unlock();
  if (best < pick_reach_squared) return true;
  // The nearest vertex was too far off, so the values noted during the search are cleared again.
  row = col = 0;
  d.picked_height = d.picked_texture = 0;
  return false;
}

bool create_volume_texture() {
  designer_state& d = g_designer;
  for (gfx_texture*& slot : d.texture_slots) release(slot);
  release(d.volume);
  if (!g_app.device) return false;
  if (!g_app.check_hr(g_app.device->create_volume_texture(volume_layer_edge, volume_layer_edge, volume_layers, 1, 0,
                                                          FMT_R5G6B5, POOL_MANAGED, &d.volume),
                      __FILE__, __LINE__)) {
    d.volume = nullptr;
    return false;
  }
  gfx_locked_box box;
  if (!g_app.check_hr(d.volume->lock_box(0, &box, nullptr, 0), __FILE__, __LINE__)) return true;
  // Bounded by the rules, by their maximum and by the volume's layers, as fill_layer checks none
  // of them.
  const int32_t layers = std::min(std::clamp(d.rules.texture_count, 0, max_texture_rules), volume_layers);
  // Results are ignored on purpose of continuing: one texture that fails is logged and the
  // remaining layers are still filled.
  for (int32_t i = 0; i < layers; ++i) fill_layer(box, i, true);
  d.volume->unlock_box(0);
  return true;
}

// Refills a single layer of the existing volume, without building it anew. A name that is empty or
// not found passes silently here, while a file that fails to load is still logged.
void load_volume_layer(int32_t layer) {
  designer_state& d = g_designer;
  if (!d.volume || layer < 0 || layer >= volume_layers) return;
  gfx_locked_box box;
  if (!g_app.check_hr(d.volume->lock_box(0, &box, nullptr, 0), __FILE__, __LINE__)) return;
  fill_layer(box, layer, false);
  d.volume->unlock_box(0);
}

bool open_texture_effect() {
  designer_state& d = g_designer;
  // The old effect goes first, so the pointer is null, not stale, if there is no device.
  release(d.effect);
  if (!g_app.device) return false;
  return g_app.check_hr(gfx_create_effect_from_resource(g_app.device, texture_editor_effect_id, &d.effect), __FILE__,
                        __LINE__);
}

// Drops the effect along with the textures, so draw_grid_textured draws nothing until
// open_texture_effect has succeeded again.
void release_volume_texture() {
  designer_state& d = g_designer;
  for (gfx_texture*& slot : d.texture_slots) release(slot);
  release(d.volume);
  release(d.effect);
}
