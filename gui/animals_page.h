#pragma once
// What the "Select animals" page needs of the creatures: a new animal frame
// (type code 23) loaded from the named folder of the animals folder, its name
// the folder's; null when it cannot be made. The creature code installs it;
// until it does, "Add" adds nothing.
class frame;

using animal_maker = frame* (*)(const char* folder);
void set_animal_maker(animal_maker maker);
