/*
 * Each open alert owns a window-modal QMessageBox parented to the given window and deleted when it
 * closes. The box's finished signal calls answerOnce, which passes the clicked button's index, or
 * none, to the answer at most once. update can rebuild the texts and buttons of the box while it
 * is open. Destroying the alert clears the answer before closing the box, so the owner is not
 * called back after letting go. box_ is a QPointer and so becomes null once the box has been
 * deleted.
 */
#include "platform/desktop/message_box_window_alert_presenter.h"

#include "platform/desktop/plain_text_message_box.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

#include <memory>
#include <utility>
#include <vector>

namespace tovalune::platform {
namespace {

class MessageBoxWindowAlert final : public OpenWindowAlert {
public:
    MessageBoxWindowAlert(QWidget& window, const WindowAlert& alert, WindowAlertPresenter::Answer answer)
        : box_(new QMessageBox(&window)), answer_(std::move(answer))
    {
        box_->setAttribute(Qt::WA_DeleteOnClose);
        box_->setWindowModality(Qt::WindowModal);
        box_->setIcon(QMessageBox::Warning);
        update(alert);
        // With box_ as the context, the connection ends with the box.
        QObject::connect(box_, &QMessageBox::finished, box_, [this] { answerOnce(); });
        // open() returns at once; the answer comes through finished.
        box_->open();
    }

    ~MessageBoxWindowAlert() override
    {
        // Cleared first, so the finished signal that close sends finds no answer to call.
        answer_ = nullptr;
        if (box_)
            box_->close();
    }

    void update(const WindowAlert& alert) override
    {
        if (!box_)
            return;
        box_->setText(QString::fromStdString(alert.title));
        box_->setInformativeText(QString::fromStdString(alert.message));
        // Old buttons are removed and deleted later, since one of them may be in the middle of
        // sending its click.
        for (QAbstractButton* button : buttons_) {
            box_->removeButton(button);
            button->deleteLater();
        }
        buttons_.clear();
        QAbstractButton* cancel = nullptr;
        QPushButton* preferred = nullptr;
        for (const WindowAlertButton& spec : alert.buttons) {
            const auto role = spec.role == WindowAlertButton::Role::cancel        ? QMessageBox::RejectRole
                              : spec.role == WindowAlertButton::Role::destructive ? QMessageBox::DestructiveRole
                                                                                  : QMessageBox::AcceptRole;
            QPushButton* button = box_->addButton(QString::fromStdString(spec.title), role);
            buttons_.push_back(button);
            // The last cancel button becomes the escape button; the first normal one is preferred
            // for Return.
            if (spec.role == WindowAlertButton::Role::cancel)
                cancel = button;
            else if (preferred == nullptr && spec.role == WindowAlertButton::Role::normal)
                preferred = button;
        }
        // A destructive choice is never the Return key's.
        box_->setDefaultButton(preferred != nullptr ? preferred : qobject_cast<QPushButton*>(cancel));
        // With no cancel button this passes null, so Escape chooses nothing.
        box_->setEscapeButton(cancel);
        showLabelsAsPlainText(*box_);
    }

private:
    void answerOnce()
    {
        if (!answer_)
            return;
        std::optional<std::size_t> chosen;
        for (std::size_t index = 0; index < buttons_.size(); ++index) {
            // chosen stays empty when no kept button was clicked or the box is already gone.
            if (box_ && box_->clickedButton() == buttons_[index])
                chosen = index;
        }
        // The answer is cleared before it runs, so a second finished signal, even one sent from
        // within the answer, calls nothing.
        auto answer = std::exchange(answer_, nullptr);
        answer(chosen);
    }

    QPointer<QMessageBox> box_;
    std::vector<QAbstractButton*> buttons_;
    WindowAlertPresenter::Answer answer_;
};

} // namespace

std::unique_ptr<OpenWindowAlert> MessageBoxWindowAlertPresenter::open(QWidget& window, const WindowAlert& alert,
                                                                      Answer answer)
{
    return std::make_unique<MessageBoxWindowAlert>(window, alert, std::move(answer));
}

} // namespace tovalune::platform
