// One paced loopback station played by Tovalune's RadioPlayer (through its proxy, with the
// Now Playing publisher on a private bus) and by a bare playbin, in the same run:
//
//   first audio   rounds interleaved, with the station's burst and without one;
//   soak          each player in a process of its own, side by side, for the soak time:
//                 CPU per minute from 20 s on, main-thread CPU, RSS at 20 s and at the end;
//                 Tovalune also without titles, which gives main-thread time per title change.
//
// The station sends a 320 kbit/s MP3 in real time after a 64 KiB burst, with an ICY title
// every 5 s; first audio is also measured without the burst and on a live HLS playlist. The bare playbin pauses while it buffers and plays at 100 %, as GStreamer
// documents for network streams. The audio sink is TOVALUNE_AUDIO_SINK unless that is the
// bare "fakesink" (which plays faster than real time), else "fakesink sync=true".
//
//   bench_station_playback [--rounds=N] [--soak-seconds=S]     (defaults 5 and 600)

#include <benchmark/benchmark.h>

#include <gst/gst.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "concurrency/manual_main_thread.h"
#include "concurrency/qt_main_thread.h"
#include "library/radio_station.h"
#include "platform/mpris/mpris_now_playing_center.h"
#include "playback/player/hls_test_stream.h"
#include "radio_bench_support.h"
#include "recognition/nowplaying/now_playing_publisher.h"
#include "recognition/nowplaying/radio_player_now_playing_input.h"
#include "support/encoded_audio_fixtures.h"
#include "command_line_option.h"
#include "support/loopback_server.h"
#include "support/paced_station.h"
#include "support/private_dbus_daemon.h"
#include "support/spawned_process.h"
#include "text/number_format.h"

