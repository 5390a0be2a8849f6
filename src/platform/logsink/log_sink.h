#pragma once

// Where log entries end up: the system journal, stderr, or memory in tests. AppLog decides
// what to log; a sink only writes what it is handed.

#include <memory>
#include <string_view>

namespace tovalune::platform {

// The entry type a sink records; the journal's priority is derived from it.
enum class LogType { debug, info, defaultType, error, fault };

// The type as it appears in an entry's fields and on stderr ("debug", "info", "default",
// "error", "fault").
std::string_view logTypeName(LogType type);

// Views into the caller's texts; valid only for the duration of LogSink::write.
struct LogEntry {
    std::string_view subsystem;
    std::string_view category;
    LogType type;
    std::string_view message;
};

// Thread-safe: any thread may call both functions at any time. write() never fails towards
// its caller and treats every text as data, never as a format.
class LogSink {
public:
    virtual ~LogSink() = default;

    // Whether entries of this type in this category would be kept at all.
    virtual bool isEnabled(std::string_view category, LogType type) const;
    virtual void write(const LogEntry& entry) = 0;
};

// The journal when one is running and the program was built with libsystemd, else stderr.
std::unique_ptr<LogSink> makeSystemLogSink();

}  // namespace tovalune::platform
