#pragma once

// Turns a song the AudD service named into the match a recognition session reports.

#include "platform/recognition/audd_answer.h"
#include "platform/recognition/recognition_match.h"

namespace tovalune::platform {

// `clipSeconds`: the length of the clip sent; `secondsSinceClipEnded`: how long ago (session
// clock) its last audio arrived. The answer's timecode is where the clip begins in the song,
// so the stream is now that far plus the clip plus the time since.
RecognitionMatch recognitionMatchFor(const AudDSong& song, double confidence, double clipSeconds,
                                     double secondsSinceClipEnded);

}  // namespace tovalune::platform
