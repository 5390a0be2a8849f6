#pragma once

#include "support/fake_url_opener.h"
