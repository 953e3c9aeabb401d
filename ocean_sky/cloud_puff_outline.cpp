// Outlines of the puff pictures: the eight extremes (u, v, u + v, u - v,
// each low and high) of everything a linear sample can reach from a texel
// with alpha, cut out of the unit square.
#include "ocean_sky/cloud_puff_outline.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/gfx.h"

bool g_cloud_puffs_untrimmed = false;

namespace {

// Outward slack in texture units, far below a texel of the largest
// picture and far above the rounding of the interpolated coordinates.
constexpr float slack = 1.0e-4f;

struct extremes {
  bool any = false;
  float u_low = 0, u_high = 0, v_low = 0, v_high = 0, sum_low = 0, sum_high = 0, diff_low = 0, diff_high = 0;

  void add_box(float u0, float v0, float u1, float v1) {
    if (!any) {
      any = true;
      u_low = u0, u_high = u1, v_low = v0, v_high = v1;
      sum_low = u0 + v0, sum_high = u1 + v1, diff_low = u0 - v1, diff_high = u1 - v0;
      return;
    }
    u_low = std::min(u_low, u0);
    u_high = std::max(u_high, u1);
    v_low = std::min(v_low, v0);
    v_high = std::max(v_high, v1);
    sum_low = std::min(sum_low, u0 + v0);
    sum_high = std::max(sum_high, u1 + v1);
    diff_low = std::min(diff_low, u0 - v1);
    diff_high = std::max(diff_high, u1 - v0);
  }
};

// A linear sample at (u, v) blends the four texels whose centres lie
// within one texel of it, so texel i reaches from i - 0.5 to i + 1.5 texels;
// wrapping addresses carry the reach of an edge texel over to the far edge.
void add_level(const puff_alpha_level& level, extremes* e) {
  if (level.width == 0 || level.height == 0 || level.alpha.size() < static_cast<size_t>(level.width) * level.height)
    return;
  const auto w = static_cast<float>(level.width), h = static_cast<float>(level.height);
  for (uint32_t j = 0; j < level.height; ++j) {
    for (uint32_t i = 0; i < level.width; ++i) {
      if (level.alpha[static_cast<size_t>(j) * level.width + i] == 0) continue;
      const float u0 = (static_cast<float>(i) - 0.5f) / w, u1 = (static_cast<float>(i) + 1.5f) / w;
      const float v0 = (static_cast<float>(j) - 0.5f) / h, v1 = (static_cast<float>(j) + 1.5f) / h;
      for (int du = -1; du <= 1; ++du) {
        for (int dv = -1; dv <= 1; ++dv) {
          const float a0 = u0 + static_cast<float>(du), a1 = u1 + static_cast<float>(du);
          const float b0 = v0 + static_cast<float>(dv), b1 = v1 + static_cast<float>(dv);
          if (a1 <= 0.0f || a0 >= 1.0f || b1 <= 0.0f || b0 >= 1.0f) continue;
          e->add_box(a0, b0, a1, b1);
        }
      }
    }
  }
}

struct point {
  float u, v;
};

// Keeps the part of a convex polygon where a u + b v <= c.
std::vector<point> clip(const std::vector<point>& in, float a, float b, float c) {
  std::vector<point> out;
  const size_t n = in.size();
  for (size_t k = 0; k < n; ++k) {
    const point& p = in[k];
    const point& q = in[(k + 1) % n];
    const float dp = a * p.u + b * p.v - c, dq = a * q.u + b * q.v - c;
    if (dp <= 0.0f) out.push_back(p);
    if ((dp <= 0.0f) != (dq <= 0.0f)) {
      const float t = dp / (dp - dq);
      out.push_back({p.u + t * (q.u - p.u), p.v + t * (q.v - p.v)});
    }
  }
  return out;
}

puff_outline outline_of(const extremes& e) {
  puff_outline o;
  if (!e.any) return o;
  std::vector<point> poly = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  poly = clip(poly, -1, 0, -(e.u_low - slack));
  poly = clip(poly, 1, 0, e.u_high + slack);
  poly = clip(poly, 0, -1, -(e.v_low - slack));
  poly = clip(poly, 0, 1, e.v_high + slack);
  poly = clip(poly, -1, -1, -(e.sum_low - slack));
  poly = clip(poly, 1, 1, e.sum_high + slack);
  poly = clip(poly, -1, 1, -(e.diff_low - slack));
  poly = clip(poly, 1, -1, e.diff_high + slack);
  // Corners the cuts leave on top of each other.
  std::vector<point> kept;
  for (const point& p : poly)
    if (kept.empty() || std::fabs(p.u - kept.back().u) + std::fabs(p.v - kept.back().v) > 1.0e-6f) kept.push_back(p);
  while (kept.size() > 1 &&
         std::fabs(kept.front().u - kept.back().u) + std::fabs(kept.front().v - kept.back().v) <= 1.0e-6f)
    kept.pop_back();
  if (kept.size() < 3 || kept.size() > puff_outline_corner_limit) {
    // Nothing the cuts could leave; the whole square is always safe.
    kept = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  }
  o.corner_count = static_cast<int>(kept.size());
  for (size_t k = 0; k < kept.size(); ++k) {
    o.u[k] = kept[k].u;
    o.v[k] = kept[k].v;
  }
  return o;
}

}  // namespace

puff_outline_set puff_outlines_of(const std::vector<puff_alpha_level>& levels) {
  puff_outline_set set;
  extremes e;
  const size_t n = std::min(levels.size(), static_cast<size_t>(puff_outline_level_limit));
  for (size_t l = 0; l < levels.size(); ++l) {
    add_level(levels[l], &e);
    // Levels past the last outline widen the last one.
    set.outline[std::min(l, n - 1)] = outline_of(e);
  }
  set.level_count = static_cast<int>(n);
  if (!levels.empty()) {
    set.width = levels[0].width;
    set.height = levels[0].height;
  }
  return set;
}

bool puff_outlines_of_texture(gfx_texture* texture, puff_outline_set* out) {
  *out = puff_outline_set{};
  if (!texture) return false;
  std::vector<puff_alpha_level> levels;
  for (uint32_t l = 0; l < texture->get_level_count(); ++l) {
    gfx_surface_desc desc;
    if (texture->get_level_desc(l, &desc) != S_OK || desc.format != FMT_A8R8G8B8) return false;
    gfx_locked_rect locked;
    if (texture->lock_rect(l, &locked, nullptr, LOCK_READONLY) != S_OK || !locked.bits) return false;
    puff_alpha_level level;
    level.width = desc.width;
    level.height = desc.height;
    level.alpha.resize(static_cast<size_t>(desc.width) * desc.height);
    for (uint32_t y = 0; y < desc.height; ++y) {
      const uint8_t* row = static_cast<const uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch;
      // Bytes B, G, R, A.
      for (uint32_t x = 0; x < desc.width; ++x) level.alpha[static_cast<size_t>(y) * desc.width + x] = row[4 * x + 3];
    }
    texture->unlock_rect(l);
    levels.push_back(std::move(level));
  }
  if (levels.empty()) return false;
  *out = puff_outlines_of(levels);
  return true;
}
