// Without a recognition service no song is ever identified: the welcome's page about songs and
// the empty Playback History, as the program makes them, say that songs are identified only
// with an AudD token and where it goes; with a service they stay as they were.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include <cstdlib>
#include <filesystem>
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
#include "support/fake_cloud_sync.h"
#include "support/test_artifacts.h"
#include "support/wait_until.h"

namespace tovalune::test {
namespace {

// Sets an environment variable for the life of the object, then puts back what was there.
class ScopedVariable {
public:
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name)
    {
        if (const char* saved = std::getenv(name))
            saved_ = saved;
        set(value);
    }
    ~ScopedVariable() { set(saved_); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void set(const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name_, value->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    const char* name_;
    std::optional<std::string> saved_;
};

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
        const ScopedVariable home("HOME", place.home);
        const ScopedVariable configHome("XDG_CONFIG_HOME", place.configHome);
        const std::string expected = "Songs are identified only with an AudD token: set it in the AUDD_API_TOKEN "
                                     "environment variable or in " + place.tokenFile + ", readable only by you.";
        EXPECT_EQ(songIdentificationNote(&unavailable), expected);
        EXPECT_EQ(songIdentificationNote(nullptr), expected);
    }
}

class SongIdentificationWindows : public StatusBarFixture {
protected:
    SongIdentificationWindows()
    {
        cloudSync = cloud.get();
        windowContents.welcome = [this](const WelcomeWindowContext& context) {
            return makeWelcomeContent(context, [] { return true; }, note);
        };
        windowContents.playbackHistory = playbackHistoryContent({
            .defaults = platform::UserDefaults::inMemory(mainThread),
            .opener = urlOpener,
            .songIdentificationNote = [this] { return note; },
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