namespace {

using namespace tovalune;
using tovalune::bench::option;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The stream rate, 320 kbit/s, which the next line turns into 40 000 bytes of audio per second for
// the paced station.
constexpr int kKbps = 320;
constexpr std::size_t kBytesPerSecond = kKbps * 1000 / 8;
// The 64 KiB burst as the time it lasts at the stream rate: 65 536 000 / 40 000 = 1638 ms after
// integer division.
constexpr std::chrono::milliseconds kBurst{64 * 1024 * 1000 / kBytesPerSecond};
constexpr std::size_t kMetaInterval = 16'000;
constexpr std::chrono::milliseconds kTitleEvery{5000};
// Both first-audio loops give up and return nothing once this much time has passed since the
// request.
constexpr std::chrono::seconds kStartDeadline{30};
// The soak's CPU window and its first RSS figure start here, so that start-up work is left out of
// the per-minute figures.
constexpr std::chrono::seconds kWindowStart{20};
// With the default 600 s soak this gives RSS samples at 120, 240, 360 and 480 s, and perhaps one
// at 600 s, depending on which timer fires first.
constexpr std::chrono::seconds kRssEvery{120};
// The sleep between pumps of the manual main thread while waiting for Tovalune to report that it
// is playing.
constexpr std::chrono::microseconds kPollInterval{200};

// Defaults that main replaces from the command line, with at least 1 round and at least 30 s of
// soak.
int rounds = 5;
int soakSeconds = 600;

std::string sinkDescription()
{
    // An unset variable and an empty one both fall through to "fakesink sync=true".
    const char* value = std::getenv(platform::kAudioSinkVariable);
    const std::string sink = value != nullptr ? value : "";
    return sink.empty() || sink == "fakesink" ? "fakesink sync=true" : sink;
}

const std::string& stationAudio()
{
    // Encoded once, on the first call, and shared by every paced route in this process.
    static const std::string audio = [] {
        const auto bytes = test::encodeToneFixture("mp3", 8.0, 440, kKbps);
        return std::string(bytes.begin(), bytes.end());
    }();
    return audio;
}

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// A live HLS playlist of 2 s AAC segments that gains one segment every 2 s, three at a
// time; each segment carries its timestamp and a title of its own.
constexpr double kSegmentSeconds = 2.0;
constexpr int kLiveSegments = 3;

void routeLiveHls(test::LoopbackServer& server)
{
    // One AAC frame holds 1024 samples at 44.1 kHz, about 23.2 ms, so a 2 s segment gets
    // size_t(86.13) = 86 frames.
    constexpr double secondsPerFrame = 1024.0 / 44'100.0;
    const auto frames = test::adtsFrames(test::encodeToneFixture("aac", 8.0, 440, 128));
    const auto framesPerSegment = std::size_t(kSegmentSeconds / secondsPerFrame);
    const auto started = Clock::now();
    server.route("/hls/live.m3u8", [=](const test::CapturedRequest&) {
        // The playlist slides with wall time: at 5.1 s after routing, first = 2, so it lists seg2,
        // seg3 and seg4 with media sequence 2.
        const int first = int(seconds(Clock::now() - started) / kSegmentSeconds);
        std::string playlist = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:2\n#EXT-X-MEDIA-SEQUENCE:" +
                               std::to_string(first) + "\n";
        for (int index = first; index < first + kLiveSegments; ++index)
            playlist += "#EXTINF:" + std::to_string(double(framesPerSegment) * secondsPerFrame) + ",\nseg" +
                        std::to_string(index) + ".aac\n";
        return test::Response::fixed(playlist, "application/vnd.apple.mpegurl");
    });
    server.setFallback([=](const test::CapturedRequest& request) {
        int index = 0;
        // A path that does not match the segment pattern, or an empty AAC fixture, gets a 404.
        if (std::sscanf(request.path().c_str(), "/hls/seg%d.aac", &index) != 1 || frames.empty())
            return test::Response::notFound();
        // The segment start on a 90 kHz clock: segment 1 gives 86 × 1024 / 44 100 × 90 000 ≈ 179
        // 722.
        const auto pts = std::uint64_t(double(index) * double(framesPerSegment) * secondsPerFrame * 90'000);
        const test::Bytes tag = test::id3Tag({test::timestampFrame(pts), test::id3Frame("TPE1", test::utf8Text("HLS")),
                                              test::id3Frame("TIT2", test::utf8Text("Song " + std::to_string(index)))});
        std::string body(tag.begin(), tag.end());
        for (std::size_t frame = 0; frame < framesPerSegment; ++frame)
            body += frames[(std::size_t(index) * framesPerSegment + frame) % frames.size()];
        return test::Response::fixed(body, "audio/aac");
    });
}

// "/burst" and "/plain" (no burst), both with titles; "/quiet" with a burst, no titles;
// "/hls/live.m3u8".
test::LoopbackServer& station()
{
    // Built once per process; each soak child builds its own server the first time it calls
    // station().
    static const auto server = [] {
        auto made = std::make_unique<test::LoopbackServer>();
        routeLiveHls(*made);
        test::PacedStationOptions options{.audio = stationAudio(), .bytesPerSecond = kBytesPerSecond};
        options.metaInterval = kMetaInterval;
        options.titleEvery = kTitleEvery;
        options.burst = kBurst;
        made->route("/burst", test::pacedStation(options));
        // Copied before the burst is cleared below, so "/quiet" keeps the burst; a title interval
        // of 1000 hours means no title change within any soak.
        test::PacedStationOptions quiet = options;
        quiet.titleEvery = std::chrono::hours(1000);
        made->route("/quiet", test::pacedStation(quiet));
        // "/plain" keeps the titles but drops the burst.
        options.burst = 0ms;
        made->route("/plain", test::pacedStation(options));
        return made;
    }();
    return *server;
}

double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    // Converts the clock reading to seconds as a double.
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

std::unique_ptr<RadioPlayer> makeRadioPlayer(MainThread& mainThread)
{
    return bench::makeRadioPlayer(mainThread, sinkDescription());
}

std::shared_ptr<RadioStation> benchStation(const std::string& path)
{
    // The name "Paced" is what tovaluneFirstAudio expects in the playing status.
    return RadioStation::make(RadioStation::Fields{.name = "Paced", .streamURLString = station().url(path)});
}

// A playbin with audio only and the standard buffering handling: paused below 100 %.
class BarePlaybin {
public:
    explicit BarePlaybin(const std::string& url)
    {
        // GStreamer initialises only on the first call; later constructions return from this at
        // once.
        gst_init(nullptr, nullptr);
        pipeline_ = gst_element_factory_make("playbin", nullptr);
        // TRUE ghosts the unlinked pads so that the parsed bin can be used as playbin's
        // audio-sink.
        GstElement* sink = gst_parse_bin_from_description(sinkDescription().c_str(), TRUE, nullptr);
        guint flags = 0;
        g_object_get(pipeline_, "flags", &flags, nullptr);
        flags &= ~((1u << 0) | (1u << 2));  // no video, no subtitles
        g_object_set(pipeline_, "uri", url.c_str(), "audio-sink", sink, "flags", flags, nullptr);
        bus_ = gst_element_get_bus(pipeline_);
        // The state change runs asynchronously; pump() sees it arrive as bus messages.
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    }
    ~BarePlaybin()
    {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(bus_);
        gst_object_unref(pipeline_);
    }
    BarePlaybin(const BarePlaybin&) = delete;
    BarePlaybin& operator=(const BarePlaybin&) = delete;

    // Handles what the bus holds, waiting up to `wait` for the first message.
    void pump(std::chrono::milliseconds wait)
    {
        // Only the first pop waits up to `wait`; after that the timeout is zero, so the rest of
        // the queue is drained without blocking.
        GstClockTime timeout = GstClockTime(std::chrono::nanoseconds(wait).count());
        while (GstMessage* message = gst_bus_timed_pop(bus_, timeout)) {
            handle(message);
            gst_message_unref(message);
            timeout = 0;
        }
    }

    bool isPlaying() const { return playing_; }
    bool failed() const { return failed_; }

private:
    void handle(GstMessage* message)
    {
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_BUFFERING: {
            gint percent = 0;
            gst_message_parse_buffering(message, &percent);
            const bool buffering = percent < 100;
            // The state is changed only when crossing 100 %, so repeated buffering messages on the
            // same side do nothing.
            if (buffering != buffering_)
                gst_element_set_state(pipeline_, buffering ? GST_STATE_PAUSED : GST_STATE_PLAYING);
            buffering_ = buffering;
            break;
        }
        case GST_MESSAGE_STATE_CHANGED:
            // Child elements also post state changes; only the pipeline's own change counts as
            // playing.
            if (GST_MESSAGE_SRC(message) == GST_OBJECT(pipeline_)) {
                GstState state = GST_STATE_NULL;
                gst_message_parse_state_changed(message, nullptr, &state, nullptr);
                // This turns false again when a buffering dip pauses the pipeline.
                playing_ = state == GST_STATE_PLAYING;
            }
            break;
        case GST_MESSAGE_ERROR:
        // A live station never ends, so EOS counts as a failure just as an error does.
        case GST_MESSAGE_EOS:
            failed_ = true;
            break;
        default:
            break;
        }
    }

    GstElement* pipeline_ = nullptr;
    GstBus* bus_ = nullptr;
    bool buffering_ = false;
    bool playing_ = false;
    bool failed_ = false;
};

std::map<std::string, std::vector<double>>& firstAudio()
{
    // Keyed as player name plus path, such as "tovalune/burst"; samples build up across benchmark
    // iterations.
    static std::map<std::string, std::vector<double>> samples;
    return samples;
}

std::optional<double> tovaluneFirstAudio(const std::string& path)
{
    ManualMainThread mainThread;
    auto player = makeRadioPlayer(mainThread);
    // Timed from just before play() until the status reads playing, so building the player is not
    // counted.
    const auto started = Clock::now();
    player->play(*benchStation(path));
    while (player->playbackStatus() != PlaybackStatus::playing("Paced")) {
        // Returns nothing if the player stops trying or the 30 s deadline passes.
        if (!player->isPlaying() || Clock::now() - started > kStartDeadline)
            return std::nullopt;
        // Posted main-thread work runs only here, so polling also drives the player forward.
        mainThread.runPending();
        std::this_thread::sleep_for(kPollInterval);
    }
    const double elapsed = seconds(Clock::now() - started);
    // Stopped before returning, so each round starts from a fresh player.
    player->stop();
    return elapsed;
}

std::optional<double> playbinFirstAudio(const std::string& path)
{
    // The clock starts before the pipeline is built, so construction is included; the destructor
    // takes it to NULL on every return.
    const auto started = Clock::now();
    BarePlaybin playbin(station().url(path));
    while (!playbin.isPlaying()) {
        if (playbin.failed() || Clock::now() - started > kStartDeadline)
            return std::nullopt;
        playbin.pump(1ms);
    }
    return seconds(Clock::now() - started);
}

void interleavedFirstAudio(benchmark::State& state)
{
    // Untimed first starts: plugin loading and first-use costs are not what is measured.
    tovaluneFirstAudio("/burst");
    playbinFirstAudio("/burst");
    for (auto _ : state) {
        // Each round alternates the two players on every path, so drift in machine load affects
        // both alike.
        for (const char* path : {"/burst", "/plain", "/hls/live.m3u8"}) {
            const auto ours = tovaluneFirstAudio(path);
            const auto bare = playbinFirstAudio(path);
            // A single failed start ends the whole benchmark with an error instead of leaving a
            // gap in the samples.
            if (!ours || !bare) {
                state.SkipWithError("the station did not start playing");
                return;
            }
            firstAudio()[std::string("tovalune") + path].push_back(*ours);
            firstAudio()[std::string("playbin") + path].push_back(*bare);
        }
    }
}

// What one soak process reports.
struct SoakFigures {
    double cpuPerMinute = 0;     // seconds of CPU per minute of playing, from 20 s on
    double mainCpuPerMinute = 0; // the same for the main thread
    // RSS in MiB from bench::rssMiB, taken when the window starts.
    double rssAt20 = 0;
    double rssAtEnd = 0;
    double titles = 0;           // title changes seen in the window
    std::vector<double> rssSeries; // every kRssEvery

