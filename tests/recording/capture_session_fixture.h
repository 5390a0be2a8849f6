#pragma once

// A capture with a recording folder in a temporary directory, which keeps what the capture
// reports and lets a test start, inspect and finish its recording on the capture's queue.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "recording/broadcast_recording_capture.h"
#include "folder_listing.h"
#include "support/temp_dir.h"

namespace tovalune::test {

class CaptureSessionFixture : public ::testing::Test {
protected:
    using Kind = stream::StreamCaptureResourceKind;

    CaptureSessionFixture()
        : capture(BroadcastRecordingCapture::Handlers{
              .onAvailability =
                  [this](const BroadcastRecordingAvailability& availability, std::int64_t) {
                      std::lock_guard lock(mutex);
                      reports.push_back(availability);
                  },
              .onFailure =
                  [this](const BroadcastRecordingCapture::EarlyEnding& ended) {
                      std::lock_guard lock(mutex);
                      failures.push_back(ended.message);
                      endings.push_back(ended.ending);
                  },
              .outputValidator = [this](const std::filesystem::path&, std::string_view,
                                        const StopRequest&) { return validatorAnswer.load(); },
              .writeCall =
                  [this](int fd, const void* bytes, std::size_t count) -> ssize_t {
                      if (failWrites) {
                          errno = ENOSPC;
                          return -1;
                      }
                      // Short writes must be continued by the caller.
                      return ::write(fd, bytes, std::min<std::size_t>(count, 4096));
                  },
          })
    {
        capture.queue().sync([&] { capture.reset(1); });
    }

    template <class Work>
    auto onQueue(Work&& work)
    {
        return capture.queue().sync(std::forward<Work>(work));
    }

    void respond(std::optional<std::string> contentType, Kind kind, std::int64_t connection)
    {
        onQueue([&] { capture.handleResponse(contentType, kind, connection, 1); });
    }

    void send(const std::vector<std::uint8_t>& bytes, std::int64_t connection) { capture.receive(bytes, connection, 1); }
    void complete(std::int64_t connection, bool success = true) { capture.resourceDidComplete(connection, success, 1); }

    std::optional<BroadcastRecordingCaptureError> start(std::string extension, std::string station = "Jazz")
    {
        return onQueue([&] {
            return capture.start(extension, std::make_unique<RecordingDestinationAccess>(folder.path(), nullptr),
                                 station, std::chrono::system_clock::now());
        });
    }

    // Finishes the running recording as the recorder does and waits for its file to be settled.
    BroadcastRecordingFinish finishRecording()
    {
        // Written on the settling queue, read once that queue has run it.
        std::optional<BroadcastRecordingFinish> settledAs;
        onQueue([&] {
            capture.finishInBackground([&settledAs](const BroadcastRecordingFinish& finish) { settledAs = finish; });
        });
        capture.settlingQueue().sync([] {});
        return settledAs.value_or(
            BroadcastRecordingCaptureError{std::string(BroadcastRecordingCapture::kNotRecording)});
    }

    // The partial file of the running recording; empty without one.
    std::filesystem::path partialFile()
    {
        return onQueue([&] { return capture.hasSession() ? capture.session()->partialURL : std::filesystem::path(); });
    }
    bool hasSession()
    {
        return onQueue([&] { return capture.hasSession(); });
    }

    static std::vector<std::uint8_t> contents(const std::filesystem::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // What the running recording has written so far.
    std::vector<std::uint8_t> written() { return contents(partialFile()); }

    std::vector<std::filesystem::path> filesInFolder() const { return test::filesIn(folder.path()); }

    // The capture's own endings are told once their files are settled.
    void waitForSettling()
    {
        onQueue([] {});
        capture.settlingQueue().sync([] {});
    }

    std::vector<std::string> takeFailures()
    {
        waitForSettling();
        std::lock_guard lock(mutex);
        return std::exchange(failures, {});
    }
    std::vector<BroadcastRecordingAvailability> takeReports()
    {
        onQueue([] {});
        std::lock_guard lock(mutex);
        return std::exchange(reports, {});
    }

    static std::vector<std::uint8_t> bytesOf(std::size_t count, std::uint8_t value)
    {
        return std::vector<std::uint8_t>(count, value);
    }

    TempDir folder{"tovalune-recording"};
    std::atomic<bool> validatorAnswer{true};
    std::atomic<bool> failWrites{false};
    std::mutex mutex;
    std::vector<BroadcastRecordingAvailability> reports;
    std::vector<std::string> failures;
    // How the file of each recording the capture ended was left.
    std::vector<BroadcastRecordingFinish> endings;
    BroadcastRecordingCapture capture;
};

}  // namespace tovalune::test
