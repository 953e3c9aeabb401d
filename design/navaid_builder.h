#pragma once
// The designer's builder of a scenery's navaids.txt from the world navaid
// data inside the scenery's bounds (degrees).

// Writes "scenery\<scenery>\navaids.txt"; true when it was written. The
// world navaid data is not part of the data tree yet: nothing is written.
bool build_navaids(const char* scenery, float west, float south, float east, float north);
