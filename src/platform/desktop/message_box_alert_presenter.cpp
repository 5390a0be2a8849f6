/*
 * Shows a warning alert as a blocking QMessageBox and returns which button was clicked.
 */
#include "platform/desktop/message_box_alert_presenter.h"

#include "platform/desktop/plain_text_message_box.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <vector>

namespace tovalune::platform {

std::size_t MessageBoxAlertPresenter::presentWarning(const WarningAlert& alert)
{
    QMessageBox box(QMessageBox::Warning, QString(), QString::fromStdString(alert.title));
    box.setInformativeText(QString::fromStdString(alert.message));
    showLabelsAsPlainText(box);

    // Buttons are kept in the alert's order, so the returned index matches alert.buttons.
    std::vector<QAbstractButton*> buttons;
    for (const std::string& title : alert.buttons)
        buttons.push_back(box.addButton(QString::fromStdString(title), QMessageBox::AcceptRole));
    // An alert without buttons gets a single OK, and the index returned is then 0.
    if (buttons.empty())
        buttons.push_back(box.addButton(QMessageBox::Ok));
    // The first button is both the default and the escape button, so Return, Escape and closing
    // the box all choose it.
    box.setDefaultButton(qobject_cast<QPushButton*>(buttons.front()));
    box.setEscapeButton(buttons.front());

    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    box.show();
    box.raise();
    box.activateWindow();
    box.exec();

    for (std::size_t index = 0; index < buttons.size(); ++index) {
        if (box.clickedButton() == buttons[index])
            return index;
    }
    // The first button is also the answer when no kept button was clicked.
    return 0;
}

} // namespace tovalune::platform
