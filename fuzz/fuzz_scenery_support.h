#pragma once
// A small scenery ("Bay", 8 x 8 heights) in the private folder with its
// ground loaded, for the readers of a scenery's object and place files.
void fuzz_load_small_scenery();
