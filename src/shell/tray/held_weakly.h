#pragma once

// An action for a window or a wait that holds its QObject owner weakly: it does nothing once
// the owner is gone. `action` takes the owner first, then the call's arguments.

#include <QPointer>

#include <utility>

namespace tovalune {

template <typename Owner, typename Action>
auto heldWeakly(Owner* owner, Action action)
{
    return [weak = QPointer<Owner>(owner), action = std::move(action)](auto&&... arguments) {
        if (weak)
            action(*weak, std::forward<decltype(arguments)>(arguments)...);
    };
}

} // namespace tovalune
