#pragma once

// What a recognition service reports when it has identified a stretch of the stream.

#include <optional>
#include <string>
#include <vector>

namespace tovalune::platform {

// A part of the reference recording that the heard audio matched, in seconds.
struct RecognitionTimeRange {
    double start = 0;
    double end = 0;

    friend bool operator==(const RecognitionTimeRange&, const RecognitionTimeRange&) = default;
};

// One song the heard audio matched. Links are the service's texts, unchecked.
struct RecognizedMediaItem {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> artworkURL;
    std::optional<std::string> appleMusicID;
    std::optional<std::string> appleMusicURL;
    std::optional<std::string> isrc;
    std::optional<std::string> shazamID;
    std::vector<std::string> genres;
    // 0 to 1; single precision at the source.
    double confidence = 0;
    // Where in the song the stream is now, in seconds; advances with the clock.
    double predictedCurrentMatchOffset = 0;
    // Where in the song the matched audio began, in seconds.
    double matchOffset = 0;
    // How much faster or slower than the reference the audio plays (0 = same speed).
    float frequencySkew = 0;
    std::vector<RecognitionTimeRange> timeRanges;

    friend bool operator==(const RecognizedMediaItem&, const RecognizedMediaItem&) = default;
};

// The best match first.
struct RecognitionMatch {
    std::vector<RecognizedMediaItem> mediaItems;

    friend bool operator==(const RecognitionMatch&, const RecognitionMatch&) = default;
};

}  // namespace tovalune::platform
