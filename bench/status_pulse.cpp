// What the status icon's pulse costs: CPU time per second of pulsing in our process, on a
// real X server (Xvfb) with a real tray host (trayer), next to an idle second as the base.
// Then the same with a StatusNotifierItem host on a private D-Bus bus (a fake
// org.kde.StatusNotifierWatcher that fetches the icon after every NewIcon, as tray hosts
// do), so Qt takes the D-Bus path: there also the D-Bus messages and bytes per frame and
// per second, counted by dbus-monitor. Each path runs in a child process of its own, since
// Qt picks the tray protocol once per process.

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "concurrency/qt_main_thread.h"
#include "platform/desktop/system_tray_status_item.h"
#include "shell/about/program_icon.h"
#include "shell/tray/status_icon_pulse.h"
#include "support/private_dbus_daemon.h"
#include "support/spawned_process.h"
#include "support/wait_until.h"

namespace {

using namespace tovalune;
using namespace std::chrono_literals;

constexpr char kPathVariable[] = "TOVALUNE_PULSE_PATH";
constexpr char kXEmbed[] = "xembed";
constexpr char kStatusNotifier[] = "dbus";
constexpr auto kSetUpDeadline = 30s;

std::string programPath(const char* name)
{
    for (const char* folder : {"/usr/bin/", "/usr/local/bin/"}) {
        const std::string path = std::string(folder) + name;
        if (::access(path.c_str(), X_OK) == 0)
            return path;
    }
    return {};
}

double processCpuSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

double wallSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9;
}

// Xvfb on a free display with trayer in its top edge.
class TrayDisplay {
public:
    TrayDisplay()
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        server_.emplace(programPath("Xvfb"),
                        std::vector<std::string>{"-displayfd", "3", "-screen", "0", "640x480x24", "-nolisten", "tcp"},
                        std::vector<std::string>{}, fds[1]);
        ::close(fds[1]);
        const std::optional<std::string> number = test::readFirstLine(fds[0], kSetUpDeadline);
        ::close(fds[0]);
        if (!number)
            return;
        display_ = ":" + *number;
        tray_.emplace(programPath("trayer"),
                      std::vector<std::string>{"--edge", "top", "--align", "right", "--height", "32"},
                      std::vector<std::string>{"DISPLAY=" + display_});
    }
    const std::string& display() const { return display_; }

private:
    std::optional<test::SpawnedProcess> server_;
    std::optional<test::SpawnedProcess> tray_;
    std::string display_;
};

// ---- The D-Bus tray host ----

// A StatusNotifierWatcher with a host registered. Every item that registers is watched: each
// NewIcon is answered by a fetch of IconPixmap, as a panel redraws the icon.
class FakeStatusNotifierWatcher final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)

public:
    explicit FakeStatusNotifierWatcher(QDBusConnection connection) : connection_(std::move(connection)) {}

    bool isStatusNotifierHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList registeredStatusNotifierItems() const { return items_; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& serviceOrPath, const QDBusMessage& message)
    {
        // Qt gives its item's service name; some items give only a path on their own connection.
        const QString service = serviceOrPath.startsWith(QLatin1Char('/')) ? message.service() : serviceOrPath;
        const QString path =
            serviceOrPath.startsWith(QLatin1Char('/')) ? serviceOrPath : QStringLiteral("/StatusNotifierItem");
        items_.append(service + path);
        itemService_ = service;
        itemPath_ = path;
        connection_.connect(service, path, QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("NewIcon"),
                            this, SLOT(fetchIcon()));
        fetchIcon();
    }
    void RegisterStatusNotifierHost(const QString&) {}

    void fetchIcon()
    {
        QDBusMessage get = QDBusMessage::createMethodCall(itemService_, itemPath_,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QStringLiteral("org.kde.StatusNotifierItem") << QStringLiteral("IconPixmap");
        connection_.call(get, QDBus::NoBlock);
    }

private:
    QDBusConnection connection_;
    QStringList items_;
    QString itemService_;
    QString itemPath_;
};

