/*
 * Copies the song's fields into one media item with the given confidence, and derives where in the
 * song the stream is now.
 */
#include "platform/recognition/audd_match_mapping.h"

#include <algorithm>

namespace tovalune::platform {

RecognitionMatch recognitionMatchFor(const AudDSong& song, double confidence, double clipSeconds,
                                     double secondsSinceClipEnded) {
    RecognizedMediaItem item;
    item.title = song.title;
    item.artist = song.artist;
    item.artworkURL = song.artworkURL;
    item.appleMusicID = song.appleMusicID;
    item.appleMusicURL = song.appleMusicURL;
    item.isrc = song.isrc;
    item.genres = song.genres;
    item.confidence = confidence;
    item.matchOffset = song.timecodeSeconds.value_or(0);
    // Example: a 30 s timecode, a 5 s clip and 1.5 s since it ended give 36.5 s; a negative age
    // counts as 0.
    item.predictedCurrentMatchOffset = item.matchOffset + clipSeconds + std::max(0.0, secondsSinceClipEnded);
    if (song.timecodeSeconds) {
        item.timeRanges.push_back({.start = item.matchOffset, .end = item.matchOffset + clipSeconds});
    }
    return RecognitionMatch{.mediaItems = {item}};
}

}  // namespace tovalune::platform
