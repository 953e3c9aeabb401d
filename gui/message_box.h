#pragma once
// Helpers of the message box page (`message_page`, declared with the other
// main pages) that its tests check on their own.

// How far a widened box grows on each side, in GUI units: one hundredth per
// character of the longest line among the text's first 256 characters
// beyond 35, at most `limit` (the room its buttons and edges have on the
// screen).
float message_widening(const char* text, float limit);

// What the object choice previews for a path: by its final extension in any
// case, ".x" a model thumbnail, ".wav" a sound, anything else a picture.
enum class preview_kind { mesh, sound, picture };
preview_kind preview_kind_of(const char* path);
