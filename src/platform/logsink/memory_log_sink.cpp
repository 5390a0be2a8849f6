/*
 * Records entries in memory behind one mutex, so threads can log and read back at once. Types
 * switched off by disableType are reported disabled and never stored.
 */
#include "platform/logsink/memory_log_sink.h"

namespace tovalune::platform {

bool MemoryLogSink::isEnabled(std::string_view, LogType type) const {
    const std::lock_guard lock(mutex_);
    return !disabledTypes_.contains(type);
}

void MemoryLogSink::write(const LogEntry& entry) {
    const std::lock_guard lock(mutex_);
    if (disabledTypes_.contains(entry.type)) {
        return;
    }
    // The views are copied because they are valid only during write.
    entries_.push_back({std::string(entry.subsystem), std::string(entry.category), entry.type,
                        std::string(entry.message)});
}

void MemoryLogSink::disableType(LogType type) {
    const std::lock_guard lock(mutex_);
    disabledTypes_.insert(type);
}

std::vector<RecordedLogEntry> MemoryLogSink::entries() const {
    const std::lock_guard lock(mutex_);
    // The copy is a snapshot taken under the lock.
    return entries_;
}

std::vector<std::string> MemoryLogSink::messages() const {
    const std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const RecordedLogEntry& entry : entries_) {
        result.push_back(entry.message);
    }
    return result;
}

void MemoryLogSink::clear() {
    const std::lock_guard lock(mutex_);
    // The disabled types stay as they were.
    entries_.clear();
}

}  // namespace tovalune::platform
