#include "platform/logsink/stderr_log_sink.h"

#include <string_view>

namespace tovalune::platform {

namespace {

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence starting at `index` (1 for ASCII), or 0.
std::size_t sequenceLength(std::string_view text, std::size_t index)
{
    const auto byteAt = [&](std::size_t offset) {
        return index + offset < text.size() ? static_cast<unsigned char>(text[index + offset]) : 0;
    };
    const unsigned char lead = byteAt(0);
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return isContinuation(byteAt(1)) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
        return isContinuation(byteAt(1), low, high) && isContinuation(byteAt(2)) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
        return isContinuation(byteAt(1), low, high) && isContinuation(byteAt(2)) && isContinuation(byteAt(3)) ? 4
                                                                                                              : 0;
    }
    return 0;
}

void appendHex(std::string& line, std::string_view prefix, unsigned value, int digits)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    line += prefix;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        line += kDigits[(value >> shift) & 0xF];
}

// Text from the network may carry terminal controls (ESC sequences move the cursor,
// retitle the window or hide lines; the C1 range does the same in one character) and
// line breaks that forge entries. Every control is written as an escape; any byte that is
// not part of valid UTF-8 too, since a terminal may read a lone 0x9B as a control.
void appendOnOneLine(std::string& line, std::string_view text)
{
    for (std::size_t index = 0; index < text.size();) {
        const auto byte = static_cast<unsigned char>(text[index]);
        const std::size_t length = sequenceLength(text, index);
        if (length == 0) {
            appendHex(line, "\\x", byte, 2);
            ++index;
            continue;
        }
        if (byte == '\n') {
            line += "\\n";
        } else if (byte == '\r') {
            line += "\\r";
        } else if (byte == '\t') {
            line += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            appendHex(line, "\\x", byte, 2);
        } else if (byte == 0xC2 && static_cast<unsigned char>(text[index + 1]) <= 0x9F) {
            appendHex(line, "\\u", static_cast<unsigned char>(text[index + 1]), 4);
        } else {
            line.append(text, index, length);
        }
        index += length;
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
