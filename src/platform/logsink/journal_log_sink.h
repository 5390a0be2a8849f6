#pragma once

// Writes entries to the systemd journal with our subsystem, category and type as fields.

#include "platform/logsink/log_sink.h"

namespace tovalune::platform {

class JournalLogSink final : public LogSink {
public:
    // True when the program was built with libsystemd and a journal socket exists.
    static bool isAvailable();

    // syslog priority for a type: a fault is critical, an error is an error, the default type
    // is a notice.
    static int priority(LogType type);

    void write(const LogEntry& entry) override;
};

}  // namespace tovalune::platform
