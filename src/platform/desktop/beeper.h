#pragma once

// The short system sound of a command that has nothing to act on. Main thread only.

namespace tovalune::platform {

class Beeper {
public:
    virtual ~Beeper() = default;

    virtual void beep() = 0;
};

} // namespace tovalune::platform
