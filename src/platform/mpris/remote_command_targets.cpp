/*
 * Keeps one Slot per command in an array indexed by the enumerator's value. add hands out
 * increasing tokens, remove drops them, and handlersToRun copies the handlers of an available
 * command for the caller to invoke.
 */
#include "platform/mpris/remote_command_targets.h"

#include <algorithm>

namespace tovalune::platform {

void RemoteCommandTargets::setEnabled(RemoteCommand command, bool enabled)
{
    slot(command).enabled = enabled;
}

bool RemoteCommandTargets::isEnabled(RemoteCommand command) const
{
    return slot(command).enabled;
}

RemoteCommandTarget RemoteCommandTargets::add(RemoteCommand command, std::function<void()> handler)
{
    // Post-increment starts at 1, so 0 never names a handler; one counter serves all five
    // commands.
    const RemoteCommandTarget target = nextTarget_++;
    slot(command).targets.emplace_back(target, std::move(handler));
    return target;
}

void RemoteCommandTargets::remove(RemoteCommand command, RemoteCommandTarget target)
{
    auto& targets = slot(command).targets;
    // Drops every entry with this token; a token that is unknown or registered under another
    // command leaves the list unchanged.
    std::erase_if(targets, [target](const auto& entry) { return entry.first == target; });
}

std::size_t RemoteCommandTargets::targetCount(RemoteCommand command) const
{
    return slot(command).targets.size();
}

bool RemoteCommandTargets::isAvailable(RemoteCommand command) const
{
    const Slot& entry = slot(command);
    return entry.enabled && !entry.targets.empty();
}

std::vector<std::function<void()>> RemoteCommandTargets::handlersToRun(RemoteCommand command) const
{
    std::vector<std::function<void()>> handlers;
    // A disabled command, or one with no handlers, yields an empty list.
    if (!isAvailable(command))
        return handlers;
    // Each std::function is copied, so the returned list stays valid even if a handler adds or
    // removes targets while it runs.
    for (const auto& entry : slot(command).targets)
        handlers.push_back(entry.second);
    return handlers;
}

const RemoteCommandTargets::Slot& RemoteCommandTargets::slot(RemoteCommand command) const
{
    // at() throws std::out_of_range for a value outside the array, which relies on the five
    // enumerators mapping to 0 through 4.
    return slots_.at(static_cast<std::size_t>(command));
}

RemoteCommandTargets::Slot& RemoteCommandTargets::slot(RemoteCommand command)
{
    return slots_.at(static_cast<std::size_t>(command));
}

} // namespace tovalune::platform
