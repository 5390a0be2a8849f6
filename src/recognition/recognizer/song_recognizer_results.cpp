// The result side: reports of the current window pass the match and miss filters on the
// result queue; confirmed songs and song ends go to onRecognized on the main thread.

#include <utility>

#include "recognition/recognizer/song_recognizer.h"

namespace tovalune::recognition {

void SongRecognizer::resetResults(std::optional<std::string> expectedTitle) {
  results_.reset(std::move(expectedTitle));
}

void SongRecognizer::handleReport(const platform::RecognitionMatch& match) {
  if (std::optional<RecognitionPublication> publication = results_.handleMatch(match, services_.clock->nowSeconds())) {
    deliver(std::move(publication->track));
  }
}

void SongRecognizer::handleReport(const std::optional<platform::RecognitionError>& error) {
  if (error) {
    results_.handleMatchError(*error);
  } else if (std::optional<RecognitionPublication> publication = results_.handleNoMatch()) {
    deliver(std::move(publication->track));
  }
}

void SongRecognizer::deliver(std::optional<RecognizedTrack> track) const {
  services_.mainThread->post([callback = onRecognized_, track = std::move(track)] {
    if (callback) {
      callback(track);
    }
  });
}

}  // namespace tovalune::recognition
