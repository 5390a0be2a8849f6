// Without a recognition service no song is ever identified: the welcome's page about songs and
// the empty Playback History, as the program makes them, say that songs are identified only
// with an AudD token and where it goes, or why the token file there is refused and what to
// run, or that AudD refused the token and where it came from; with a service they stay as they
// were.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "history/history_empty_state.h"
#include "history/playback_history_view.h"
#include "library/cloud_sync_status.h"
#include "platform/recognition/audd_recognition_service.h"
#include "platform/recognition/unavailable_recognition_service.h"
#include "shell/about/onboarding_view.h"
#include "shell/windows/playback_history_window_content.h"
#include "shell/program/song_identification_note.h"
#include "shell/about/support_window_contents.h"
#include "shell/tray/status_bar_fixture.h"
#include "shell/program/audd_token_place.h"
#include "shell/program/audd_token_refusal.h"
#include "support/qt_widgets_application.h"
#include "support/fake_cloud_sync.h"
#include "support/test_artifacts.h"
#include "support/wait_until.h"

namespace tovalune::test {
namespace {

TEST(SongIdentificationNote, OnlyWithoutAServiceAndNamingWhereTheTokenGoes)
{
    const platform::AudDRecognitionSessionFactory configured(
        platform::AudDConfiguration{.endpoint = "https://api.audd.io/", .token = platform::AudDToken("secret")});
    EXPECT_EQ(songIdentificationNote(&configured), std::nullopt);

    const platform::UnavailableRecognitionSessionFactory unavailable;
    struct Case {
        std::optional<std::string> home;
        std::optional<std::string> configHome;
        std::string tokenFile;
    };
    for (const Case& place : {
             Case{"/home/ana", std::nullopt, "~/.config/Tovalune/audd-token"},
             Case{"/home/ana/", "/home/ana/.cfg", "~/.cfg/Tovalune/audd-token"},
             Case{"/home/ana", "/srv/config", "/srv/config/Tovalune/audd-token"},
             Case{"/", "/etc/xdg", "/etc/xdg/Tovalune/audd-token"},
         }) {
        SCOPED_TRACE(place.tokenFile);
        const ScopedVariable token("AUDD_API_TOKEN", std::nullopt);
        const ScopedVariable home("HOME", place.home);
        const ScopedVariable configHome("XDG_CONFIG_HOME", place.configHome);
        const std::string expected = "Songs are identified only with an AudD token: set it in the AUDD_API_TOKEN "
                                     "environment variable or in " + place.tokenFile + ", readable only by you.";
        EXPECT_EQ(songIdentificationNote(&unavailable), expected);
        EXPECT_EQ(songIdentificationNote(nullptr), expected);
    }
}

constexpr const char* kWhereTheTokenGoes =
    "Songs are identified only with an AudD token: set it in the AUDD_API_TOKEN environment variable or in "
    "~/.config/Tovalune/audd-token, readable only by you.";
constexpr const char* kReadableByOthers =
    "Songs are not identified because others can read ~/.config/Tovalune/audd-token: run chmod 600 "
    "~/.config/Tovalune/audd-token and restart Tovalune.";
constexpr const char* kUnusable =
    "Songs are not identified because Tovalune cannot use ~/.config/Tovalune/audd-token: make it a file of yours "
    "with mode 600 that holds only the AudD token, and restart Tovalune.";

// The note follows the token file as the recognition setup reads it, at the time it is asked.
TEST(SongIdentificationNote, SaysWhyATokenFileThereIsRefusedAndWhatToRun)
{
    const platform::UnavailableRecognitionSessionFactory unavailable;
    const AudDTokenPlace place;
    struct Case {
        const char* label;
        std::function<void()> prepare;
        std::string note;
    };
    const Case cases[] = {
        {"no file", [&] { place.remove(); }, kWhereTheTokenGoes},
        {"mode 0644", [&] { place.write("secret-token\n", 0644); }, kReadableByOthers},
        {"mode 0640", [&] { place.write("secret-token\n", 0640); }, kReadableByOthers},
        {"mode 0604", [&] { place.write("secret-token\n", 0604); }, kReadableByOthers},
        {"mode 0400", [&] { place.write("secret-token\n", 0400); }, kUnusable},
        {"mode 0620", [&] { place.write("secret-token\n", 0620); }, kUnusable},
        {"no token in it", [&] { place.write(" \n", 0600); }, kUnusable},
        {"a folder", [&] { place.remove(); std::filesystem::create_directories(place.file()); }, kUnusable},
        // Mended after the start: the run still has no service, the next one will.
        {"usable", [&] { place.write("secret-token\n", 0600); }, kWhereTheTokenGoes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.prepare();
        EXPECT_EQ(songIdentificationNote(&unavailable), c.note);
        EXPECT_EQ(songIdentificationNote(nullptr), c.note);
    }

    place.write("secret-token\n", 0644);
    const platform::AudDRecognitionSessionFactory configured(
        platform::AudDConfiguration{.endpoint = "https://api.audd.io/", .token = platform::AudDToken("secret")});
    EXPECT_EQ(songIdentificationNote(&configured), std::nullopt);
    // A token in the environment comes first: the file is not read, so it is not blamed.
    const ScopedVariable fromEnvironment("AUDD_API_TOKEN", " ");
    EXPECT_EQ(songIdentificationNote(&unavailable), kWhereTheTokenGoes);
}

// The command stays one the shell runs as it stands, wherever the configuration folder is.
TEST(SongIdentificationNote, TheChmodCommandQuotesAPathTheShellWouldSplit)
{
    const platform::UnavailableRecognitionSessionFactory unavailable;
    const AudDTokenPlace place;
    const TempDir elsewhere("tovalune-it's here");
    const std::string home = std::getenv("HOME");
    const std::string outside = elsewhere.path().string();
    std::string quotedOutside = outside;
    quotedOutside.replace(quotedOutside.find("it's"), 4, "it'\\''s");
    struct Case {
        std::string configHome;
        std::string shown;
        std::string argument;
    };
    for (const Case& c : {
             Case{home + "/my config", "~/my config/Tovalune/audd-token", "~/'my config/Tovalune/audd-token'"},
             Case{outside, outside + "/Tovalune/audd-token",
                  "'" + quotedOutside + "/Tovalune/audd-token'"},
         }) {
        SCOPED_TRACE(c.configHome);
        const ScopedVariable configHome("XDG_CONFIG_HOME", c.configHome);
        const std::filesystem::path file = std::filesystem::path(c.configHome) / "Tovalune" / "audd-token";
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << "secret-token\n";
        ::chmod(file.c_str(), 0644);
        EXPECT_EQ(songIdentificationNote(&unavailable), "Songs are not identified because others can read " +
                                                            c.shown + ": run chmod 600 " + c.argument +
                                                            " and restart Tovalune.");
    }
}

class RefusedAudDToken : public ::testing::Test {
protected:
    static void SetUpTestSuite() { QtWidgetsApplication::start(); }
    static void TearDownTestSuite() { QtWidgetsApplication::stop(); }
};

// The service refused the token in this run: the note sends the user to where the token was
// read, the file or the variable, however that place is set up.
TEST_F(RefusedAudDToken, TheNoteNamesWhereTheTokenCameFrom)
{
    const AudDTokenPlace place;
    const TempDir elsewhere("tovalune-config-elsewhere");
    struct Case {
        const char* label;
        std::function<void()> prepare;
        std::string where;
    };
    const Case cases[] = {
        {"the token file", [&] { place.write("secret-token\n", 0600); }, "~/.config/Tovalune/audd-token"},
        {"the token file outside home",
         [&] {
             ::setenv("XDG_CONFIG_HOME", elsewhere.path().c_str(), 1);
             ::chmod(elsewhere.writeFile("Tovalune/audd-token", "secret-token\n").c_str(), 0600);
         },
         elsewhere.path().string() + "/Tovalune/audd-token"},
        // The variable comes first, even with a usable file there.
        {"the variable",
         [&] {
             place.write("secret-token\n", 0600);
             ::setenv("AUDD_API_TOKEN", "secret-token", 1);
         },
         "the AUDD_API_TOKEN environment variable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ScopedVariable configHome("XDG_CONFIG_HOME", std::nullopt);
        const ScopedVariable token("AUDD_API_TOKEN", std::nullopt);
        c.prepare();
        AudDTokenRefusal refusal;
        EXPECT_EQ(songIdentificationNote(&refusal.sessions()), std::nullopt);
        ASSERT_TRUE(refusal.refuse());
        EXPECT_EQ(songIdentificationNote(&refusal.sessions()),
                  "Songs are not identified because AudD refused the API token in " + c.where +
                      ": check the token there and restart Tovalune.");
    }
}

class SongIdentificationWindows : public StatusBarFixture {
protected:
    SongIdentificationWindows()
    {
        cloudSync = cloud.get();
        windowContents.welcome = [this](const WelcomeWindowContext& context) {
            return makeWelcomeContent(context, [] { return true; }, askNote());
        };
        windowContents.playbackHistory = playbackHistoryContent({
            .defaults = platform::UserDefaults::inMemory(mainThread),
            .opener = urlOpener,
            .songIdentificationNote = [this] { return askNote(); },
        });
    }

    // The texts of the welcome's page about songs.
    QString songsPage()
    {
        controller->showWelcome();
        QWidget* window = controller->windows().window(AppWindows::Kind::welcome);
        auto* view = window != nullptr ? window->findChild<OnboardingView*>() : nullptr;
        if (view == nullptr)
            return {};
        view->setPage(1);
        const auto* page = view->findChild<QWidget*>(QStringLiteral("onboardingPage1"));
        QString text;
        for (const QLabel* label : page != nullptr ? page->findChildren<QLabel*>() : QList<QLabel*>())
            text += label->text();
        return text;
    }

    HistoryEmptyState* emptyHistory()
    {
        controller->showPlaybackHistory();
        QWidget* window = controller->windows().window(AppWindows::Kind::playbackHistory);
        auto* view = window != nullptr ? window->findChild<PlaybackHistoryView*>() : nullptr;
        if (view == nullptr || !waitUntil(pumpQtEvents, [&] { return view->showsEmptyState(); }))
            return nullptr;
        return &view->emptyState();
    }

    // History opened with its usual empty note while AudD accepts the token, until `refusal`
    // says otherwise; null when History shows no empty state.
    HistoryEmptyState* openHistoryWithAToken(AudDTokenRefusal& refusal)
    {
        askNote = [&refusal] { return songIdentificationNote(&refusal.sessions()); };
        makeController();
        HistoryEmptyState* empty = emptyHistory();
        if (empty != nullptr) {
            EXPECT_EQ(empty->description(), "Successfully identified tracks will appear here.");
        }
        return empty;
    }

    // The empty History and welcome page 2 both tell `note`; their pictures are kept as
    // "history-empty-<picture>.png" and "welcome-songs-<picture>.png".
    void expectBothWindowsTell(const char* note, const std::string& picture)
    {
        HistoryEmptyState* empty = emptyHistory();
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->description().toStdString(),
                  std::string("Successfully identified tracks will appear here. ") + note);
        saveScreenshot(*controller->windows().window(AppWindows::Kind::playbackHistory),
                       "history-empty-" + picture + ".png");

        const QString songs = songsPage();
        EXPECT_TRUE(songs.contains(QString::fromLatin1(note))) << songs.toStdString();
        saveScreenshot(*controller->windows().window(AppWindows::Kind::welcome), "welcome-songs-" + picture + ".png");
    }

    static void saveScreenshot(QWidget& window, const std::string& name)
    {
        const auto folder = testArtifactsFolder() / "shell";
        std::filesystem::create_directories(folder);
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
        EXPECT_TRUE(window.grab().save(QString::fromStdString((folder / name).string())));
    }

    std::shared_ptr<CloudSyncStatus> cloud =
        CloudSyncStatus::make(mainThread, std::make_shared<FakeCloudSyncBackend>(), false);
    std::optional<std::string> note;
    // What the windows ask for their note when they are shown.
    std::function<std::optional<std::string>()> askNote = [this] { return note; };
};

TEST_F(SongIdentificationWindows, WithoutATokenTheWelcomeAndTheEmptyHistorySaySo)
{
    {
        const ScopedVariable home("HOME", "/home/ana");
        const ScopedVariable configHome("XDG_CONFIG_HOME", std::nullopt);
        note = songIdentificationNote(nullptr);
    }
    makeController();
    const QString songs = songsPage();
    EXPECT_TRUE(songs.contains(QStringLiteral("Playback History"))) << songs.toStdString();
    EXPECT_TRUE(songs.contains(QString::fromStdString(*note))) << songs.toStdString();
    saveScreenshot(*controller->windows().window(AppWindows::Kind::welcome), "welcome-songs-without-token.png");

    HistoryEmptyState* empty = emptyHistory();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->title(), "No Playback History");
    EXPECT_EQ(empty->description().toStdString(), "Successfully identified tracks will appear here. " + *note);
    saveScreenshot(*controller->windows().window(AppWindows::Kind::playbackHistory),
                   "history-empty-without-token.png");
}

// The program's own note, asked as each window is shown: a token file that others can read is
// named with the command that mends it.
TEST_F(SongIdentificationWindows, ATokenFileOthersCanReadIsNamedWithTheCommandThatMendsIt)
{
    const AudDTokenPlace place;
    askNote = [] { return songIdentificationNote(nullptr); };
    makeController();

    HistoryEmptyState* empty = emptyHistory();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->description().toStdString(),
              std::string("Successfully identified tracks will appear here. ") + kWhereTheTokenGoes);
    controller->windows().close(AppWindows::Kind::playbackHistory);

