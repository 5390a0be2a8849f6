#include "platform/media/gst_platform_player.h"

#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

#include "concurrency/serial_queue.h"
#include "library/log/app_log.h"
#include "platform/media/gst_handles.h"
#include "platform/media/local_hop_source.h"
#include "platform/media/pipeline_message.h"
#include "platform/media/pipeline_playback_tracker.h"
#include "platform/media/platform_player_observers.h"

namespace tovalune::platform {

namespace {

constexpr const char* kPipelineQueueLabel = "io.quorvane.Sorrelkin.PlatformPlayer";

// playbin's GstPlayFlags bits (the enumeration is private to the plugin).
constexpr guint kPlayFlagVideo = 1u << 0;
constexpr guint kPlayFlagText = 1u << 2;

GstState gstState(PipelineState state)
{
    switch (state) {
    case PipelineState::playing:
        return GST_STATE_PLAYING;
    case PipelineState::paused:
        return GST_STATE_PAUSED;
    case PipelineState::ready:
        return GST_STATE_READY;
    case PipelineState::null:
        break;
    }
    return GST_STATE_NULL;
}

// The playbin, brought to NULL (which stops its streaming threads) before it goes.
struct PipelineElement {
    explicit PipelineElement(gst::ElementPtr playbin) : element(std::move(playbin)) {}
    ~PipelineElement()
    {
        if (element)
            gst_element_set_state(element.get(), GST_STATE_NULL);
    }
    PipelineElement(const PipelineElement&) = delete;
    PipelineElement& operator=(const PipelineElement&) = delete;

    gst::ElementPtr element;
};

}  // namespace

std::string audioSinkDescription()
{
    const char* value = std::getenv(kAudioSinkVariable);
    if (value == nullptr || *value == '\0')
        return kDefaultAudioSink;
    return value;
}

// Owns the playbin and the serial queue on which its state changes run. Every job
// holds the element, and the teardown holds it last, so the element is always set to
// NULL and released off the main thread.
class GstPlatformPlayer::Pipeline {
public:
    explicit Pipeline(gst::ElementPtr playbin)
        : element_(std::make_shared<PipelineElement>(std::move(playbin)))
        , queue_(std::make_unique<SerialQueue>(kPipelineQueueLabel))
    {
    }

    ~Pipeline()
    {
        // A thread of its own finishes the queued state changes, then takes the
        // pipeline to NULL; nothing here waits for either.
        auto teardown = [element = std::move(element_), queue = std::move(queue_)]() mutable {
            queue.reset();  // runs what is still queued, then ends the queue's thread
            element.reset();
        };
        try {
            std::thread(std::move(teardown)).detach();
        } catch (const std::system_error&) {
            // No thread to be had: the teardown runs here, as the captures go.
        }
    }

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    void requestState(PipelineState state)
    {
        queue_->async([element = element_, state] { gst_element_set_state(element->element.get(), gstState(state)); });
    }

private:
    std::shared_ptr<PipelineElement> element_;
    std::unique_ptr<SerialQueue> queue_;
};

// Main-thread state: the tracker and the observers.
struct GstPlatformPlayer::Core {
    explicit Core(Seconds forwardBuffer) : tracker(forwardBuffer) {}

    PipelinePlaybackTracker tracker;
    PlatformPlayerObservers observers;
    std::optional<TimedMetadataGroup> lastTimedMetadata;
    std::unique_ptr<Pipeline> pipeline;

    void apply(const PipelinePlaybackTracker::Output& output)
    {
        if (output.requestedState && pipeline)
            pipeline->requestState(*output.requestedState);
        if (output.itemStatus)
            observers.itemStatusChanged(*output.itemStatus);
        if (output.failureToPlayToEnd)
            observers.failedToPlayToEnd(output.failureToPlayToEnd->errorDescription);
        if (output.stalled)
            observers.playbackStalled();
        if (output.timeControlStatus)
            observers.timeControlStatusChanged(*output.timeControlStatus);
    }

    void handle(const PipelineMessage& message)
    {
        std::visit(
            [this](const auto& value) {
                using Value = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, PipelineBuffering>) {
                    apply(tracker.buffering(value.percent, value.at));
                } else if constexpr (std::is_same_v<Value, PipelineStateChange>) {
                    apply(tracker.pipelineStateChanged(value.state, value.at));
                } else if constexpr (std::is_same_v<Value, PipelineAsyncDone>) {
                    apply(tracker.asyncDone());
                } else if constexpr (std::is_same_v<Value, PipelineError>) {
                    AppLog::Category::playback().log(AppLog::Level::debug, [&value] {
                        return "pipeline error: " + value.description + " (" + value.debugDetails + ")";
                    });
                    apply(tracker.error(value.description));
                } else if constexpr (std::is_same_v<Value, PipelineEndOfStream>) {
                    apply(tracker.endOfStream());
                } else if constexpr (std::is_same_v<Value, PipelineTags>) {
                    // Each tag event repeats the tags so far; only news is reported.
                    if (lastTimedMetadata == value.group)
                        return;
                    lastTimedMetadata = value.group;
                    observers.timedMetadata({value.group});
                }
            },
            message);
    }
};

