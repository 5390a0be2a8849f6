#pragma once

// The status bar's top-level windows: each made once from its content when first shown, then
// kept; closing hides it (Ctrl+W closes it too); showing it again brings the same window
// forward. A window can be released so that its next show builds it anew. Main thread only;
// made after the application object.

#include <QObject>
#include <QSize>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QWidget;

namespace tovalune {

class AppWindows final : public QObject {
    Q_OBJECT

public:
    enum class Kind { stations, playbackHistory, settings, about, welcome, stationChooser };

    struct Frame {
        std::string title;
        // None: the content's own size.
        std::optional<QSize> size;
        bool resizable = false;
    };

    using ContentFactory = std::function<std::unique_ptr<QWidget>()>;
    using CloseHandler = std::function<void(Kind)>;

    explicit AppWindows(QObject* parent = nullptr);
    ~AppWindows() override;

    // Shows the window of `kind`, made first with `frame` around `makeContent()` when there
    // is none; brings it forward and activates it. Returns it.
    QWidget& show(Kind kind, const Frame& frame, const ContentFactory& makeContent);
    // The window of `kind` when it was made (and not released); none otherwise.
    QWidget* window(Kind kind) const;
    // Closes (hides) the window when it exists; the close handler runs.
    void close(Kind kind);
    // Forgets the window, deleting it later; the next show builds a new one.
    void release(Kind kind);
    // Called whenever one of the windows closes (its close button, Ctrl+W or close()), but not
    // when the program quits and closes them all.
    void setCloseHandler(CloseHandler handler) { closeHandler_ = std::move(handler); }

    // The placeholder content of a window whose content is not part of the program yet.
    static std::unique_ptr<QWidget> placeholder(const std::string& text);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::map<Kind, std::unique_ptr<QWidget>> windows_;
    CloseHandler closeHandler_;
    bool isQuitting_ = false;
};

} // namespace tovalune
