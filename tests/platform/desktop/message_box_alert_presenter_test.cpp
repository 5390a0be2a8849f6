// The real QMessageBox, answered from a timer while presentWarning() waits in it.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/message_box_alert_presenter.h"
#include "platform/desktop/message_box_window_alert_presenter.h"
#include "support/qt_widgets_application.h"
#include "support/test_artifacts.h"

namespace tovalune::platform {
namespace {

// Starts the widgets application once for the suite and stops it after the last test.
class MessageBoxAlertPresenterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::QtWidgetsApplication::start(); }
    static void TearDownTestSuite() { test::QtWidgetsApplication::stop(); }
};

// Returns the first visible top-level QMessageBox, or null when none is shown; the timer polls
// this while presentWarning waits in the box.
QMessageBox* openMessageBox()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

TEST_F(MessageBoxAlertPresenterTest, StationTextShowsAsPlainText)
{
    // Both strings hold markup and entities; shown as plain text they must come back character for
    // character, with &lt; not decoded.
    const std::string title = "<b>Radio</b> <a href=\"https://evil.example\">X</a>";
    const std::string message = "<img src=\"x\"><i>Server</i> said &lt;no&gt;";
    struct Seen {
        Qt::TextFormat titleFormat = Qt::AutoText;
        Qt::TextFormat messageFormat = Qt::AutoText;
        QString titleText;
        QString messageText;
    } seen;
    bool answered = false;

    QTimer poll;
    poll.setInterval(10);
    // Fires every 10 ms inside the box's loop; answered makes it act once: record both labels,
    // save a screenshot, then click Remove.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QMessageBox* box = openMessageBox();
        if (box == nullptr || answered)
            return;
        answered = true;
        const auto* titleLabel = box->findChild<QLabel*>("qt_msgbox_label");
        const auto* messageLabel = box->findChild<QLabel*>("qt_msgbox_informativelabel");
        // If either label is missing, seen keeps AutoText and empty text, so the checks below fail
        // rather than crash.
        if (titleLabel != nullptr && messageLabel != nullptr) {
            seen = {titleLabel->textFormat(), messageLabel->textFormat(), titleLabel->text(), messageLabel->text()};
        }
        const std::filesystem::path screenshot = test::testArtifactsFolder() / "platform" / "warning-alert-plain-text.png";
        std::filesystem::create_directories(screenshot.parent_path());
        box->grab().save(QString::fromStdString(screenshot.string()));
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == "Remove") {
                button->click();
                return;
            }
        }
        // Rejecting closes the box even with no Remove button, so presentWarning cannot wait
        // forever.
        box->reject();
    });
    poll.start();

    MessageBoxAlertPresenter presenter;
    // Keep is index 0 and Remove index 1; the timer clicks Remove, so 1 comes back.
    const std::size_t chosen = presenter.presentWarning({title, message, {"Keep", "Remove"}});

    ASSERT_TRUE(answered);
    EXPECT_EQ(seen.titleFormat, Qt::PlainText);
    EXPECT_EQ(seen.messageFormat, Qt::PlainText);
    EXPECT_EQ(seen.titleText.toStdString(), title);
    EXPECT_EQ(seen.messageText.toStdString(), message);
    EXPECT_EQ(chosen, 1U);
}

TEST_F(MessageBoxAlertPresenterTest, WindowAlertShowsStationTextAsPlainTextAlsoAfterAnUpdate)
{
    QWidget window;
    window.show();
    // An empty outer optional means the callback never ran; the inner one holds the chosen index
    // or none.
    std::optional<std::optional<std::size_t>> answer;
    MessageBoxWindowAlertPresenter presenter;
    const std::unique_ptr<OpenWindowAlert> alert =
        presenter.open(window, WindowAlert{"Delete <b>Radio</b>?", "<i>Jazz</i> & Blues", {{"Cancel", WindowAlertButton::Role::cancel}}},
                       [&](std::optional<std::size_t> chosen) { answer = chosen; });
    // open returns at once with the box as a child of window, so the test can inspect it directly.
    auto* box = window.findChild<QMessageBox*>();
    ASSERT_NE(box, nullptr);

    // A failed ASSERT here returns only from the lambda, not from the test.
    const auto expectPlain = [&](const std::string& title, const std::string& message) {
        const auto* titleLabel = box->findChild<QLabel*>("qt_msgbox_label");
        const auto* messageLabel = box->findChild<QLabel*>("qt_msgbox_informativelabel");
        ASSERT_NE(titleLabel, nullptr);
        ASSERT_NE(messageLabel, nullptr);
        EXPECT_EQ(titleLabel->textFormat(), Qt::PlainText);
        EXPECT_EQ(messageLabel->textFormat(), Qt::PlainText);
        EXPECT_EQ(titleLabel->text().toStdString(), title);
        EXPECT_EQ(messageLabel->text().toStdString(), message);
    };
    expectPlain("Delete <b>Radio</b>?", "<i>Jazz</i> & Blues");
    alert->update(WindowAlert{"<u>Save</u> failed", "disk <img src=\"x\"> full", {{"OK", WindowAlertButton::Role::cancel}}});
    expectPlain("<u>Save</u> failed", "disk <img src=\"x\"> full");
    // Neither opening nor updating counts as an answer, so the callback has not run.
    EXPECT_FALSE(answer);
}

}  // namespace
}  // namespace tovalune::platform
