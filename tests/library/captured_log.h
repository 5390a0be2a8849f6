/*
 * The debug log level is set through in-memory user defaults handed to AppLog along with a memory
 * sink this object keeps; the destructor clears that process-wide configuration, so only one
 * instance should live at a time, and copying is disabled to keep a second destructor from
 * resetting it early.
 */
#pragma once

// Sends AppLog to memory at the debug threshold for one test, and back to stderr after.

#include <memory>
#include <string>
#include <vector>

#include "concurrency/main_thread.h"
#include "library/log/app_log.h"
#include "platform/logsink/memory_log_sink.h"
#include "platform/settings/user_defaults.h"

namespace tovalune::test {

class CapturedAppLog {
 public:
  explicit CapturedAppLog(MainThread& mainThread) {
    auto defaults = platform::UserDefaults::inMemory(mainThread);
    defaults->set(AppLog::kLogLevelKey, std::string("debug"));
    AppLog::configure(std::move(defaults), sink_);
  }
  ~CapturedAppLog() { AppLog::configure(nullptr, nullptr); }
  CapturedAppLog(const CapturedAppLog&) = delete;
  CapturedAppLog& operator=(const CapturedAppLog&) = delete;

  std::vector<platform::RecordedLogEntry> entries() const { return sink_->entries(); }
  std::vector<std::string> messages() const { return sink_->messages(); }
  void clear() { sink_->clear(); }

 private:
  // The sink is shared with AppLog, and entries, messages and clear all read or empty this one
  // sink.
  std::shared_ptr<platform::MemoryLogSink> sink_ = std::make_shared<platform::MemoryLogSink>();
};

}  // namespace tovalune::test
