#pragma once

// A caption line of the Settings form, with an optional symbol before it: secondary text for
// hints, orange for warnings. Its text is plain text. The colours follow the palette.

#include <QString>
#include <QWidget>

class QLabel;

namespace tovalune {

class SettingsNote final : public QWidget {
    Q_OBJECT

public:
    enum class Symbol { none, info, warning, recording };

    // The text label carries `objectName`, so tests find the line by it.
    SettingsNote(const char* objectName, QWidget* parent);

    // Shows the line with this text and symbol; warnings are orange.
    void showNote(Symbol symbol, const QString& text);
    QLabel& textLabel() const { return *text_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColours();

    QLabel* symbol_;
    QLabel* text_;
    Symbol shown_ = Symbol::none;
};

} // namespace tovalune
