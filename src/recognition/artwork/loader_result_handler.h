#pragma once

// What a loader calls back with a result, on the main thread. A handler made with a receiver
// is skipped once that receiver has been destroyed, so a late result for a closed window or
// a reused view is dropped instead of reaching a dead object.

#include <QObject>
#include <QPointer>

#include <functional>
#include <utility>

namespace tovalune::recognition {

template <class Result>
class LoaderResultHandler {
public:
    using Function = std::function<void(Result)>;

    explicit LoaderResultHandler(Function function) : function_(std::move(function)) {}
    LoaderResultHandler(const QObject* receiver, Function function)
        : receiver_(receiver), guarded_(true), function_(std::move(function)) {}

    void operator()(Result result) const {
        if (guarded_ && receiver_.isNull()) {
            return;
        }
        if (function_) {
            function_(std::move(result));
        }
    }

private:
    QPointer<const QObject> receiver_;
    bool guarded_ = false;
    Function function_;
};

} // namespace tovalune::recognition
