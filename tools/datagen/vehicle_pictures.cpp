// Side views of the sample vehicles: the model's triangles drawn by a small
// depth-buffered rasteriser, flat shaded, onto a sky and sea.
#include "tools/datagen/vehicle_pictures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/fs/fs.h"
#include "platform/math/math.h"
#include "platform/xfile/xfile.h"
#include "tools/datagen/output_files.h"
#include "tools/datagen/sample_bay_shape.h"
#include "tools/datagen/texture_canvas.h"
#include "vehicle/sample_fleet_folders.h"
#include "vehicle/vehicle.h"

namespace {

struct triangle {
  vec3 a, b, c;
  color4 colour;
};

// The frames' meshes in model space: each frame's matrix after its
// children's (row vectors: child world = child local x parent world).
void collect(const x_scene& s, uint32_t frame_index, const mat4& parent, std::vector<triangle>& out) {
  if (frame_index >= s.frames.size()) return;
  const x_frame& f = s.frames[frame_index];
  const mat4 world = f.transform * parent;
  for (uint32_t m : f.meshes) {
    if (m >= s.meshes.size()) continue;
    x_mesh mesh = s.meshes[m];
    x_mesh_triangulate(mesh);
    for (size_t t = 0; t < mesh.triangle_count(); ++t) {
      const uint32_t material = mesh.face_material(mesh.triangle_faces[t]);
      color4 colour{0.7f, 0.7f, 0.7f, 1};
      if (material < mesh.materials.size()) colour = mesh.materials[material].diffuse;
      vec3 p[3];
      for (int k = 0; k < 3; ++k) p[k] = vec3_transform_coord(mesh.positions[mesh.triangles[3 * t + k]], world);
      out.push_back({p[0], p[1], p[2], colour});
    }
  }
  for (uint32_t child : f.children) collect(s, child, world, out);
}

uint32_t shade(const triangle& t) {
  const vec3 n = vec3_normalize(vec3_cross(t.b - t.a, t.c - t.a));
  const vec3 light = vec3_normalize({0.6f, 0.7f, -0.4f});
  // Both sides of a face are lit alike: the models need not be closed.
  const float lit = 0.35f + 0.65f * std::fabs(vec3_dot(n, light));
  // Near-white textured faces read as light grey paint.
  const float r = std::min(1.0f, t.colour.r), g = std::min(1.0f, t.colour.g), b = std::min(1.0f, t.colour.b);
  return argb_of(lit * r * 0.9f, lit * g * 0.9f, lit * b * 0.9f);
}

}  // namespace

