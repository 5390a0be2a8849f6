#pragma once

// A window that is already open and active gets no new activation when the program brings it
// forward again (the menu's command for it): the program sends it this event instead, so that
// its views can bring what they show up to date, as they do when the user comes back to it.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

namespace tovalune::platform {

inline QEvent::Type windowBroughtBackEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

inline void tellWindowBroughtBack(QObject& window)
{
    QEvent event(windowBroughtBackEventType());
    QCoreApplication::sendEvent(&window, &event);
}

// The window came back to the user: activated, or brought forward while already active.
inline bool isWindowComingBack(const QEvent& event)
{
    return event.type() == QEvent::WindowActivate || event.type() == windowBroughtBackEventType();
}

}  // namespace tovalune::platform