// The watcher on a thread of its own, so Qt's blocking look-ups from the main thread are answered.
class StatusNotifierHost {
public:
    explicit StatusNotifierHost(const std::string& busAddress)
    {
        thread_.start();
        QDBusConnection connection =
            QDBusConnection::connectToBus(QString::fromStdString(busAddress), QStringLiteral("tray-host"));
        watcher_ = std::make_unique<FakeStatusNotifierWatcher>(connection);
        watcher_->moveToThread(&thread_);
        connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), watcher_.get(),
                                  QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
        isRegistered_ = connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    ~StatusNotifierHost()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("tray-host"));
        thread_.quit();
        thread_.wait();
    }
    bool isRegistered() const { return isRegistered_; }

private:
    QThread thread_;
    std::unique_ptr<FakeStatusNotifierWatcher> watcher_;
    bool isRegistered_ = false;
};

// The bus traffic as dbus-monitor records it, in pcap form: one record per message.
class BusTraffic {
public:
    BusTraffic(const std::string& busAddress, std::string file) : file_(std::move(file))
    {
        monitor_.setStandardOutputFile(QString::fromStdString(file_));
        monitor_.start(QString::fromStdString(programPath("dbus-monitor")),
                       {QStringLiteral("--address"), QString::fromStdString(busAddress), QStringLiteral("--pcap")});
        monitor_.waitForStarted();
    }
    ~BusTraffic() { stop(); }

    void stop()
    {
        if (monitor_.state() == QProcess::NotRunning)
            return;
        monitor_.terminate();
        monitor_.waitForFinished();
    }

    struct Count {
        long messages = 0;
        long bytes = 0;
    };
    // The messages recorded between the two wall times (seconds since the epoch).
    Count between(double from, double to) const
    {
        QFile file(QString::fromStdString(file_));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray data = file.readAll();
        Count count;
        constexpr int kFileHeader = 24;
        constexpr int kRecordHeader = 16;
        for (qsizetype at = kFileHeader; at + kRecordHeader <= data.size();) {
            std::uint32_t header[4];
            std::memcpy(header, data.constData() + at, sizeof header);
            const double time = header[0] + header[1] / 1e6;
            if (time >= from && time <= to) {
                ++count.messages;
                count.bytes += header[2];
            }
            at += kRecordHeader + header[2];
        }
        return count;
    }

private:
    std::string file_;
    QProcess monitor_;
};

// ---- What runs in each child ----

struct Run {
    std::unique_ptr<TrayDisplay> display;
    std::unique_ptr<test::PrivateDBusDaemon> bus;
    std::unique_ptr<QApplication> application;
    std::unique_ptr<StatusNotifierHost> host;
    std::unique_ptr<BusTraffic> traffic;
    std::unique_ptr<QtMainThread> mainThread;
    std::unique_ptr<platform::SystemTrayStatusItem> item;
    bool overDBus = false;
};

Run& run()
{
    static Run instance;
    return instance;
}

int argc = 1;
char name[] = "bench_status_pulse";
char* argv[] = {name, nullptr};

