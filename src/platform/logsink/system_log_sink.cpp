/*
 * Prefers the journal sink when isAvailable finds it built and running, and otherwise uses stderr.
 */
#include "platform/logsink/journal_log_sink.h"
#include "platform/logsink/log_sink.h"
#include "platform/logsink/stderr_log_sink.h"

namespace tovalune::platform {

std::unique_ptr<LogSink> makeSystemLogSink() {
    if (JournalLogSink::isAvailable()) {
        return std::make_unique<JournalLogSink>();
    }
    return std::make_unique<StderrLogSink>();
}

}  // namespace tovalune::platform
