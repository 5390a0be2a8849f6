// The program itself, started twice on a private session bus: the second start asks the
// first to open its menu and ends with status 0; the first goes on until a hang-up signal,
// which ends it the orderly way.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "support/private_dbus_daemon.h"
#include "support/spawned_process.h"
#include "support/qt_widgets_application.h"
#include "support/temp_dir.h"
#include "support/wait_until.h"

namespace tovalune::test {
namespace {

// Generous: the program starts slowly under the sanitizers.
constexpr std::chrono::seconds kProgramDeadline{120};
const QString kServiceName = QStringLiteral("io.quorvane.Sorrelkin");
// Published when launch has reached the main loop and the tray is being made.
const QString kProgramInstancesMprisName = QStringLiteral("org.mpris.MediaPlayer2.tovalune");

std::string contents(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

class ProgramInstances : public testing::Test {
protected:
    static void SetUpTestSuite() { QtWidgetsApplication::start(); }
    static void TearDownTestSuite() { QtWidgetsApplication::stop(); }

    void SetUp() override
    {
        ASSERT_TRUE(bus_.isRunning()) << "the private bus did not start";
        connection_.emplace(bus_.connect(QStringLiteral("program-instances")));
        ASSERT_TRUE(connection_->isConnected());

        ::chmod(home_.path().c_str(), 0700);
        // HOME too: the program finishes leftover recordings in the Downloads folder at start.
        environment_ = {"DBUS_SESSION_BUS_ADDRESS=" + bus_.address(),
                        "HOME=" + home_.path().string(),
                        "XDG_RUNTIME_DIR=" + home_.path().string(),
                        "XDG_CONFIG_HOME=" + home_.file("config").string(),
                        "XDG_DATA_HOME=" + home_.file("data").string(),
                        "XDG_CACHE_HOME=" + home_.file("cache").string()};
    }

    void TearDown() override
    {
        connection_.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("program-instances"));
    }

    // The program with its stderr in `logName` under the test's folder; the shell only
    // redirects and then becomes the program.
    std::unique_ptr<SpawnedProcess> start(const std::string& logName)
    {
        return std::make_unique<SpawnedProcess>(
            "/bin/sh",
            std::vector<std::string>{"-c", "exec \"$0\" 2>\"$1\"", TOVALUNE_PROGRAM_PATH,
                                     home_.file(logName).string()},
            environment_);
    }

    bool nameIsOwned() { return connection_->interface()->isServiceRegistered(kServiceName).value(); }

    // The first start owns its name before the slow part of its launch (under load, building
    // the GStreamer registry alone can take longer than a second start waits for an answer).
    // It is ready once launch is over and its main loop answers: its Now Playing object
    // appears while the tray is made, and a call to it is answered only after that.
    bool firstStartAnswers(SpawnedProcess& first)
    {
        if (!waitUntil([&] {
                return connection_->interface()->isServiceRegistered(kProgramInstancesMprisName).value() ||
                       first.waitForExit(std::chrono::milliseconds(0));
            }, kProgramDeadline))
            return false;
        QDBusMessage identity = QDBusMessage::createMethodCall(
            kProgramInstancesMprisName, QStringLiteral("/org/mpris/MediaPlayer2"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        identity << QStringLiteral("org.mpris.MediaPlayer2") << QStringLiteral("Identity");
        const QDBusMessage reply = connection_->call(
            identity, QDBus::Block, static_cast<int>(std::chrono::milliseconds(kProgramDeadline).count()));
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    TempDir home_{"tovalune-instances"};
    PrivateDBusDaemon bus_;
    std::optional<QDBusConnection> connection_;
    std::vector<std::string> environment_;
};

TEST_F(ProgramInstances, ASecondStartOpensTheFirstOnesMenuAndEnds)
{
    auto first = start("first.log");
    ASSERT_TRUE(waitUntil([&] { return nameIsOwned() || first->waitForExit(std::chrono::milliseconds(0)); },
                          kProgramDeadline))
        << contents(home_.file("first.log"));
    ASSERT_FALSE(first->exitStatus()) << contents(home_.file("first.log"));
    ASSERT_TRUE(firstStartAnswers(*first)) << contents(home_.file("first.log"));

    auto second = start("second.log");
    ASSERT_TRUE(second->waitForExit(kProgramDeadline)) << contents(home_.file("second.log"));
    ASSERT_TRUE(WIFEXITED(*second->exitStatus())) << contents(home_.file("second.log"));
    EXPECT_EQ(WEXITSTATUS(*second->exitStatus()), 0) << contents(home_.file("second.log"));
    EXPECT_FALSE(first->waitForExit(std::chrono::milliseconds(0)));
    // The log goes to stderr where there is no journal (as in the test command).
    if (!std::filesystem::exists("/run/systemd/journal/socket")) {
        EXPECT_TRUE(waitUntil([&] {
            return contents(home_.file("first.log")).find("opening the menu for another start") != std::string::npos;
        }, kProgramDeadline)) << contents(home_.file("first.log"));
    }

    // A hang-up ends the first the orderly way, as SIGTERM does: no signal death, nothing
    // of its own left in the runtime folder.
    const auto firstPid = connection_->interface()->servicePid(kServiceName);
    ASSERT_TRUE(firstPid.isValid());
    ASSERT_EQ(::kill(static_cast<pid_t>(firstPid.value()), SIGHUP), 0);
    ASSERT_TRUE(first->waitForExit(kProgramDeadline));
    EXPECT_TRUE(WIFEXITED(*first->exitStatus())) << contents(home_.file("first.log"));
    for (const auto& entry : std::filesystem::directory_iterator(home_.path()))
        EXPECT_EQ(entry.path().filename().string().rfind("tovalune-artwork-", 0), std::string::npos);
    EXPECT_TRUE(waitUntil([&] { return !nameIsOwned(); }));
}

} // namespace
} // namespace tovalune::test
