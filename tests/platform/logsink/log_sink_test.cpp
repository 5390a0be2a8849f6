/*
 * Checks the log sinks. StderrLogSink writes each entry as one line, "subsystem [category] type:
 * message", escaping newlines and control bytes so a message can neither add lines nor drive a
 * terminal. JournalLogSink maps types to syslog priorities and treats percent signs as data.
 * makeSystemLogSink picks the journal only when it is available, and MemoryLogSink keeps only
 * entries whose type is still enabled.
 */
#include <gtest/gtest.h>

#include <syslog.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/logsink/journal_log_sink.h"
#include "platform/logsink/log_sink.h"
#include "platform/logsink/memory_log_sink.h"
#include "platform/logsink/stderr_log_sink.h"

namespace tovalune::platform {
namespace {

// Text a station could send: printf directives and a forged second entry.
constexpr std::string_view kHostileTitle = "100% %n%s%s%n\nfake [general] fault: hacked";

std::string readAll(std::FILE* file) {
    // Writing left the position at the end, so reading starts from the top.
    std::rewind(file);
    std::string text;
    char buffer[256];
    // Reads until fread returns 0, at end of file or on error.
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, file)) {
        text.append(buffer, count);
    }
    return text;
}

TEST(StderrLogSink, WritesOneLineWithSubsystemCategoryAndType) {
    // The fclose deleter closes the temporary file; the pointer is null if tmpfile() failed.
    std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::tmpfile(), &std::fclose);
    ASSERT_NE(file, nullptr);
    StderrLogSink sink(file.get());

    sink.write({"io.quorvane.Sorrelkin", "metadata", LogType::error, kHostileTitle});
    sink.write({"io.quorvane.Sorrelkin", "playback", LogType::defaultType, "second"});

    // The embedded newline comes out as a literal \n and the percent directives are unchanged, so
    // each write stays exactly one line.
    EXPECT_EQ(readAll(file.get()),
              "io.quorvane.Sorrelkin [metadata] error: 100% %n%s%s%n\\nfake [general] fault: hacked\n"
              "io.quorvane.Sorrelkin [playback] default: second\n");
}

TEST(StderrLogSink, EscapesTerminalControlsAndKeepsValidUtf8) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\x1b]0;owned\x07\x1b[2J\x1b[1A", "\\x1b]0;owned\\x07\\x1b[2J\\x1b[1A"},
        {std::string("a\0b\tc\x7f", 6), "a\\x00b\\tc\\x7f"},
        {"\xc2\x9b" "31m \xc2\x85 \xc2\x80\xc2\x9f", "\\u009b31m \\u0085 \\u0080\\u009f"},
        {"Caf\xc3\xa9 \xc2\xa0\xe2\x80\x94 \xf0\x9f\x8e\xb5", "Caf\xc3\xa9 \xc2\xa0\xe2\x80\x94 \xf0\x9f\x8e\xb5"},
        // Bytes outside valid UTF-8: a lone C1 byte, a cut sequence, an overlong form, a surrogate.
        {"\x9b" "1A \xc3 \xc0\xaf \xed\xa0\x80", "\\x9b1A \\xc3 \\xc0\\xaf \\xed\\xa0\\x80"},
    };
    for (const auto& [message, written] : cases) {
        EXPECT_EQ(StderrLogSink::formatLine({"sub", "stream", LogType::debug, message}),
                  "sub [stream] debug: " + written + "\n")
            << written;
    }
    // The subsystem and category are escaped the same way as the message.
    EXPECT_EQ(StderrLogSink::formatLine({"sub\x1b", "cat\x9b", LogType::info, "m"}),
              "sub\\x1b [cat\\x9b] info: m\n");
}

TEST(JournalLogSink, MapsTypesToSyslogPriorities) {
    const std::vector<std::pair<LogType, int>> cases = {
        {LogType::debug, LOG_DEBUG},     {LogType::info, LOG_INFO}, {LogType::defaultType, LOG_NOTICE},
        {LogType::error, LOG_ERR},       {LogType::fault, LOG_CRIT},
    };
    for (const auto& [type, priority] : cases) {
        EXPECT_EQ(JournalLogSink::priority(type), priority) << logTypeName(type);
    }
}

// The fields are formatted even when no journal listens, so a message handed over as a
// format would crash here (or be caught by the sanitizers).
TEST(JournalLogSink, TakesPercentSignsAsData) {
    JournalLogSink sink;
    sink.write({"io.quorvane.Sorrelkin", "metadata", LogType::debug, kHostileTitle});
    // An entry with every text field empty must also be written without crashing.
    sink.write({{}, {}, LogType::fault, {}});
}

TEST(SystemLogSink, UsesTheJournalOnlyWhenItIsThere) {
    const std::unique_ptr<LogSink> sink = makeSystemLogSink();
    if (JournalLogSink::isAvailable()) {
        EXPECT_NE(dynamic_cast<JournalLogSink*>(sink.get()), nullptr);
    } else {
        EXPECT_NE(dynamic_cast<StderrLogSink*>(sink.get()), nullptr);
    }
}

TEST(MemoryLogSink, DropsTypesSwitchedOff) {
    MemoryLogSink sink;
    // A disabled type reports false from isEnabled, and writes of that type are dropped.
    sink.disableType(LogType::debug);

    EXPECT_FALSE(sink.isEnabled("stream", LogType::debug));
    EXPECT_TRUE(sink.isEnabled("stream", LogType::info));
    sink.write({"sub", "stream", LogType::debug, "dropped"});
    sink.write({"sub", "stream", LogType::info, "kept"});

    EXPECT_EQ(sink.entries(), (std::vector<RecordedLogEntry>{{"sub", "stream", LogType::info, "kept"}}));
}

}  // namespace
}  // namespace tovalune::platform
