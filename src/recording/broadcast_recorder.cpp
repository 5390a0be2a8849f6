#include "recording/broadcast_recorder.h"

#include <utility>

namespace tovalune {

struct BroadcastRecorder::Anchor {
    BroadcastRecorder* recorder;
};

BroadcastRecorder::BroadcastRecorder(MainThread& mainThread, QObject* parent)
    : QObject(parent), mainThread_(mainThread), anchor_(std::make_shared<Anchor>(Anchor{this}))
{
    std::weak_ptr<Anchor> anchor = anchor_;
    BroadcastRecordingCapture::Handlers handlers;
    handlers.onAvailability = [anchor, &mainThread](const BroadcastRecordingAvailability& availability,
                                                    std::int64_t generation) {
        mainThread.postWeak(anchor, [availability, generation](Anchor& alive) {
            alive.recorder->receiveAvailability(availability, generation);
        });
    };
    handlers.onFailure = [anchor, &mainThread](const std::string& message) {
        mainThread.postWeak(anchor, [message](Anchor& alive) { alive.recorder->handleFailure(message, std::nullopt); });
    };
    capture_ = std::make_shared<BroadcastRecordingCapture>(std::move(handlers));
}

BroadcastRecorder::~BroadcastRecorder() = default;

void BroadcastRecorder::setAvailability(BroadcastRecordingAvailability availability)
{
    availability_ = std::move(availability);
    Q_EMIT availabilityChanged(availability_);
}

void BroadcastRecorder::stopIfRecording()
{
    if (state_.isRecording())
        stop();
}

std::optional<std::filesystem::path> BroadcastRecorder::stop()
{
    if (!state_.isRecording())
        return std::nullopt;
    const std::string stationName = state_.stationName();
    setState(BroadcastRecordingState::finishing(stationName));
    BroadcastRecordingCapture& capture = *capture_;
    const BroadcastRecordingFinish finished = capture.queue().sync([&capture] { return capture.finishSession(); });
    if (const auto* error = std::get_if<BroadcastRecordingCaptureError>(&finished)) {
        handleFailure(std::string(kCouldNotSavePrefix) + error->description, stationName);
        return std::nullopt;
    }
    const auto& file = std::get<std::filesystem::path>(finished);
    setState(BroadcastRecordingState::completed(file));
    return file;
}

void BroadcastRecorder::abort(const std::string& message)
{
    if (!state_.isRecording())
        return;
    const std::string stationName = state_.stationName();
    BroadcastRecordingCapture& capture = *capture_;
    capture.queue().sync([&capture] { capture.discardSession(); });
    handleFailure(message, stationName);
}

void BroadcastRecorder::setState(BroadcastRecordingState state)
{
    state_ = std::move(state);
    Q_EMIT stateChanged(state_);
}

void BroadcastRecorder::handleFailure(std::string message, std::optional<std::string>)
{
    // The station name goes into the "Recording Stopped" notification, which the
    // recording notifications will post.
    setState(BroadcastRecordingState::failed(std::move(message)));
}

void BroadcastRecorder::receiveAvailability(const BroadcastRecordingAvailability& availability,
                                            std::int64_t generation)
{
    if (generation != streamGeneration_)
        return;  // a late report of an earlier stream
    setAvailability(availability);
}

}  // namespace tovalune
