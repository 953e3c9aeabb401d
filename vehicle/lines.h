#pragma once
// Tying a vehicle's line to a world object: the object then unties every
// line tied to it as it is destroyed.
struct rigid_body;
class frame;

void tie_line_to_frame(rigid_body* line, frame* f);
// A line's end put back where a situation stored it (on a quay, a bollard)
// stays there: it neither settles on the ground below it nor rides on the sea.
void hold_line_end(frame* end);
