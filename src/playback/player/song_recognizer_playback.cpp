/*
 * Adapts recognition::SongRecognizer to PlaybackRecognizer by forwarding each call unchanged to
 * one held SongRecognizer. The factory holds the given services and, for each playback, creates a
 * new SongRecognizer from the station name and recognition callback. Recognisers are therefore not
 * shared between playbacks.
 */
#include "playback/player/song_recognizer_playback.h"

#include <utility>

namespace tovalune {

namespace {

class SongRecognizerPlayback final : public PlaybackRecognizer {
public:
    explicit SongRecognizerPlayback(std::shared_ptr<recognition::SongRecognizer> recognizer)
        : recognizer_(std::move(recognizer))
    {
    }

    void startBatchPump() override { recognizer_->startBatchPump(); }
    void arm(std::optional<int> batchBudget, std::optional<std::string> expectedTitle) override
    {
        recognizer_->arm(batchBudget, std::move(expectedTitle));
    }
    void disarm() override { recognizer_->disarm(); }
    void stop() override { recognizer_->stop(); }
    void ingest(std::span<const std::uint8_t> bytes, std::int64_t connectionID) override
    {
        recognizer_->ingest(bytes, connectionID);
    }
    void contentTypeDidChange(const std::optional<std::string>& contentType, stream::StreamCaptureResourceKind kind,
                              std::int64_t connectionID) override
    {
        recognizer_->contentTypeDidChange(contentType, kind, connectionID);
    }

private:
    // The held recogniser is fixed at construction, and every forwarded call goes to it.
    const std::shared_ptr<recognition::SongRecognizer> recognizer_;
};

}  // namespace

PlaybackRecognizerFactory songRecognizerFactory(recognition::SongRecognizerServices services)
{
    // The services are moved into the factory once and used for every recogniser it creates.
    return [services = std::move(services)](const std::string& stationName, RecognitionCallback onRecognized) {
        return std::make_shared<SongRecognizerPlayback>(
            recognition::SongRecognizer::create(stationName, std::move(onRecognized), services));
    };
}

}  // namespace tovalune
