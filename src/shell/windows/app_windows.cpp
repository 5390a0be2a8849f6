/*
 * Keeps one top-level window per Kind in a map. The first show builds it by wrapping the factory's
 * content in a margin-free frame with a Ctrl+W shortcut; later shows return the same window. This
 * object filters events on the application, to notice a quit, and on each window it makes, to pass
 * the user's closes to the close handler. A close only hides a window, because the map still owns
 * it. release() takes a window out of the map and defers its deletion, so the next show builds a
 * fresh one.
 */
#include "shell/windows/app_windows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeySequence>
#include <QLabel>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/desktop/window_brought_back.h"

namespace tovalune {

namespace {

// Dynamic property that tags each window with its Kind as an int, so the event filter can tell
// which Kind sent a Close.
constexpr char kKindProperty[] = "tovaluneWindowKind";

std::unique_ptr<QWidget> makeWindow(const AppWindows::Frame& frame, std::unique_ptr<QWidget> content)
{
    auto window = std::make_unique<QWidget>(nullptr, Qt::Window);
    window->setWindowTitle(QString::fromStdString(frame.title));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout reparents the content to the window, so ownership passes from the unique_ptr to
    // the Qt parent.
    layout->addWidget(content.release());
    if (frame.size)
        window->resize(*frame.size);
    else
        window->adjustSize();
    // Fixes whatever size was reached above, the given one or the content's own, so a window that
    // is not resizable keeps that size.
    if (!frame.resizable)
        window->setFixedSize(window->size());
    // The shortcut is scoped to this window, so Ctrl+W closes only the active one, and it goes
    // through the same Close event the filter sees.
    auto* closeShortcut = new QShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_W), window.get());
    closeShortcut->setContext(Qt::WindowShortcut);
    QObject::connect(closeShortcut, &QShortcut::activated, window.get(), &QWidget::close);
    return window;
}

} // namespace

AppWindows::AppWindows(QObject* parent) : QObject(parent)
{
    // The quit request reaches the application before the windows it closes.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
}

AppWindows::~AppWindows() = default;

QWidget& AppWindows::show(Kind kind, const Frame& frame, const ContentFactory& makeContent)
{
    // operator[] creates an empty slot for a new kind; window() treats an empty slot as no window
    // through get().
    std::unique_ptr<QWidget>& slot = windows_[kind];
    // Read before show(): only a window already on screen counts as brought back; a hidden or new
    // one is simply shown.
    const bool wasOpen = slot && slot->isVisible();
    if (!slot) {
        slot = makeWindow(frame, makeContent());
        slot->setProperty(kKindProperty, static_cast<int>(kind));
        // The filter on the window lets its Close events reach eventFilter.
        slot->installEventFilter(this);
    }
    slot->show();
    slot->raise();
    slot->activateWindow();
    if (wasOpen)
        platform::tellWindowBroughtBack(*slot);
    return *slot;
}

QWidget* AppWindows::window(Kind kind) const
{
    const auto found = windows_.find(kind);
    return found == windows_.end() ? nullptr : found->second.get();
}

void AppWindows::close(Kind kind)
{
    if (QWidget* existing = window(kind))
        existing->close();
}

void AppWindows::release(Kind kind)
{
    const auto found = windows_.find(kind);
    if (found == windows_.end())
        return;
    // It may be delivering the close that led here.
    QWidget* released = found->second.release();
    // The entry is erased only after release(), so erasing it does not destroy a widget whose
    // close may still be running.
    windows_.erase(found);
    // Once the filter is removed, later events on the released window, including its hide, no
    // longer reach the close handler.
    released->removeEventFilter(this);
    released->hide();
    // Destroyed once control returns to the event loop.
    released->deleteLater();
}

std::unique_ptr<QWidget> AppWindows::placeholder(const std::string& text)
{
    auto label = std::make_unique<QLabel>();
    label->setTextFormat(Qt::PlainText);
    label->setText(QString::fromStdString(text));
    label->setAlignment(Qt::AlignCenter);
    label->setMargin(24);
    return label;
}

bool AppWindows::eventFilter(QObject* watched, QEvent* event)
{
    // Only the quit event sent to the application object sets the flag; quit events sent to other
    // objects fall through.
    if (event->type() == QEvent::Quit && watched == QCoreApplication::instance()) {
        isQuitting_ = true;
        // A quit that a window refused leaves the program running: closes count again.
        QTimer::singleShot(0, this, [this] { isQuitting_ = false; });
        // Not consumed, so the quit goes on as usual.
        return false;
    }
    // Windows closed on the way out were not closed by the user.
    if (event->type() == QEvent::Close && closeHandler_ && !isQuitting_) {
        // The handler may release the window: it is deleted later, not while closing.
        const QVariant kind = watched->property(kKindProperty);
        // Objects without the property, such as the application itself, are ignored.
        if (kind.isValid())
            closeHandler_(static_cast<Kind>(kind.toInt()));
    }
    // Never consumes an event, so windows still close and the application still quits.
    return false;
}

} // namespace tovalune
