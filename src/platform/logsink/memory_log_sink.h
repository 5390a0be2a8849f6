#pragma once

// Keeps entries in memory so tests can read back exactly what was logged.

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/logsink/log_sink.h"

namespace tovalune::platform {

struct RecordedLogEntry {
    std::string subsystem;
    std::string category;
    LogType type;
    std::string message;

    friend bool operator==(const RecordedLogEntry&, const RecordedLogEntry&) = default;
};

class MemoryLogSink final : public LogSink {
public:
    bool isEnabled(std::string_view category, LogType type) const override;
    void write(const LogEntry& entry) override;

    // Acts like a journal whose configuration switched this type off: isEnabled answers false
    // and write() keeps nothing of that type.
    void disableType(LogType type);

    std::vector<RecordedLogEntry> entries() const;
    std::vector<std::string> messages() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<RecordedLogEntry> entries_;
    std::set<LogType> disabledTypes_;
};

}  // namespace tovalune::platform
