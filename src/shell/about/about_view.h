#pragma once

// The About window's content (480 × 620): icon, name and version with a copy button, the
// revision and copyright, then a form with this version's release notes, the support actions
// and the acknowledgements. None of its actions closes the window. Main thread only.

#include <QWidget>

#include <vector>

#include "concurrency/scheduled_task.h"
#include "shell/about/about_content.h"
#include "shell/about/support_actions.h"

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tovalune {

class MainThread;

namespace platform {
class Updater;
class WindowAlertPresenter;
} // namespace platform

class AboutView final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        MainThread& mainThread;
        // Feedback, problem reports, the review page; its opener also opens the links and its
        // copyText copies the version details.
        SupportActions::Services support;
        // The support actions' alerts open over the window.
        platform::WindowAlertPresenter& windowAlerts;
        // None: the package manager updates the program.
        platform::Updater* updater = nullptr;
        // Whether songs can be identified in this run.
        bool recognitionAvailable = false;
    };

    static constexpr QSize kSize{480, 620};
    // How long the copy button shows its check mark.
    static constexpr std::chrono::milliseconds kCopiedMarkDuration{1500};

    AboutView(AboutContent content, Services services, QWidget* parent = nullptr);

    // The copy button: the version-details line to the clipboard, a check mark for 1.5 s.
    void copyVersionDetails();
    // "Check for Updates…": the updater's own check, when there is an updater.
    void checkForUpdates();

    bool didCopyVersion() const { return didCopyVersion_; }
    const AboutContent& content() const { return content_; }

private:
    QWidget* makeHeader();
    QWidget* makeForm();
    QWidget* makeSection(const QString& title, const std::vector<QWidget*>& rows);
    QWidget* makeSupportRow(const QString& title, const QString& description, const QString& buttonTitle,
                            const char* identifier, std::function<void()> action);
    QWidget* makeAcknowledgementRow(const Acknowledgement& acknowledgement);
    void setDidCopyVersion(bool copied);

    AboutContent content_;
    MainThread& mainThread_;
    SupportActions support_;
    platform::Updater* updater_;
    bool recognitionAvailable_;
    bool didCopyVersion_ = false;
    QToolButton* copyButton_ = nullptr;
    // One per click; each clears the mark 1.5 s after its own click.
    std::vector<ScheduledTask> copiedMarkResets_;
};

} // namespace tovalune