    // The five fixed figures come first and the variable-length RSS series last, all on one
    // space-separated line.
    std::string line() const
    {
        std::ostringstream out;
        out << cpuPerMinute << ' ' << mainCpuPerMinute << ' ' << rssAt20 << ' ' << rssAtEnd << ' ' << titles;
        for (double rss : rssSeries)
            out << ' ' << rss;
        return out.str();
    }
    static std::optional<SoakFigures> parse(const std::string& text)
    {
        std::istringstream in(text);
        SoakFigures figures;
        // All five fixed figures must parse; the RSS series is then read until the first failure.
        if (!(in >> figures.cpuPerMinute >> figures.mainCpuPerMinute >> figures.rssAt20 >> figures.rssAtEnd >>
              figures.titles))
            return std::nullopt;
        for (double rss = 0; in >> rss;)
            figures.rssSeries.push_back(rss);
        return figures;
    }
};

// A soak process hands its figures to the parent on fd 3.
int report(const SoakFigures& figures)
{
    const std::string line = figures.line() + "\n";
    // The exit status is 0 only if the whole line was written.
    return ::write(3, line.data(), line.size()) == ssize_t(line.size()) ? 0 : 1;
}

// Samples CPU and RSS at 20 s and at the end of the soak.
class SoakMeter {
public:
    void windowStarts()
    {
        cpu_ = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
        // The thread clock belongs to the caller; both soaks call this from their main thread.
        mainCpu_ = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
        at_ = Clock::now();
        figures_.rssAt20 = bench::rssMiB();
    }
    void sampleRss() { figures_.rssSeries.push_back(bench::rssMiB()); }
    SoakFigures windowEnds(double titles)
    {
        // For example, a 600 s soak has a 580 s window, about 9.67 minutes; 29 s of CPU in it
        // gives 3 s per minute.
        const double minutes = seconds(Clock::now() - at_) / 60;
        figures_.cpuPerMinute = (cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu_) / minutes;
        figures_.mainCpuPerMinute = (cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - mainCpu_) / minutes;
        figures_.rssAtEnd = bench::rssMiB();
        figures_.titles = titles;
        return figures_;
    }

private:
    double cpu_ = 0;
    double mainCpu_ = 0;
    Clock::time_point at_;
    SoakFigures figures_;
};

// Tovalune as the program runs it: Qt's event loop, the proxy, MPRIS on a bus of its own.
int soakTovalune(const std::string& path)
{
    // Offscreen is used only when no platform has been chosen, so the soak runs without a display.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "bench_station_playback";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);
    test::PrivateDBusDaemon bus;
    // Returns without writing a line, so the parent gets no figures for this kind.
    if (!bus.isRunning())
        return 1;
    const QDBusConnection connection = bus.connect(QStringLiteral("bench"));
    QtMainThread mainThread;
    platform::MprisNowPlayingCenter center(connection, {}, MonotonicClock::system());
    auto player = makeRadioPlayer(mainThread);
    // Every artwork request is answered with nothing, posted to the main thread so that it
    // completes later; no network is involved.
    struct NoDownloads final : recognition::NowPlayingArtworkSources {
        explicit NoDownloads(MainThread& thread) : mainThread(thread) {}
        void trackArtwork(const net::Url&, BytesHandler done) override { mainThread.post([done] { done(std::nullopt); }); }
        void stationLogo(const net::Url&, BytesHandler done) override { mainThread.post([done] { done(std::nullopt); }); }
        MainThread& mainThread;
    } sources(mainThread);
    recognition::NowPlayingPublisher publisher(recognition::nowPlayingReader(*player), "Tovalune",
                                               {center, sources, mainThread, WallClock::system()});
    publisher.setFallbackArtwork(recognition::NowPlayingPublisher::FallbackArtwork{
        [] { return std::optional<net::Url>(); }, [] { return recognition::ColorScheme::light; }});
    int titles = 0;
    bool counting = false;
    QObject::connect(player.get(), &RadioPlayer::playbackStatusChanged, [&] { publisher.update(); });
    QObject::connect(player.get(), &RadioPlayer::currentTrackTitleChanged, [&] {
        // Title changes before the window opens are ignored, so the count matches the CPU window.
        titles += counting ? 1 : 0;
        publisher.update();
    });
    SoakMeter meter;
    SoakFigures figures;
    QTimer::singleShot(kWindowStart, [&] {
        meter.windowStarts();
        counting = true;
    });
    QTimer rssTimer;
    QObject::connect(&rssTimer, &QTimer::timeout, [&] { meter.sampleRss(); });
    rssTimer.start(kRssEvery);
    QTimer::singleShot(std::chrono::seconds(soakSeconds), [&] {
        figures = meter.windowEnds(titles);
        application.quit();
    });
    // Playback starts before the event loop, and the timers above fire inside exec().
    player->play(*benchStation(path));
    QCoreApplication::exec();
    // Runs once the end timer has taken the figures and quit the loop.
    player->stop();
    return report(figures);
}

int soakPlaybin()
{
    // Always the burst route with titles, the same as the "tovalune" soak.
    BarePlaybin playbin(station().url("/burst"));
    SoakMeter meter;
    const auto started = Clock::now();
    bool inWindow = false;
    auto nextRss = started + kRssEvery;
    while (Clock::now() - started < std::chrono::seconds(soakSeconds)) {
        // Returns as soon as messages arrive, and otherwise after 100 ms, so the clock checks
        // below run at least that often.
        playbin.pump(100ms);
        if (Clock::now() >= nextRss) {
            meter.sampleRss();
            nextRss += kRssEvery;
        }
        if (!inWindow && Clock::now() - started >= kWindowStart) {
            meter.windowStarts();
            inWindow = true;
        }
    }
    const double windowSeconds = soakSeconds - double(kWindowStart.count());
    // The bare playbin does not watch titles, so the expected count is given instead: (600 − 20) /
    // 5 = 116 for the default soak.
    return report(meter.windowEnds(windowSeconds / seconds(kTitleEvery)));
}

// Starts this program once per soak kind, all at the same time, and collects what they print.
std::map<std::string, std::optional<SoakFigures>> runSoaks()
{
    // The children are this same program, started again with --soak.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::vector<std::string> kinds = {"tovalune", "tovalune-quiet", "playbin"};
    std::map<std::string, std::unique_ptr<test::SpawnedProcess>> processes;
    std::map<std::string, int> outputs;
    for (const auto& kind : kinds) {
        int fds[2];
        if (::pipe(fds) != 0)
            continue;
        // The write end of the pipe goes to the child, where report() writes to fd 3; the parent
        // closes its own copy and keeps only the read end.
        processes[kind] = std::make_unique<test::SpawnedProcess>(
            self, std::vector<std::string>{"--soak=" + kind, "--soak-seconds=" + std::to_string(soakSeconds)},
            std::vector<std::string>{}, fds[1]);
        ::close(fds[1]);
        outputs[kind] = fds[0];
    }
    std::map<std::string, std::optional<SoakFigures>> results;
    for (const auto& [kind, fd] : outputs) {
        // The children run side by side, so the reads in turn each wait up to the soak time plus
        // 120 s.
        const auto line = test::readFirstLine(fd, std::chrono::seconds(soakSeconds + 120));
        ::close(fd);
        // A missing or unparsable line gives no figures for that kind.
        results[kind] = line ? SoakFigures::parse(*line) : std::nullopt;
    }
    return results;
}

std::string fixed(double value, int decimals)
{
    return text::formatFixed(value, decimals);
}

void printFirstAudio()
{
    // The sample count is rounds unless the rounds were cut short by an error.
    std::cout << "\nfirst audio (request -> playing), median of " << firstAudio()["tovalune/burst"].size()
              << " interleaved rounds:\n";
    const std::pair<const char*, const char*> variants[] = {
        {"/burst", "64 KiB burst"}, {"/plain", "no burst    "}, {"/hls/live.m3u8", "live HLS    "}};
    for (const auto& [path, label] : variants) {
        const double ours = bench::median(firstAudio()[std::string("tovalune") + path]);
        const double bare = bench::median(firstAudio()[std::string("playbin") + path]);
        std::cout << "  " << label << "  Tovalune " << fixed(ours, 2) << " s   bare playbin " << fixed(bare, 2) << " s   ratio "
                  << fixed(bare > 0 ? ours / bare : 0, 2) << '\n';
    }
}

void printSoaks(const std::map<std::string, std::optional<SoakFigures>>& soaks)
{
    const auto& ours = soaks.at("tovalune");
    const auto& quiet = soaks.at("tovalune-quiet");
    const auto& bare = soaks.at("playbin");
    if (!ours || !quiet || !bare) {
        std::cout << "soak: a player process reported nothing\n";
        return;
    }
    const auto ratio = [](double a, double b) { return fixed(b > 0 ? a / b : 0, 2); };
    std::cout << "\nsoak of " << soakSeconds << " s, title every " << kTitleEvery.count() / 1000
              << " s (side by side, one process each; CPU from 20 s on):\n"
              << "                              Tovalune   bare playbin   ratio\n"
              << "  CPU, % of a core            " << fixed(ours->cpuPerMinute / 60 * 100, 2) << "       "
              << fixed(bare->cpuPerMinute / 60 * 100, 2) << "          " << ratio(ours->cpuPerMinute, bare->cpuPerMinute)
              << '\n'
              << "  main thread, % of a core    " << fixed(ours->mainCpuPerMinute / 60 * 100, 2) << "       "
              << fixed(bare->mainCpuPerMinute / 60 * 100, 2) << '\n'
              << "  RSS at 20 s, MiB            " << fixed(ours->rssAt20, 1) << "       " << fixed(bare->rssAt20, 1)
              << "          " << ratio(ours->rssAt20, bare->rssAt20) << '\n'
              << "  RSS at " << soakSeconds << " s, MiB"
              << std::string(std::max<std::size_t>(1, 14 - std::to_string(soakSeconds).size()), ' ')
              << fixed(ours->rssAtEnd, 1) << "       " << fixed(bare->rssAtEnd, 1)
              << "          " << ratio(ours->rssAtEnd, bare->rssAtEnd) << '\n'
              << "  Tovalune without titles: CPU " << fixed(quiet->cpuPerMinute / 60 * 100, 2)
              << " % of a core; with titles / without: " << ratio(ours->cpuPerMinute, quiet->cpuPerMinute)
              << " (goal <= 1.3)\n";
    const auto series = [](const SoakFigures& figures) {
        std::string text;
        for (double rss : figures.rssSeries) {
            text += ' ';
            text += fixed(rss, 1);
        }
        return text;
    };
    std::cout << "  RSS every " << kRssEvery.count() << " s, MiB: Tovalune" << series(*ours) << "; bare playbin"
              << series(*bare) << '\n';
    if (ours->titles > 0) {
        // The extra main-thread CPU per minute over the quiet run, times the 580 s window in
        // minutes, divided by the title count; 0.06 s per minute × 9.67 / 116 is 5 ms.
        const double perTitle = (ours->mainCpuPerMinute - quiet->mainCpuPerMinute) * (soakSeconds - 20) / 60 /
                                ours->titles;
        // Noise can make the difference negative, and that is shown as 0.
        std::cout << "  main-thread time per title change: " << fixed(std::max(perTitle, 0.0) * 1000, 2)
                  << " ms over " << ours->titles << " changes (goal <= 5 ms)\n";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (const auto value = option(argc, argv, "--soak-seconds"))
        soakSeconds = std::max(30, std::stoi(*value));
    if (const auto value = option(argc, argv, "--rounds"))
        rounds = std::max(1, std::stoi(*value));
    // Child mode runs only its soak and exits with report()'s status, with no benchmarks.
    if (const auto kind = option(argc, argv, "--soak")) {
        if (*kind == "playbin")
            return soakPlaybin();
        return soakTovalune(*kind == "tovalune-quiet" ? "/quiet" : "/burst");
    }
    std::vector<char*> benchmarkArguments;
    for (int index = 0; index < argc; ++index)
        if (std::string(argv[index]).rfind("--rounds", 0) != 0 && std::string(argv[index]).rfind("--soak", 0) != 0)
            benchmarkArguments.push_back(argv[index]);
    int benchmarkCount = int(benchmarkArguments.size());
    benchmark::Initialize(&benchmarkCount, benchmarkArguments.data());
    // Soaks run in their own processes while the rounds run here.
    auto soaks = std::async(std::launch::async, [] { return runSoaks(); });
    // One iteration is one round of the three paths; the rounds run while the soak children load
    // the machine.
    benchmark::RegisterBenchmark("interleavedFirstAudio", interleavedFirstAudio)
        ->Iterations(rounds)
        ->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printFirstAudio();
    // Blocks until every soak child has reported or timed out.
    printSoaks(soaks.get());
    return 0;
}
