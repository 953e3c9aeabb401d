#pragma once
// The moving sample models beside the sample boat: the turning radar mast
// ("common\radar_anim.x", an animated hierarchy) and the skinned figure
// ("common\figure.x"), which walks and waves by turns. Made with the
// sample scene and owned by its root frame.
class frame;

// Loads both under `root`; a model that cannot be loaded is left out (and
// logged).
void add_animated_samples(frame* root);
// One step of their animations at the scene clock's frame time.
void step_animated_samples();
// Forgets them; their root frame frees them.
void forget_animated_samples();
