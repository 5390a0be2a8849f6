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

    // The line written for an entry, with its final newline. Inside the texts, line breaks
    // and tabs are written as "\n", "\r" and "\t", other C0 controls, DEL and bytes outside
    // valid UTF-8 as "\xNN", and C1 controls as "\u00NN", so that a text from the network
    // can neither forge further entries nor drive the terminal. Valid UTF-8 stays as it is.
    static std::string formatLine(const LogEntry& entry);

    void write(const LogEntry& entry) override;

private:
    std::FILE* stream_;
};

}  // namespace tovalune::platform
