#pragma once

// The streaming player on GStreamer: one playbin per playback, audio only, with the
// audio sink named by TOVALUNE_AUDIO_SINK (tests: "fakesink"), else autoaudiosink.
//
// Bus messages are copied on the streaming threads into plain values and handed to
// the main thread through MainThread; there a PipelinePlaybackTracker turns them into
// statuses and events. State changes of the pipeline run on the player's own serial
// queue, never on the main thread; the teardown to NULL when the player goes runs on a
// thread of its own that the destructor does not wait for (stop the source feeding the
// pipeline first, so the teardown does not wait on a network read).

#include <memory>
#include <string>

#include "concurrency/main_thread.h"
#include "platform/media/platform_player.h"

namespace tovalune::platform {

// The environment variable that names the audio sink, as a gst-launch description.
inline constexpr const char* kAudioSinkVariable = "TOVALUNE_AUDIO_SINK";
inline constexpr const char* kDefaultAudioSink = "autoaudiosink";

// The sink description from TOVALUNE_AUDIO_SINK when set and not empty, else autoaudiosink.
std::string audioSinkDescription();

class GstPlatformPlayer final : public PlatformPlayer {
public:
    GstPlatformPlayer(MainThread& mainThread, const std::string& url, const PlatformPlayerOptions& options,
                      const std::string& audioSink = audioSinkDescription());
    ~GstPlatformPlayer() override;

    GstPlatformPlayer(const GstPlatformPlayer&) = delete;
    GstPlatformPlayer& operator=(const GstPlatformPlayer&) = delete;

    // A factory for RadioPlayer that makes GstPlatformPlayers on `mainThread`.
    static PlatformPlayerFactory factory(MainThread& mainThread);

    void play() override;
    void pause() override;
    TimeControlStatus timeControlStatus() const override;
    PlayerItemStatus itemStatus() const override;
    std::optional<std::string> itemErrorDescription() const override;
    PlatformPlayerSubscription observe(PlatformPlayerObserver observer) override;

private:
    class Pipeline;
    class BusRelay;
    struct Core;

    std::shared_ptr<Core> core_;
    std::shared_ptr<BusRelay> relay_;
};

}  // namespace tovalune::platform