bool write_vehicle_picture(const std::string& folder, const std::string& model_file) {
  x_scene scene;
  if (!x_scene_load((folder + "/" + model_file).c_str(), scene)) {
    std::fprintf(stderr, "cannot read %s/%s\n", folder.c_str(), model_file.c_str());
    return false;
  }
  std::vector<triangle> tris;
  for (uint32_t root : scene.root_frames) collect(scene, root, mat4_identity(), tris);
  const int w = vehicle_picture_width, h = vehicle_picture_height;
  image img = make_argb_picture(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  if (img.empty() || tris.empty()) return write_picture(folder + "/vehicle.jpg", img, image_file_format::jpg);
  // Seen from starboard (+x): screen right is the bow (+z), up is +y.
  float z0 = 1e30f, z1 = -1e30f, y0 = 1e30f, y1 = -1e30f;
  for (const triangle& t : tris)
    for (const vec3& p : {t.a, t.b, t.c}) {
      z0 = std::min(z0, p.z), z1 = std::max(z1, p.z);
      y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
  const float scale = 0.84f * std::min(w / std::max(z1 - z0, 1e-3f), h / std::max(y1 - y0, 1e-3f));
  const float cx = 0.5f * (z0 + z1), cy = 0.5f * (y0 + y1);
  auto sx = [&](const vec3& p) { return 0.5f * w + scale * (p.z - cx); };
  auto sy = [&](const vec3& p) { return 0.5f * h - scale * (p.y - cy); };
  // The waterline (model y = 0) where it falls in the picture, else low.
  const int horizon = std::clamp(static_cast<int>(0.5f * h + scale * cy), h / 3, h - 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const float t = y < horizon ? static_cast<float>(y) / horizon : static_cast<float>(y - horizon) / (h - horizon);
      const uint32_t c = y < horizon ? argb_of(0.55f + 0.3f * t, 0.7f + 0.2f * t, 0.9f + 0.08f * t)
                                     : argb_of(0.12f - 0.06f * t, 0.32f - 0.12f * t, 0.48f - 0.16f * t);
      put_texel(img, static_cast<uint32_t>(x), static_cast<uint32_t>(y), c);
    }
  std::vector<float> depth(static_cast<size_t>(w) * static_cast<size_t>(h), -1e30f);
  for (const triangle& t : tris) {
    const float ax = sx(t.a), ay = sy(t.a), bx = sx(t.b), by = sy(t.b), qx = sx(t.c), qy = sy(t.c);
    const float area = (bx - ax) * (qy - ay) - (by - ay) * (qx - ax);
    if (std::fabs(area) < 1e-6f) continue;
    const uint32_t colour = shade(t);
    const int left = std::max(0, static_cast<int>(std::floor(std::min({ax, bx, qx}))));
    const int right = std::min(w - 1, static_cast<int>(std::ceil(std::max({ax, bx, qx}))));
    const int top = std::max(0, static_cast<int>(std::floor(std::min({ay, by, qy}))));
    const int bottom = std::min(h - 1, static_cast<int>(std::ceil(std::max({ay, by, qy}))));
    for (int y = top; y <= bottom; ++y)
      for (int x = left; x <= right; ++x) {
        const float px = x + 0.5f, py = y + 0.5f;
        const float wa = ((bx - px) * (qy - py) - (by - py) * (qx - px)) / area;
        const float wb = ((qx - px) * (ay - py) - (qy - py) * (ax - px)) / area;
        const float wc = 1 - wa - wb;
        if (wa < 0 || wb < 0 || wc < 0) continue;
        // Nearer the viewer on the starboard side: larger x.
        const float d = wa * t.a.x + wb * t.b.x + wc * t.c.x;
        float& kept = depth[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
        if (d <= kept) continue;
        kept = d;
        put_texel(img, static_cast<uint32_t>(x), static_cast<uint32_t>(y), colour);
      }
  }
  return write_picture(folder + "/vehicle.jpg", img, image_file_format::jpg, 92);
}

bool write_vehicle_readme(const std::string& folder, const char* text) {
  return write_output_file(folder + "/readme.txt", text, std::strlen(text));
}

bool write_launch_lap(const std::string& run) {
  // The scenery grid spans the tile's 0.1 degrees in 512 cells of
  // 0.1 x 111120 / 512 m; the bay's centre lies in its middle.
  const float half_grid = static_cast<float>(0.5 * sample_bay::tile_degrees * sample_bay::metres_per_degree);
  // A circle inside the basin (radius 300 m about the harbour's centre),
  // from just off the quay, at 3 m/s, a record every 200 ms.
  constexpr float radius = 120.0f, centre_north = 130.0f, speed = 3.0f;
  constexpr int32_t step_ms = 200;
  const int32_t count = static_cast<int32_t>(2.0f * 3.1415927f * radius / (speed * 0.001f * step_ms));
  auto v = std::make_unique<vehicle>();
  std::snprintf(v->vehicle_name, sizeof v->vehicle_name, "%s", sample_boat_folder);
  for (int32_t i = 0; i < count && i < vehicle_recording_capacity; ++i) {
    // Angle round the circle from its north point, anticlockwise seen from
    // above: the launch heads west first.
    const float a = 2.0f * 3.1415927f * static_cast<float>(i) / static_cast<float>(count);
    const float east = -radius * std::sin(a), north = centre_north + radius * std::cos(a);
    vehicle_state_record& r = v->state_records[static_cast<size_t>(i)];
    r = vehicle_state_record{};
    r.time = 1000 + i * step_ms;
    r.position = {half_grid + east, 0.0f, half_grid + north};
    // Heading clockwise from north (+z); the tangent of the circle.
    r.heading = -a - 0.5f * 3.1415927f;
    while (r.heading < 0) r.heading += 2.0f * 3.1415927f;
    r.velocity = {-speed * std::cos(a), 0.0f, -speed * std::sin(a)};
    r.throttle = 0.8f;
    r.engine_on = 1;
    r.in_water = 1;
    if (i % 5 == 0 && v->track_count < vehicle_recording_capacity)
      v->track_points[static_cast<size_t>(v->track_count++)] = r.position;
  }
  v->record_count = std::min(count, vehicle_recording_capacity);
  const std::string before = fs_working_folder();
  bool ok = fs_create_directories(run + "/replays") && fs_set_working_folder(run);
  if (ok) ok = v->write_replay("Harbour Launch lap");
  fs_set_working_folder(before);
  if (!ok) std::fprintf(stderr, "cannot write %s/replays/Harbour Launch lap.rep\n", run.c_str());
  return ok;
}
