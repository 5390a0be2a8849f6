#pragma once

// Moved to the shared test support.
#include "support/spawned_process.h"
