// The program itself, as built, playing a paced loopback station for a long time with song
// recognition on, to see whether its memory levels off:
//
//   station       320 kbit/s MP3 in real time, an ICY title every 5 s; every connection falls
//                 silent after 3 minutes of audio, so the program's stall handling starts it
//                 again (a fault every ~3 minutes);
//   recognition   a stand-in AudD service on loopback that names the song the station
//                 announces, with artwork (a 1200 x 1200 JPEG at an address of its own per
//                 announcement) on loopback;
//   desktop       a private session bus with a notification server that closes each
//                 notification 8 s after it is shown; offscreen Qt, or `--platform=xcb` for the
//                 program's tray on the display in DISPLAY.
//
// Prints the program's resident memory, threads and open files every 30 s, and the figures at
// 20 s, 600 s and the end. `--wrap=<tool>` runs the program under e.g. heaptrack (its output
// file lands in the current folder); figures are then the wrapped program's.
// `--song-notifications` turns the program's song notifications on (off by default).
//
//   bench_recognition_soak [--seconds=S] [--program=PATH] [--wrap=TOOL] [--song-notifications]
//                          [--platform=offscreen|xcb]                      (default 1800 s)

#include <QBuffer>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "library/app_model_container.h"
#include "library/model_container.h"
#include "library/radio_station.h"
#include "support/audd_fake_service.h"
#include "support/encoded_audio_fixtures.h"
#include "support/fake_notification_server.h"
#include "command_line_option.h"
#include "support/loopback_server.h"
#include "support/paced_station.h"
#include "support/private_dbus_daemon.h"
#include "support/spawned_process.h"
#include "support/temp_dir.h"

namespace {

using namespace tovalune;
using tovalune::bench::option;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kKbps = 320;
constexpr std::size_t kBytesPerSecond = kKbps * 1000 / 8;
constexpr std::chrono::seconds kFaultEvery{180};
constexpr std::chrono::seconds kSampleEvery{30};
constexpr int kArtworkSize = 1200;
constexpr int kDistinctPictures = 12;
constexpr double kTitleSeconds = 5.0;

std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A JPEG of `size` pixels square with a pattern of its own per `seed`.
std::string pictureJpeg(int seed, int size)
{
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 160, 200));
    QPainter painter(&image);
    for (int ring = 0; ring < 24; ++ring) {
        painter.setBrush(QColor::fromHsv((seed * 53 + ring * 29) % 360, 200, 120 + ring * 5));
        painter.drawEllipse(QPoint(size / 2, size / 2), size / 2 - ring * size / 50, size / 3 - ring * size / 80);
    }
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes.toStdString();
}

// The sample answer with its song, artist and artwork made the n-th song's, `position`
// seconds into it.
std::string auddAnswer(const std::string& sample, std::size_t song, const std::string& pictureKey, int position,
                       const std::string& artworkBase)
{
    const std::string number = std::to_string(song);
    char timecode[16];
    std::snprintf(timecode, sizeof timecode, "%02d:%02d", position / 60 % 100, position % 60);
    std::string answer = replaceAll(sample, "\"timecode\": \"00:56\"", std::string("\"timecode\": \"") + timecode + "\"");
    answer = replaceAll(answer, "Tears For Fears", "Paced Artist");
    answer = replaceAll(answer, "Tears for Fears", "Paced Artist");
    answer = replaceAll(answer, "Everybody Wants To Rule The World", "Song " + number);
    answer = replaceAll(answer, "Everybody Wants To Rule the World", "Song " + number);
    answer = replaceAll(answer, "https://is1-ssl.mzstatic.com/image/thumb/Music211/v4/38/97/cb/"
                                "3897cb85-279f-6698-0158-ad3f73937050/14UMGIM37917.rgb.jpg/",
                        artworkBase + "/art/" + pictureKey + "/");
    answer = replaceAll(answer, "\"width\": 1500", "\"width\": " + std::to_string(kArtworkSize));
    answer = replaceAll(answer, "\"height\": 1500", "\"height\": " + std::to_string(kArtworkSize));
    return answer;
}

struct ProcessFigures {
    double rssMiB = 0;
    int threads = 0;
    int openFiles = 0;
};

std::optional<ProcessFigures> processFigures(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    if (!status)
        return std::nullopt;
    ProcessFigures figures;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            figures.rssMiB = std::stod(line.substr(6)) / 1024.0;
        else if (line.rfind("Threads:", 0) == 0)
            figures.threads = std::stoi(line.substr(8));
    }
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++figures.openFiles;
    return figures;
}

