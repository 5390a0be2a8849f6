/*
 * Guarded post wraps the work with a QPointer, which goes null once the guard is destroyed, and
 * checks it when the work runs.
 */
#include "concurrency/main_thread.h"

#include <QObject>
#include <QPointer>

namespace tovalune {

void MainThread::post(const QObject* guard, std::function<void()> work)
{
    post([guard = QPointer<const QObject>(guard), work = std::move(work)] {
        if (guard)
            work();
    });
}

} // namespace tovalune
