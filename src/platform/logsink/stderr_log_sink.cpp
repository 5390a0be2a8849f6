#include "platform/logsink/stderr_log_sink.h"

namespace tovalune::platform {

namespace {

void appendOnOneLine(std::string& line, std::string_view text) {
    for (const char c : text) {
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else {
            line += c;
        }
    }
}

}  // namespace

StderrLogSink::StderrLogSink(std::FILE* stream) : stream_(stream) {}

std::string StderrLogSink::formatLine(const LogEntry& entry) {
    const std::string_view type = logTypeName(entry.type);
    std::string line;
    line.reserve(entry.subsystem.size() + entry.category.size() + type.size() + entry.message.size() + 8);
    appendOnOneLine(line, entry.subsystem);
    line += " [";
    appendOnOneLine(line, entry.category);
    line += "] ";
    line += type;
    line += ": ";
    appendOnOneLine(line, entry.message);
    line += '\n';
    return line;
}

void StderrLogSink::write(const LogEntry& entry) {
    // One fwrite per entry: stdio locks the stream for the call, so lines from several
    // threads never interleave.
    const std::string line = formatLine(entry);
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fflush(stream_);
}

}  // namespace tovalune::platform
