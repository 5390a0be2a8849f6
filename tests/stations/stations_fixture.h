/*
 * Provides the shared test base. WidgetTest starts one Qt widgets application per test suite and
 * opens a fresh in-memory model container for each test, and addStation inserts and saves a
 * station before the test uses it. FakePlayerState stands in for playback: set, preview and stop
 * each rewrite all of its fields and then emit changed, so observers re-read a consistent state.
 * The free helpers deliver mouse and key events synchronously through QApplication::sendEvent, so
 * their effects are complete when they return.
 */
#pragma once

// Shared pieces of the station window tests: one offscreen QApplication per suite, an
// in-memory library, a player state driven by hand and mouse and key helpers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

#include "library/model_container.h"
#include "library/radio_station.h"
#include "stations/station_player_state.h"
#include "support/qt_widgets_application.h"

namespace tovalune::test {

class FakePlayerState final : public stations::StationPlayerState {
public:
    std::optional<platform::PersistentIdentifier> currentStationID() const override { return currentStationID_; }
    // Playing covers both a current library station and a preview of an address that is not in the
    // library.
    bool isPlaying() const override { return currentStationID_.has_value() || previewing_; }
    bool isPreviewing() const override { return previewing_; }
    std::optional<std::string> currentStationName() const override { return name_; }
    std::optional<std::string> currentStreamURL() const override { return url_; }
    PlaybackStatus playbackStatus() const override { return status_; }

    // `station` is current with this status.
    void set(const RadioStation& station, PlaybackStatus status)
    {
        // Name and URL are copied at call time. Later edits to the station do not reach these
        // answers until set is called again.
        currentStationID_ = station.persistentModelID();
        name_ = station.name();
        url_ = station.streamURLString();
        previewing_ = false;
        status_ = std::move(status);
        Q_EMIT changed();
    }
    void preview(const std::string& name, const std::string& url, PlaybackStatus status)
    {
        // A preview has no library station, so the current ID is cleared.
        currentStationID_.reset();
        name_ = name;
        url_ = url;
        previewing_ = true;
        status_ = std::move(status);
        Q_EMIT changed();
    }
    void stop()
    {
        currentStationID_.reset();
        name_.reset();
        url_.reset();
        previewing_ = false;
        // Stopping also resets the status, so no stale status text remains.
        status_ = PlaybackStatus::stopped();
        Q_EMIT changed();
    }

private:
    std::optional<platform::PersistentIdentifier> currentStationID_;
    std::optional<std::string> name_;
    std::optional<std::string> url_;
    bool previewing_ = false;
    PlaybackStatus status_;
};

class WidgetTest : public ::testing::Test {
protected:
    // Starting and stopping bracket a whole suite, so every test in one suite shares the
    // application.
    static void SetUpTestSuite() { QtWidgetsApplication::start(); }
    static void TearDownTestSuite() { QtWidgetsApplication::stop(); }

    void SetUp() override
    {
        auto opened = ModelContainer::open(ModelConfiguration::inMemory());
        // A failed open ends the test in SetUp, before container_ is ever used.
        ASSERT_TRUE(opened.ok());
        container_ = opened.value();
    }

    ModelContext& context() { return container_->mainContext(); }

    std::shared_ptr<RadioStation> addStation(const std::string& name, const std::string& url,
                                             std::int64_t order = 0)
    {
        // The order becomes sortOrder, which decides each station's place in the list model.
        auto station = RadioStation::make(
            RadioStation::Fields{.name = name, .streamURLString = url, .sortOrder = order});
        context().insert(station);
        // Saving right away stores the station before the test sees it. A failed save is recorded
        // but does not stop the test.
        EXPECT_TRUE(context().save().ok());
        return station;
    }

    // Makes every save of stations fail with `message` until allowed again.
    void refuseStationWrites()
    {
        // Installs SQLite triggers that abort every insert and every update on the RadioStation
        // table with a 'disk full' error.
        for (const char* sql :
             {"CREATE TRIGGER refuseInsert BEFORE INSERT ON RadioStation BEGIN SELECT RAISE(ABORT, 'disk full'); END",
              "CREATE TRIGGER refuseUpdate BEFORE UPDATE ON RadioStation BEGIN SELECT RAISE(ABORT, 'disk full'); END"})
            execute(sql);
    }

    void execute(const char* sql)
    {
        auto connection = container_->store().openConnection();
        // An ASSERT inside a void helper only returns from the helper; the calling test keeps
        // running after the failure is recorded.
        ASSERT_TRUE(connection.ok());
        const auto status = connection->sqlite().execute(sql);
        ASSERT_TRUE(status.ok()) << status.error().message;
    }

    std::shared_ptr<ModelContainer> container_;
};

inline void sendMouse(QWidget& widget, QEvent::Type type, const QPoint& position,
                      Qt::MouseButton button = Qt::LeftButton)
{
    // The release event carries no held buttons, as after a real release. The global position is
    // mapped from the widget.
    QMouseEvent event(type, QPointF(position), QPointF(widget.mapToGlobal(position)), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

inline void click(QWidget& widget, const QPoint& position)
{
    // A press and release at the same point, which is what item views and buttons treat as a
    // click.
    sendMouse(widget, QEvent::MouseButtonPress, position);
    sendMouse(widget, QEvent::MouseButtonRelease, position);
}

inline void pressKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The key is sent to the given widget directly, not to whatever has focus.
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&widget, &release);
}

// A dark appearance for screenshots.
inline QPalette darkPalette()
{
    // Only the listed roles are set; every other role keeps the value of a default-constructed
    // QPalette.
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2B, 0x2B, 0x2E));
    palette.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Base, QColor(0x1F, 0x1F, 0x22));
    palette.setColor(QPalette::AlternateBase, QColor(0x27, 0x27, 0x2A));
    palette.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Button, QColor(0x3A, 0x3A, 0x3D));
    palette.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    palette.setColor(QPalette::Highlight, QColor(0x2F, 0x6F, 0xD0));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x94));
    return palette;
}

// Types `text` into `widget` one character at a time, as the keyboard does.
inline void typeText(QWidget& widget, const QString& text)
{
    for (const QChar character : text) {
        // Key code 0 with the character as text makes an editor insert that text, whatever the
        // keyboard layout.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(&widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(&widget, &release);
    }
}

}  // namespace tovalune::test
