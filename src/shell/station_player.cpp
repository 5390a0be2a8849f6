#include "shell/station_player.h"
