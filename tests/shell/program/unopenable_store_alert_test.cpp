/*
 * Checks how the program reports a library file it cannot open: reportUnopenableStore shows one
 * warning through an alert presenter, writes one line to standard error and returns a non-zero
 * status, and unopenableStoreAlert builds the warning's text. A recording presenter lets the first
 * test read the alert's fields directly. The other tests use the real message box offscreen, which
 * blocks until it is answered, so a zero-delay timer finds the visible box, saves a screenshot
 * into the artifacts folder and clicks its one button. The last test breaks a library file in
 * several ways, confirms that ModelContainer refuses each one, and checks that the box says once
 * that the file was left alone and that its bytes did not change.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "library/model_container.h"
#include "platform/desktop/message_box_alert_presenter.h"
#include "platform/store/sqlite_connection.h"
#include "platform/store/store_error.h"
#include "shell/program/unopenable_store_alert.h"
#include "support/qt_widgets_application.h"
#include "support/recording_alert_presenter.h"
#include "support/temp_dir.h"
#include "support/test_artifacts.h"

namespace tovalune {
namespace {

// One error shared by the first and third tests; its message is what both the alert and the
// standard error line must quote word for word.
const platform::StoreError kDamaged{.code = platform::StoreErrorCode::notAStore,
                                    .sqliteCode = 26,
                                    .message = "The file is not a library of this program."};

TEST(UnopenableStore, TheAlertNamesTheFileTheErrorAndTheWayOut)
{
    test::RecordingAlertPresenter alerts;
    // Standard error is captured because the report also prints there; the exact line is checked
    // below, with the message first and the path in parentheses after it.
    testing::internal::CaptureStderr();
    const int status = reportUnopenableStore(alerts, std::filesystem::path("/home/ann/.local/share/Tovalune/default.sqlite"),
                                             kDamaged);
    const std::string stderrText = testing::internal::GetCapturedStderr();

    // Only a non-zero status is required, not any particular value.
    EXPECT_NE(status, 0);
    ASSERT_EQ(alerts.alerts.size(), 1U);
    const platform::WarningAlert& alert = alerts.alerts[0];
    EXPECT_EQ(alert.title, "Tovalune could not open its library");
    // The path must appear between typographic quotation marks, not plain ones.
    EXPECT_NE(alert.message.find("\u201c/home/ann/.local/share/Tovalune/default.sqlite\u201d"), std::string::npos);
    EXPECT_NE(alert.message.find("The file is not a library of this program."), std::string::npos);
    EXPECT_NE(alert.message.find("move the file to another folder"), std::string::npos);
    // A single Quit button, so the alert offers no way to carry on.
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"Quit"});
    EXPECT_EQ(stderrText, "Could not create ModelContainer: The file is not a library of this program. "
                          "(/home/ann/.local/share/Tovalune/default.sqlite)\n");
}

TEST(UnopenableStore, AnInMemoryLibraryNamesNoFile)
{
    // With no path the library lives in memory, so the message names no file and only appends the
    // given reason.
    const platform::WarningAlert alert = unopenableStoreAlert(std::nullopt, "out of memory");
    EXPECT_EQ(alert.message, "The library could not be created in memory: out of memory");
}

// The real message box, offscreen, answered by a click on its one button; the path is
// handed over as typed, markup and all.
class UnopenableStoreBox : public testing::Test {
protected:
    static void SetUpTestSuite() { test::QtWidgetsApplication::start(); }
    static void TearDownTestSuite() { test::QtWidgetsApplication::stop(); }
};

TEST_F(UnopenableStoreBox, IsAnsweredAndKeptAsAScreenshot)
{
    const std::filesystem::path file("/home/ann/<b>radio</b>/default.sqlite");
    QString shownText;
    // The timer fires only after the box has started its own event loop, because
    // reportUnopenableStore does not return until the box is answered; without the click below the
    // test would never finish.
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible())
                continue;
            // The informative text is kept so that the markup in the path can be checked after the
            // box closes.
            shownText = box->informativeText();
            const std::filesystem::path shot = test::testArtifactsFolder() / "shell" / "unopenable-store.png";
            std::filesystem::create_directories(shot.parent_path());
            box->grab().save(QString::fromStdString(shot.string()));
            ASSERT_EQ(box->buttons().size(), 1);
            box->buttons().front()->click();
        }
    });
    platform::MessageBoxAlertPresenter alerts;
    testing::internal::CaptureStderr();
    EXPECT_NE(reportUnopenableStore(alerts, file, kDamaged), 0);
    testing::internal::GetCapturedStderr();
    // The tags must come back as literal characters, which shows that the path reached the box as
    // typed.
    EXPECT_TRUE(shownText.contains(QStringLiteral("<b>radio</b>")));
}

// Nothing for a folder.
std::string fileBytes(const std::filesystem::path& file)
{
    // A folder or a missing path gives an empty string, so the before-and-after comparison also
    // works for the case that puts a folder at the path.
    if (!std::filesystem::is_regular_file(file))
        return {};
    std::ifstream stream(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(stream), {});
}

void runSql(const std::filesystem::path& file, std::string_view sql)
{
    // The create flag lets the foreign-database case start from nothing, while the other callers
    // open a library that already exists.
    auto connection = platform::SqliteConnection::open(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(connection.ok());
    ASSERT_TRUE(connection->execute(sql).ok()) << sql;
}

void makeLibrary(const std::filesystem::path& file)
{
    // A real library is made first, so these cases damage a file the program had already accepted.
    ASSERT_TRUE(ModelContainer::open(ModelConfiguration::onDisk(file)).ok());
}

// One way of breaking the library file, together with the name used in the trace and the
// screenshot taken of its box.
struct DamagedStore {
    const char* name;
    // Of the screenshot.
    const char* shot;
    // Leaves something at the path that the library cannot open.
    std::function<void(const test::TempDir&, const std::filesystem::path&)> damage;
};

// Whatever is wrong with the file, the box says once that it was left as it is.
TEST_F(UnopenableStoreBox, SaysOnceThatTheFileWasLeftAsItIs)
{
    // The length is given explicitly so the terminating NUL is included; a plain literal would
    // stop before it, leaving 15 bytes.
    const std::string sqliteHeader("SQLite format 3\0", 16);
    const std::vector<DamagedStore> stores{
        {"garbage header", "unopenable-store-garbage.png",
         [](const test::TempDir& dir, const std::filesystem::path& file) {
             dir.writeFile(file.filename().string(), std::string(200, 'x') + " not a database");
         }},
        {"SQLite header, then garbage", "unopenable-store-sqlite-garbage.png",
         [&](const test::TempDir& dir, const std::filesystem::path& file) {
             // A valid header followed by filler gets past the header check, so the refusal has to
             // come from what follows.
             dir.writeFile(file.filename().string(), sqliteHeader + std::string(4096, '\x5a'));
         }},
        {"damaged pages", "unopenable-store-damaged-pages.png",
         [](const test::TempDir&, const std::filesystem::path& file) {
             makeLibrary(file);
             // The header stays; the first page's table of contents after it does not.
             std::fstream stream(file, std::ios::binary | std::ios::in | std::ios::out);
             // Offset 100 is just past the 100-byte header defined by the SQLite file format.
             stream.seekp(100);
             const std::string garbage(3900, '\x5a');
             stream.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
         }},
        {"a folder where the file should be", "unopenable-store-folder.png",
         [](const test::TempDir&, const std::filesystem::path& file) { std::filesystem::create_directories(file); }},
        {"another program's database", "unopenable-store-foreign.png",
         [](const test::TempDir&, const std::filesystem::path& file) { runSql(file, "CREATE TABLE notes (text)"); }},
        {"a newer schema step", "unopenable-store-newer-step.png",
         [](const test::TempDir&, const std::filesystem::path& file) {
             makeLibrary(file);
             // The library is valid except for a user_version that the newly made file did not
             // have.
             runSql(file, "PRAGMA user_version = 99");
         }},
        {"a newer recorded version", "unopenable-store-newer-version.png",
         [](const test::TempDir&, const std::filesystem::path& file) {
             makeLibrary(file);
             // The version recorded in the library's metadata table is overwritten, and the rest
             // of the file stays valid.
             runSql(file, "UPDATE _store_metadata SET value = '9.0.0' WHERE key = 'schemaVersion'");
         }},
    };
    for (const DamagedStore& store : stores) {
        SCOPED_TRACE(store.name);
        const test::TempDir dir;
        const std::filesystem::path file = dir.file("default.sqlite");
        store.damage(dir, file);
        // The bytes are read before the open attempt, so the final check also catches a change
        // made by the open itself.
        const std::string before = fileBytes(file);
        auto opened = ModelContainer::open(ModelConfiguration::onDisk(file));
        // Each kind of damage must make the open fail; otherwise no alert would be reached.
        ASSERT_FALSE(opened.ok());

        QString shown;
        // A new timer is set for each case, because each report blocks on its own box.
        QTimer::singleShot(0, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box == nullptr || !box->isVisible())
                    continue;
                // Title and informative text are joined, so the counts below cover everything the
                // box says.
                shown = box->text() + QLatin1Char('\n') + box->informativeText();
                const std::filesystem::path shot = test::testArtifactsFolder() / "shell" / store.shot;
                std::filesystem::create_directories(shot.parent_path());
                box->grab().save(QString::fromStdString(shot.string()));
                box->buttons().front()->click();
            }
        });
        platform::MessageBoxAlertPresenter alerts;
        testing::internal::CaptureStderr();
        (void)reportUnopenableStore(alerts, file, opened.error());
        testing::internal::GetCapturedStderr();

        // The word-boundary count also catches a second mention of leaving the file that is worded
        // differently from the sentence checked next.
        EXPECT_EQ(shown.count(QRegularExpression(QStringLiteral("\\bleft\\b"))), 1) << shown.toStdString();
        EXPECT_EQ(shown.count(QStringLiteral("Tovalune has left the file as it is.")), 1) << shown.toStdString();
        // Neither the open nor the report may rewrite, repair or remove the file.
        EXPECT_EQ(fileBytes(file), before);
    }
}

} // namespace
} // namespace tovalune
