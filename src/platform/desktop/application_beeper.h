#pragma once

// The beep of the Qt application: the display's bell. Needs a QApplication.

#include "platform/desktop/beeper.h"

namespace tovalune::platform {

class ApplicationBeeper final : public Beeper {
public:
    void beep() override;
};

} // namespace tovalune::platform
