/*
 * Opens a window-modal, directories-only QFileDialog without blocking and reports through `done`.
 * On acceptance `done` gets the first selected path; on any other close it gets none. A shared
 * flag lets `done` run at most once, and the dialog deletes itself on close.
 */
#include "platform/desktop/folder_chooser.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>

namespace tovalune::platform {

void FileDialogFolderChooser::chooseFolder(QWidget& parent, const FolderChoice& choice, Completion done)
{
    // Owned by `parent` until it closes.
    auto* dialog = new QFileDialog(&parent, QString::fromStdString(choice.title),
                                   QString::fromStdString(choice.startFolder.string()));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Blocks only the parent's window; open() still returns at once.
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(choice.acceptLabel));
    // Qt's own dialog has room for the message; a desktop's dialog shows the title only.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        auto* message = new QLabel(QString::fromStdString(choice.message), dialog);
        // Plain text, so markup-like characters in the message show literally.
        message->setTextFormat(Qt::PlainText);
        message->setWordWrap(true);
        // A new row under the existing ones, spanning every column.
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    auto answered = std::make_shared<bool>(false);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, answered, done](int result) {
        // The first call sets the flag and goes on; any later call returns here.
        if (std::exchange(*answered, true))
            return;
        const QStringList files = dialog->selectedFiles();
        // Accepted with nothing selected also gives none.
        if (result == QDialog::Accepted && !files.isEmpty())
            done(std::filesystem::path(files.front().toStdString()));
        else
            done(std::nullopt);
    });
    dialog->open();
}

} // namespace tovalune::platform
