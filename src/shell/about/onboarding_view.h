#pragma once

// The welcome window's content (620 × 540): the current page with its picture (or symbol),
// title and text, the page dots, and a footer with "Back", "Skip" and "Continue" or "Done".
// It reports the end through `onFinish` (true when skipped) and never closes its window. On
// the last page it says, while the first cloud import runs, that stations may be on their
// way. Main thread only.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "shell/about/onboarding_document.h"

class QLabel;
class QPropertyAnimation;
class QPushButton;
class QVBoxLayout;

namespace tovalune {

class CloudSyncStatus;

class OnboardingView final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        // Finished (false) or skipped (true).
        std::function<void(bool skipped)> onFinish;
        CloudSyncStatus& cloudSync;
        // Asked at every page change.
        std::function<bool()> reduceMotion;
        // A page's picture by name ("Onboarding-1"); none shows the page's symbol.
        std::function<std::optional<QImage>(const std::string& name)> picture;
    };

    static constexpr QSize kSize{620, 540};
    static constexpr int kTransitionMilliseconds = 200;

    OnboardingView(OnboardingDocument document, Services services, QWidget* parent = nullptr);

    // Nothing outside the pages.
    void setPage(int index);
    // "Back".
    void showPreviousPage();
    // "Continue", or "Done" on the last page.
    void advance();

    int pageIndex() const { return pageIndex_; }
    bool isLastPage() const;
    // A cross-fade between pages is running.
    bool isTransitionRunning() const;

private:
    void showCurrentPage(bool animated);
    QWidget* makePage(const OnboardingPage& page);
    void refreshFooter();

    OnboardingDocument document_;
    Services services_;
    int pageIndex_ = 0;
    QVBoxLayout* pageArea_ = nullptr;
    QWidget* pageContent_ = nullptr;
    QWidget* dots_ = nullptr;
    QPushButton* back_ = nullptr;
    QWidget* stationsIncoming_ = nullptr;
    QPushButton* skip_ = nullptr;
    QPushButton* primary_ = nullptr;
    QPointer<QPropertyAnimation> transition_;
};

} // namespace tovalune
