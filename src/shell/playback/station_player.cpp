#include "shell/playback/station_player.h"
