#pragma once
// Where a hull's water mask may land in the view. The mask goes before the
// sea and is all but clear, so the sky must lie under it already; the rest
// of the sky can wait until the sea has covered what it covers.
struct vehicle;
struct win_rect;

// Widens `*rect` (pixels of the viewport that stands; empty when `*any` is
// false) by the rectangle the water mask of `v` may cover through the
// device's view and projection, and sets `*any`. False when the mask
// reaches behind the eye, so that no rectangle holds it. A vehicle that
// draws no mask leaves both as they were.
bool widen_by_water_mask(const vehicle& v, win_rect* rect, bool* any);