bool setUp(bool overDBus)
{
    Run& state = run();
    state.overDBus = overDBus;
    state.display = std::make_unique<TrayDisplay>();
    if (state.display->display().empty())
        return false;
    ::setenv("DISPLAY", state.display->display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Without a bus of our own Qt would look for a host on the desktop's.
    state.bus = std::make_unique<test::PrivateDBusDaemon>();
    if (!state.bus->isRunning())
        return false;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", state.bus->address().c_str(), 1);
    state.application = std::make_unique<QApplication>(argc, argv);
    if (overDBus) {
        state.host = std::make_unique<StatusNotifierHost>(state.bus->address());
        if (!state.host->isRegistered())
            return false;
        state.traffic = std::make_unique<BusTraffic>(
            state.bus->address(), "/tmp/bench-status-pulse-" + std::to_string(::getpid()) + ".pcap");
    }
    if (!test::waitUntil(test::pumpQtEvents, [] { return QSystemTrayIcon::isSystemTrayAvailable(); }, kSetUpDeadline))
        return false;
    state.mainThread = std::make_unique<QtMainThread>();
    state.item = std::make_unique<platform::SystemTrayStatusItem>(programIcon());
    // Over D-Bus the host has no place on the screen to report.
    return overDBus ||
           test::waitUntil(test::pumpQtEvents, [&] { return !state.item->geometry().isEmpty(); }, kSetUpDeadline);
}

// Counts the frames the pulse shows, handing them on to the tray item.
class CountingItem final : public platform::StatusItem {
public:
    explicit CountingItem(platform::StatusItem& item) : item_(item) {}
    bool isTrayAvailable() const override { return item_.isTrayAvailable(); }
    void setClickHandler(ClickHandler handler) override { item_.setClickHandler(std::move(handler)); }
    void setToolTip(const std::string& text) override { item_.setToolTip(text); }
    void setImage(const platform::StatusItemImage& image) override
    {
        ++frames;
        item_.setImage(image);
    }
    void setAppearance(platform::Appearance appearance) override { item_.setAppearance(appearance); }
    void popUpMenu(QMenu& menu) override { item_.popUpMenu(menu); }
    double devicePixelRatio() const override { return item_.devicePixelRatio(); }

    long frames = 0;

private:
    platform::StatusItem& item_;
};

void spendOneSecond()
{
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
}

void measure(benchmark::State& state, bool pulsing)
{
    Run& setUpRun = run();
    CountingItem item(*setUpRun.item);
    StatusIconPulse pulse(*setUpRun.mainThread, item);
    if (pulsing)
        pulse.start("Connecting");
    spendOneSecond(); // the first cycle draws the cached frames
    double cpu = 0;
    double wall = 0;
    const long framesBefore = item.frames;
    const double from = wallSeconds();
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        const double wallBefore = wallSeconds();
        spendOneSecond();
        cpu += processCpuSeconds() - cpuBefore;
        wall += wallSeconds() - wallBefore;
    }
    const double to = wallSeconds();
    pulse.cancel();
    const double frames = static_cast<double>(item.frames - framesBefore);
    state.counters["cpu_ms_per_s"] = 1000.0 * cpu / wall;
    state.counters["frames_per_s"] = frames / wall;
    if (frames > 0)
        state.counters["cpu_us_per_frame"] = 1e6 * cpu / frames;
    if (setUpRun.traffic) {
        // dbus-monitor writes each message at once; give the last ones a moment to arrive.
        spendOneSecond();
        const BusTraffic::Count count = setUpRun.traffic->between(from, to);
        state.counters["dbus_messages_per_s"] = count.messages / wall;
        state.counters["dbus_bytes_per_s"] = count.bytes / wall;
        if (frames > 0) {
            state.counters["dbus_messages_per_frame"] = count.messages / frames;
            state.counters["dbus_bytes_per_frame"] = count.bytes / frames;
        }
    }
}

void BM_Idle(benchmark::State& state)
{
    measure(state, false);
}

void BM_Pulsing(benchmark::State& state)
{
    measure(state, true);
}

BENCHMARK(BM_Idle)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pulsing)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argumentCount, char** arguments)
{
    const char* path = std::getenv(kPathVariable);
    if (path == nullptr) {
        if (programPath("Xvfb").empty() || programPath("trayer").empty() || programPath("dbus-monitor").empty()) {
            std::cerr << "needs Xvfb, trayer and dbus-monitor (scripts/setup-deps installs them)\n";
            return 1;
        }
        std::vector<std::string> passed(arguments + 1, arguments + argumentCount);
        int failures = 0;
        for (const char* each : {kXEmbed, kStatusNotifier}) {
            std::cout << "---- tray over " << (each == kXEmbed ? "XEmbed (trayer)" : "StatusNotifierItem (D-Bus)")
                      << " ----" << std::endl;
            test::SpawnedProcess child("/proc/self/exe", passed, {std::string(kPathVariable) + "=" + each});
            if (!child.waitForExit(std::chrono::minutes(5)) || child.exitStatus() != 0)
                ++failures;
        }
        return failures == 0 ? 0 : 1;
    }
    if (!setUp(std::strcmp(path, kStatusNotifier) == 0)) {
        std::cerr << "could not set up the display, the bus or the tray\n";
        return 1;
    }
    benchmark::Initialize(&argumentCount, arguments);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // In order, while Qt is still there.
    Run& state = run();
    state.traffic.reset();
    state.item.reset();
    state.mainThread.reset();
    state.host.reset();
    state.application.reset();
    state.bus.reset();
    state.display.reset();
    return 0;
}

#include "status_pulse.moc"