// The process named `name` among `root` and its descendants (a wrapper's child); none yet.
std::optional<pid_t> findProcess(pid_t root, const std::string& name)
{
    std::ifstream comm("/proc/" + std::to_string(root) + "/comm");
    std::string command;
    if (std::getline(comm, command) && command == name)
        return root;
    std::ifstream children("/proc/" + std::to_string(root) + "/task/" + std::to_string(root) + "/children");
    for (pid_t child = 0; children >> child;)
        if (auto found = findProcess(child, name))
            return found;
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv)
{
    const int soakSeconds = std::max(30, std::stoi(option(argc, argv, "--seconds").value_or("1800")));
#ifdef TOVALUNE_PROGRAM_PATH
    const std::string builtProgram = TOVALUNE_PROGRAM_PATH;
#else
    const std::string builtProgram =
        (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "tovalune").string();
#endif
    const std::string program = option(argc, argv, "--program").value_or(builtProgram);
    const std::optional<std::string> wrapper = option(argc, argv, "--wrap");
    const std::string platform = option(argc, argv, "--platform").value_or("offscreen");

    // The program's own folders, fresh.
    test::TempDir home("tovalune-soak");
    const auto folder = [&](const char* name) {
        const auto path = home.path() / name;
        std::filesystem::create_directories(path);
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path.string();
    };
    setenv("HOME", home.path().c_str(), 1);
    setenv("XDG_CONFIG_HOME", folder("config").c_str(), 1);
    setenv("XDG_DATA_HOME", folder("data").c_str(), 1);
    setenv("XDG_CACHE_HOME", folder("cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder("runtime").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    if (std::find_if(argv + 1, argv + argc, [](const char* argument) {
            return std::string_view(argument) == "--song-notifications";
        }) != argv + argc) {
        const auto settings = home.path() / "config/Tovalune/settings.json";
        std::filesystem::create_directories(settings.parent_path());
        std::ofstream(settings) << "{\"TrackChangeNotifications\": {\"type\": \"bool\", \"value\": true}}\n";
        std::filesystem::permissions(settings, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }

    QGuiApplication application(argc, argv);

    std::cerr << "preparing the station and the artwork...\n";
    const std::string audio = [] {
        const auto bytes = test::encodeToneFixture("mp3", 8.0, 440, kKbps);
        return std::string(bytes.begin(), bytes.end());
    }();
    std::vector<std::string> pictures;
    for (int seed = 0; seed < kDistinctPictures; ++seed)
        pictures.push_back(pictureJpeg(seed, kArtworkSize));

    test::LoopbackServer server;
    test::PacedStationOptions station{.audio = audio, .bytesPerSecond = kBytesPerSecond};
    station.burst = 1600ms;
    station.metaInterval = 16'000;
    station.titleEvery = std::chrono::milliseconds(int(kTitleSeconds * 1000));
    station.pauseAfter = kFaultEvery;
    station.pauseFor = 60s;
    auto progress = std::make_shared<test::PacedStationProgress>();
    server.route("/station", test::pacedStation(station, progress));

    const std::string sampleAnswer = test::auddSampleAnswer("success_apple_music_spotify_musicbrainz");
    const std::string base = server.baseUrl();
    auto recognitions = std::make_shared<std::atomic<std::size_t>>(0);
    // The stand-in names the song the station announces now, so recognition confirms it and
    // brings its artwork; each announcement of each connection has a picture address of its own.
    server.route("/audd/", [=](const test::CapturedRequest&) {
        recognitions->fetch_add(1);
        const double sent = double(progress->audioBytes.load()) / double(kBytesPerSecond);
        const auto song = std::size_t(sent / kTitleSeconds);
        const int position = int(sent - double(song) * kTitleSeconds);
        const std::string key = std::to_string(progress->connections.load()) + "-" + std::to_string(song);
        return test::Response::fixed(auddAnswer(sampleAnswer, song, key, position, base), "application/json");
    });
    server.setFallback([=](const test::CapturedRequest& request) {
        int connection = 0;
        int song = 0;
        if (std::sscanf(request.path().c_str(), "/art/%d-%d/", &connection, &song) != 2)
            return test::Response::notFound();
        return test::Response::fixed(pictures[std::size_t(connection * 7 + song) % pictures.size()], "image/jpeg");
    });

    test::PrivateDBusDaemon bus;
    if (!bus.isRunning()) {
        std::cerr << "no private bus\n";
        return 1;
    }
    QDBusConnection notifications = bus.connect(QStringLiteral("notifications"));
    test::FakeNotificationServer notificationServer(notifications, QStringLiteral("org.freedesktop.Notifications"));
    // Desktops close a song notification after a few seconds.
    std::size_t notificationsSeen = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        const auto& calls = notificationServer.calls();
        for (; notificationsSeen < calls.size(); ++notificationsSeen) {
            const uint id = calls[notificationsSeen].returnedID;
            QTimer::singleShot(8s, &notificationServer, [&notificationServer, id] { notificationServer.close(id, 1); });
        }
    });
    closer.start(1s);

    {
        auto container = ModelContainer::open(ModelConfiguration::onDisk(ModelContainer::defaultStorePath(kAppStoreName)));
        if (!container) {
            std::cerr << "could not make the store\n";
            return 1;
        }
        (*container)->mainContext().insert(
            RadioStation::make(RadioStation::Fields{.name = "Soak Radio", .streamURLString = server.url("/station")}));
        if (!(*container)->mainContext().save().ok())
            return 1;
    }

    std::vector<std::string> arguments;
    std::string executable = program;
    if (wrapper) {
        executable = *wrapper;
        arguments.push_back(program);
    }
    const std::vector<std::string> environment = {
        "DBUS_SESSION_BUS_ADDRESS=" + bus.address(),
        "TOVALUNE_AUDIO_SINK=fakesink sync=true",
        "AUDD_API_TOKEN=soak-token",
        "TOVALUNE_AUDD_ENDPOINT=" + server.url("/audd/"),
        "QT_QPA_PLATFORM=" + platform,
    };
    test::SpawnedProcess child(executable, arguments, environment);
    const auto started = Clock::now();

    // Play through MPRIS once the program has published it (the first stored station).
    QTimer starter;
    QObject::connect(&starter, &QTimer::timeout, [&] {
        if (!server.requestsForPath("/station").empty()) {
            starter.stop();
            std::cerr << "playing after " << std::chrono::duration<double>(Clock::now() - started).count() << " s\n";
            return;
        }
        for (const QString& name : notifications.interface()->registeredServiceNames().value()) {
            if (name.startsWith(QStringLiteral("org.mpris.MediaPlayer2."))) {
                notifications.call(QDBusMessage::createMethodCall(name, QStringLiteral("/org/mpris/MediaPlayer2"),
                                                                  QStringLiteral("org.mpris.MediaPlayer2.Player"),
                                                                  QStringLiteral("Play")));
            }
        }
    });
    starter.start(500ms);

    std::map<int, ProcessFigures> samples;
    std::optional<pid_t> measured;
    const auto sample = [&](int at) {
        if (!measured)
            return;
        if (const auto figures = processFigures(*measured)) {
            samples[at] = *figures;
            std::cout << "t=" << at << " s  RSS " << figures->rssMiB << " MiB  threads " << figures->threads
                      << "  open files " << figures->openFiles << "  station connections "
                      << server.requestsForPath("/station").size() << "  recognitions " << recognitions->load()
                      << "  notifications " << notificationServer.calls().size() << std::endl;
        }
    };
    QTimer sampler;
    int nextSample = 20;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (!measured)
            measured = findProcess(getpid(), "tovalune");
        const int elapsed = int(std::chrono::duration<double>(Clock::now() - started).count());
        if (elapsed >= nextSample) {
            sample(nextSample);
            // 20 s, then every 30 s (600 s among them).
            nextSample = nextSample == 20 ? int(kSampleEvery.count()) : nextSample + int(kSampleEvery.count());
        }
        if (elapsed >= soakSeconds) {
            sample(soakSeconds);
            QCoreApplication::quit();
        }
        if (child.waitForExit(0ms)) {
            std::cerr << "the program ended early\n";
            QCoreApplication::exit(1);
        }
    });
    sampler.start(250ms);
    const int status = QCoreApplication::exec();

    // Quit the program the orderly way (a wrapper then writes its data).
    if (measured)
        ::kill(*measured, SIGTERM);
    child.waitForExit(120s);
    const auto figure = [&](int at) {
        const auto found = samples.find(at);
        return found == samples.end() ? std::string("-") : std::to_string(found->second.rssMiB);
    };
    std::cout << "\nRSS, MiB: 20 s " << figure(20) << "   600 s " << figure(600) << "   " << soakSeconds << " s "
              << figure(soakSeconds) << '\n';
    return status;
}
