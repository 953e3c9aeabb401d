#pragma once
// A scenery's navaids.txt built from the world navaid database
// "tools\earth_nav.dat": the NDB, VOR, ILS and DME stations strictly inside
// the scenery's bounds (degrees).

// Writes "scenery\<scenery>\navaids.txt" whole; true when it was written.
// Without the database nothing is written, so that a database added later
// still fills the scenery's table.
bool build_navaids(const char* scenery, float west, float south, float east, float north);
