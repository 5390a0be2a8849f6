#pragma once

// A live station for the loopback server that keeps time as a real one does: a burst
// of audio at once, then the audio at its own bit rate in real time, looped; optionally
// silent for a while (a network hiccup), optionally with ICY titles that change every
// so often. Each connection streams from the start.
//
//   auto progress = std::make_shared<PacedStationProgress>();
//   server.route("/live", pacedStation({.audio = mp3, .bytesPerSecond = 16'000}, progress));

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "support/loopback_response.h"

namespace tovalune::test {

struct PacedStationOptions {
    std::string audio;              // constant bit rate, looped; must not be empty
    std::size_t bytesPerSecond = 0; // the audio's bit rate / 8
    std::chrono::milliseconds burst{0}; // of audio, sent at once
    // Silent for `pauseFor` once `pauseAfter` of audio went out (none: never).
    std::chrono::milliseconds pauseAfter{0};
    std::chrono::milliseconds pauseFor{0};
    // ICY metadata after every `metaInterval` audio bytes (0: plain audio); the title
    // "<titlePrefix> <n>" changes every `titleEvery` of audio.
    std::size_t metaInterval = 0;
    std::chrono::milliseconds titleEvery{5000};
    std::string titlePrefix = "Paced Artist - Song";
};

// What the latest connection has sent so far.
struct PacedStationProgress {
    std::atomic<std::size_t> audioBytes{0};
    std::atomic<int> connections{0};
};

Response pacedStation(PacedStationOptions options, std::shared_ptr<PacedStationProgress> progress = nullptr);

} // namespace tovalune::test
