// The music player in its least form: no track is ever opened yet, so
// stopping and closing have nothing to do.
#include "devices/media.h"

void media_stop() {}

void media_close() {}
