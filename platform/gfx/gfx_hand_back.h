#pragma once
// What a GL device took on for drawing the world and keeps after the world
// is gone, handed back when the program returns to its start screen (a few
// pictures drawn over the world's absence):
//   - the device's and its effects' bindings to textures and buffers whose
//     owners have released them: a binding keeps such an object alive
//     until it is replaced, and every draw sets what it uses first;
//   - every linked program, each some MB of the software rasteriser's
//     compiled code: the draws after it link what they use again;
//   - the stream buffers, grown by the largest draws from user memory,
//     back at the sizes the device started with;
//   - the driver's store of every vertex and index buffer that also keeps
//     its system copy and is not locked: the copy is whole, and the
//     buffer's next draw makes the store again from it, as at its first;
//   - on a software rasteriser, what its kept scenes hold: the triangles
//     binned for the last frames and the targets and textures they used,
//     which the few scenes of a start screen would never take up again.
// It waits for the work drawn so far. The picture the device draws after
// it is the same. A null device has only bindings to let go.
#include <functional>

class gfx_device;
class gfx_effect;

void gfx_hand_back_memory(gfx_device* device);

// The first step alone.
void gfx_let_go_unowned_bindings(gfx_device* device);
// Every effect of `device` alive, in no order; the visit neither makes nor
// destroys effects.
void gfx_for_each_effect(const gfx_device* device, const std::function<void(gfx_effect*)>& visit);