    // Saved with the usual mode while the window was closed.
    place.write("secret-token\n", 0644);
    expectBothWindowsTell(kReadableByOthers, "token-readable-by-others");
}

constexpr const char* kRefusedToken =
    "Songs are not identified because AudD refused the API token in ~/.config/Tovalune/audd-token: check the "
    "token there and restart Tovalune.";

// AudD refused the token from the file while Tovalune runs: the windows say so when shown next.
TEST_F(SongIdentificationWindows, ATokenAudDRefusedIsNamedWhereItCameFrom)
{
    const AudDTokenPlace place;
    place.write("secret-token\n", 0600);
    AudDTokenRefusal refusal;
    ASSERT_NE(openHistoryWithAToken(refusal), nullptr);
    controller->windows().close(AppWindows::Kind::playbackHistory);

    ASSERT_TRUE(refusal.refuse());
    expectBothWindowsTell(kRefusedToken, "token-refused");
}

// History left open while AudD refuses the token: choosing it again from the menu brings the
// note, although the window was still the active one.
TEST_F(SongIdentificationWindows, AHistoryLeftOpenTellsTheRefusalWhenChosenAgain)
{
    const AudDTokenPlace place;
    place.write("secret-token\n", 0600);
    AudDTokenRefusal refusal;
    HistoryEmptyState* empty = openHistoryWithAToken(refusal);
    ASSERT_NE(empty, nullptr);

    ASSERT_TRUE(refusal.refuse());
    EXPECT_EQ(emptyHistory(), empty);
    EXPECT_EQ(empty->description().toStdString(),
              std::string("Successfully identified tracks will appear here. ") + kRefusedToken);
}

TEST_F(SongIdentificationWindows, WithATokenTheyStayAsTheyWere)
{
    makeController();
    const QString songs = songsPage();
    EXPECT_TRUE(songs.contains(QStringLiteral("Playback History")));
    EXPECT_FALSE(songs.contains(QStringLiteral("AudD")));

    HistoryEmptyState* empty = emptyHistory();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->description(), "Successfully identified tracks will appear here.");
}

} // namespace
} // namespace tovalune::test
