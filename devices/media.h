#pragma once
// The music track player.
// Stops the track that is playing ("stop MediaFile"); closes it.
void media_stop();
void media_close();