// Installed as the bus's sync handler: copies each message the player needs on the
// posting thread and hands it to the main thread. Detached when the player goes, after
// which it drops everything (GStreamer may still call it during the teardown).
class GstPlatformPlayer::BusRelay {
public:
    BusRelay(MainThread& mainThread, std::weak_ptr<Core> core, const GstObject* pipeline)
        : mainThread_(&mainThread), core_(std::move(core)), pipeline_(pipeline)
    {
    }

    static void install(GstBus* bus, std::shared_ptr<BusRelay> relay)
    {
        auto holder = std::make_unique<std::shared_ptr<BusRelay>>(std::move(relay));
        gst_bus_set_sync_handler(bus, &BusRelay::onMessage, holder.release(), &BusRelay::release);
    }

    void detach()
    {
        std::lock_guard lock(mutex_);
        mainThread_ = nullptr;
    }

private:
    static GstBusSyncReply onMessage(GstBus*, GstMessage* message, gpointer data)
    {
        // A sync handler that drops a message owns it: each message holds a reference
        // to its source, so one not released here keeps the whole pipeline alive.
        const gst::MessagePtr dropped(message);
        static_cast<std::shared_ptr<BusRelay>*>(data)->get()->relay(message);
        return GST_BUS_DROP;
    }

    static void release(gpointer data) { std::unique_ptr<std::shared_ptr<BusRelay>>(static_cast<std::shared_ptr<BusRelay>*>(data)); }

    void relay(GstMessage* message)
    {
        auto value = pipelineMessage(message, pipeline_);
        if (!value)
            return;
        std::lock_guard lock(mutex_);
        if (mainThread_ == nullptr)
            return;
        mainThread_->postWeak(core_, [value = std::move(*value)](Core& core) { core.handle(value); });
    }

    std::mutex mutex_;
    MainThread* mainThread_;
    std::weak_ptr<Core> core_;
    // Compared with message sources only, never dereferenced.
    const GstObject* pipeline_;
};

GstPlatformPlayer::GstPlatformPlayer(MainThread& mainThread, const std::string& url,
                                     const PlatformPlayerOptions& options, const std::string& audioSink)
    : core_(std::make_shared<Core>(options.forwardBufferDuration))
{
    gst_init(nullptr, nullptr);
    gst::ElementPtr playbin = gst::makeElement("playbin");
    if (!playbin) {
        core_->tracker.error("The GStreamer playbin element is not installed.");
        return;
    }
    GError* rawError = nullptr;
    GstElement* rawSink = gst_parse_bin_from_description(audioSink.c_str(), TRUE, &rawError);
    const gst::ErrorPtr error(rawError);
    if (rawSink == nullptr) {
        core_->tracker.error("The audio output \"" + audioSink +
                             "\" could not be created: " + (error ? error->message : "unknown error"));
        return;
    }
    const gst::ElementPtr sink(GST_ELEMENT(gst_object_ref_sink(rawSink)));

    guint flags = 0;
    g_object_get(playbin.get(), "flags", &flags, nullptr);
    flags &= ~(kPlayFlagVideo | kPlayFlagText);
    const gint64 bufferDuration =
        std::chrono::duration_cast<std::chrono::nanoseconds>(options.forwardBufferDuration).count();
    g_object_set(playbin.get(), "uri", url.c_str(), "audio-sink", sink.get(), "flags", flags, "buffer-duration",
                 bufferDuration, nullptr);
    if (isLocalHopURL(url)) {
        g_signal_connect(playbin.get(), "source-setup",
                         G_CALLBACK(+[](GstElement*, GstElement* source, gpointer) {
                             disableSourceTimeoutAndRetries(source);
                         }),
                         nullptr);
    }

    relay_ = std::make_shared<BusRelay>(mainThread, core_, GST_OBJECT(playbin.get()));
    const gst::BusPtr bus(gst_element_get_bus(playbin.get()));
    BusRelay::install(bus.get(), relay_);
    core_->pipeline = std::make_unique<Pipeline>(std::move(playbin));
}

GstPlatformPlayer::~GstPlatformPlayer()
{
    if (relay_)
        relay_->detach();
    // Dropping the core hands the pipeline to its teardown thread.
}

PlatformPlayerFactory GstPlatformPlayer::factory(MainThread& mainThread)
{
    return [&mainThread](const std::string& url, const PlatformPlayerOptions& options) -> std::unique_ptr<PlatformPlayer> {
        return std::make_unique<GstPlatformPlayer>(mainThread, url, options);
    };
}

void GstPlatformPlayer::play()
{
    core_->apply(core_->tracker.play());
}

void GstPlatformPlayer::pause()
{
    core_->apply(core_->tracker.pause());
}

TimeControlStatus GstPlatformPlayer::timeControlStatus() const
{
    return core_->tracker.timeControlStatus();
}

PlayerItemStatus GstPlatformPlayer::itemStatus() const
{
    return core_->tracker.itemStatus();
}

std::optional<std::string> GstPlatformPlayer::itemErrorDescription() const
{
    return core_->tracker.itemErrorDescription();
}

PlatformPlayerSubscription GstPlatformPlayer::observe(PlatformPlayerObserver observer)
{
    return core_->observers.add(std::move(observer), core_->tracker.timeControlStatus(), core_->tracker.itemStatus());
}

}  // namespace tovalune::platform
