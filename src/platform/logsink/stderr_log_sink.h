#pragma once

// Fallback sink without a journal: one line per entry, "<subsystem> [<category>] <type>: <message>".

#include <cstdio>
#include <string>

#include "platform/logsink/log_sink.h"

namespace tovalune::platform {

class StderrLogSink final : public LogSink {
public:
    // The stream is borrowed; tests hand in a temporary file.
    explicit StderrLogSink(std::FILE* stream = stderr);

    // The line written for an entry, with its final newline. Line breaks inside the texts are
    // written as "\n" and "\r" so that a text from the network cannot forge further entries.
    static std::string formatLine(const LogEntry& entry);

    void write(const LogEntry& entry) override;

private:
    std::FILE* stream_;
};

}  // namespace tovalune::platform
