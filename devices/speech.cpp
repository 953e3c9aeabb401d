#include "devices/speech.h"

// No speech layer is attached yet: there is no voice to start, stop or
// release.
void speech::init() {}

void speech::stop() {}

void speech::release() {}
