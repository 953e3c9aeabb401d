#pragma once
// The dynamics model of a vehicle that has an element list, whatever its
// type: the controls become the inputs of the elements, the tree advances
// one frame and the vehicle reads its state back.
struct vehicle;

// Sound slots the element model plays.
constexpr int sound_slot_thrust = 21;
constexpr int sound_slot_thruster = 22;

void model_elements(vehicle& v);
