// Qt's folder dialog as the folder chooser: window-modal, folders only, the caller's texts,
// and one answer whether the user confirms or cancels.

#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLabel>
#include <QWidget>

#include <optional>
#include <vector>

#include "platform/desktop/folder_chooser.h"
#include "support/qt_widgets_application.h"
#include "support/temp_dir.h"

namespace tovalune::platform {
namespace {

class FolderChooserTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::QtWidgetsApplication::start(); }
    static void TearDownTestSuite() { test::QtWidgetsApplication::stop(); }

    QFileDialog* choose()
    {
        chooser.chooseFolder(window,
                             FolderChoice{.title = "Choose Recording Folder",
                                          .acceptLabel = "Choose",
                                          .message = "New recordings will be saved directly in the selected folder.",
                                          .startFolder = folder.path()},
                             [this](const std::optional<std::filesystem::path>& chosen) { answers.push_back(chosen); });
        return window.findChild<QFileDialog*>();
    }

    test::TempDir folder;
    QWidget window;
    FileDialogFolderChooser chooser;
    std::vector<std::optional<std::filesystem::path>> answers;
};

TEST_F(FolderChooserTest, OpensOverTheWindowForFoldersOnly)
{
    window.show();
    QFileDialog* dialog = choose();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Choose Recording Folder"));
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), QStringLiteral("Choose"));
    EXPECT_EQ(dialog->directory().absolutePath().toStdString(), folder.path().string());
    EXPECT_TRUE(answers.empty()) << "the answer comes later";

    dialog->reject();
    EXPECT_EQ(answers, (std::vector<std::optional<std::filesystem::path>>{std::nullopt}));
}

TEST_F(FolderChooserTest, AConfirmedFolderIsTheAnswer)
{
    window.show();
    const auto chosen = folder.path() / "Radio";
    std::filesystem::create_directories(chosen);
    QFileDialog* dialog = choose();
    ASSERT_NE(dialog, nullptr);
    dialog->selectFile(QString::fromStdString(chosen.string()));
    QMetaObject::invokeMethod(dialog, "accept");
    ASSERT_EQ(answers.size(), 1u);
    ASSERT_TRUE(answers[0].has_value());
    EXPECT_EQ(std::filesystem::weakly_canonical(*answers[0]), std::filesystem::weakly_canonical(chosen));
}

} // namespace
} // namespace tovalune::platform
