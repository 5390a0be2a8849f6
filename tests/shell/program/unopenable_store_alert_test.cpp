#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QImage>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <filesystem>

#include "platform/desktop/message_box_alert_presenter.h"
#include "platform/store/store_error.h"
#include "shell/program/unopenable_store_alert.h"
#include "support/qt_widgets_application.h"
#include "support/test_artifacts.h"
#include "support/recording_alert_presenter.h"

namespace tovalune {
namespace {

const platform::StoreError kDamaged{.code = platform::StoreErrorCode::notAStore,
                                    .sqliteCode = 26,
                                    .message = "The file is not a library of this program."};

TEST(UnopenableStore, TheAlertNamesTheFileTheErrorAndTheWayOut)
{
    test::RecordingAlertPresenter alerts;
    testing::internal::CaptureStderr();
    const int status = reportUnopenableStore(alerts, std::filesystem::path("/home/ann/.local/share/Tovalune/default.sqlite"),
                                             kDamaged);
    const std::string stderrText = testing::internal::GetCapturedStderr();

    EXPECT_NE(status, 0);
    ASSERT_EQ(alerts.alerts.size(), 1U);
    const platform::WarningAlert& alert = alerts.alerts[0];
    EXPECT_EQ(alert.title, "Tovalune could not open its library");
    EXPECT_NE(alert.message.find("\u201c/home/ann/.local/share/Tovalune/default.sqlite\u201d"), std::string::npos);
    EXPECT_NE(alert.message.find("The file is not a library of this program."), std::string::npos);
    EXPECT_NE(alert.message.find("move the file to another folder"), std::string::npos);
    EXPECT_EQ(alert.buttons, std::vector<std::string>{"Quit"});
    EXPECT_EQ(stderrText, "Could not create ModelContainer: The file is not a library of this program. "
                          "(/home/ann/.local/share/Tovalune/default.sqlite)\n");
}

TEST(UnopenableStore, AnInMemoryLibraryNamesNoFile)
{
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
    QTimer::singleShot(0, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible())
                continue;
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
    EXPECT_TRUE(shownText.contains(QStringLiteral("<b>radio</b>")));
}

} // namespace
} // namespace tovalune
