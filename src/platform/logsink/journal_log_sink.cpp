#include "platform/logsink/journal_log_sink.h"

#include <syslog.h>

#include <climits>
#include <filesystem>
#include <system_error>

#if TOVALUNE_HAVE_JOURNAL
#include <systemd/sd-journal.h>
#endif

namespace tovalune::platform {

#if TOVALUNE_HAVE_JOURNAL
namespace {

// journald listens here whenever it runs; without it every send would fail.
constexpr const char* kJournalSocketPath = "/run/systemd/journal/socket";

// "%.*s" takes a length, so views need no terminating copy; an over-long text is cut to
// what the length argument (an int) can describe.
int printableLength(std::string_view text) {
    return text.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(text.size());
}

// An empty view may hold a null pointer, which printf would spell "(null)".
const char* printableData(std::string_view text) { return text.empty() ? "" : text.data(); }

}  // namespace
#endif

bool JournalLogSink::isAvailable() {
#if TOVALUNE_HAVE_JOURNAL
    std::error_code error;
    return std::filesystem::exists(kJournalSocketPath, error);
#else
    return false;
#endif
}

int JournalLogSink::priority(LogType type) {
    switch (type) {
        case LogType::debug: return LOG_DEBUG;
        case LogType::info: return LOG_INFO;
        case LogType::defaultType: return LOG_NOTICE;
        case LogType::error: return LOG_ERR;
        case LogType::fault: return LOG_CRIT;
    }
    return LOG_NOTICE;
}

void JournalLogSink::write(const LogEntry& entry) {
#if TOVALUNE_HAVE_JOURNAL
    const std::string_view type = logTypeName(entry.type);
    // Every text is an argument of a fixed format: a "%n" in a stream title stays data.
    sd_journal_send("SYSLOG_IDENTIFIER=tovalune",
                    "TOVALUNE_SUBSYSTEM=%.*s", printableLength(entry.subsystem), printableData(entry.subsystem),
                    "TOVALUNE_CATEGORY=%.*s", printableLength(entry.category), printableData(entry.category),
                    "TOVALUNE_TYPE=%.*s", printableLength(type), type.data(),
                    "PRIORITY=%d", priority(entry.type),
                    "MESSAGE=%.*s", printableLength(entry.message), printableData(entry.message),
                    nullptr);
#else
    (void)entry;
#endif
}

}  // namespace tovalune::platform
