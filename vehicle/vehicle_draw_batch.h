#pragma once
// Vehicles draw the halos of their lights and the segments of their ropes
// and chains in as few draws as the picture allows: all halos of a vehicle
// between two beams in one draw, the segments of ropes of one texture in
// one draw. Test-only switch: off, every halo and every segment is a draw
// of its own, as before.
void set_vehicle_draw_batching(bool on);
bool vehicle_draw_batching();
