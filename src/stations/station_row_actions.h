#pragma once

// What a station row or the detail pane asks of the window. The row and the pane change
// a station only in place (its menu flag, an adopted stream address) and then call `save`;
// everything else goes to the window through these.

#include <functional>
#include <memory>

namespace tovalune {
class RadioStation;
}

namespace tovalune::stations {

struct StationRowActions {
    using StationAction = std::function<void(const std::shared_ptr<RadioStation>&)>;

    StationAction open;
    StationAction playOrStop;
    // −1 for Move Up, +1 for Move Down.
    std::function<void(const std::shared_ptr<RadioStation>&, int offset)> move;
    StationAction edit;
    StationAction requestDelete;
    std::function<void()> save;
};

}  // namespace tovalune::stations
