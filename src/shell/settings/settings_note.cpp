/*
 * Draws and colours the symbol and caption of a SettingsNote. showNote stores the symbol and text.
 * applyColours runs at construction, after each showNote and on every palette change. It picks the
 * warning colour or the palette's secondary text colour, applies it to the text, and redraws the
 * symbol in that colour at the widget's device pixel ratio.
 */
#include "shell/settings/settings_note.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "shell/windows/view_style.h"
#include "stations/station_symbols.h"

namespace tovalune {

namespace {

constexpr int kSymbolSize = 14;

// The two symbols the station windows do not have, drawn as shapes.
QPixmap drawnSymbol(SettingsNote::Symbol symbol, const QColor& colour, qreal devicePixelRatio)
{
    // The pixmap is sized in device pixels but tagged with the ratio, so it lays out as 14 by 14
    // logical pixels and stays sharp. Example: a ratio of 2 gives 28 by 28 device pixels.
    QPixmap pixmap(QSize(kSymbolSize, kSymbolSize) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 1.5 inset keeps the outline stroke inside the 14-pixel square.
    const QRectF circle(1.5, 1.5, kSymbolSize - 3, kSymbolSize - 3);
    if (symbol == SettingsNote::Symbol::recording) {
        painter.setPen(QPen(colour, 1.5));
        painter.drawEllipse(circle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // The recording symbol is a ring with a filled dot inset by 2.5 on each side.
        painter.drawEllipse(circle.adjusted(2.5, 2.5, -2.5, -2.5));
    } else {
        painter.setPen(QPen(colour, 1.3));
        painter.drawEllipse(circle);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        const qreal middle = kSymbolSize / 2.0;
        // The other drawn symbol is a small dot above a short rounded bar, both centred on x = 7.
        painter.drawEllipse(QPointF(middle, 4.6), 0.9, 0.9);
        painter.drawRoundedRect(QRectF(middle - 0.75, 6.2, 1.5, 4.4), 0.5, 0.5);
    }
    return pixmap;
}

} // namespace

SettingsNote::SettingsNote(const char* objectName, QWidget* parent)
    : QWidget(parent), symbol_(new QLabel(this)), text_(new QLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(5);
    symbol_->setFixedSize(kSymbolSize, kSymbolSize);
    // AlignTop keeps the symbol beside the first line when the text wraps onto several lines.
    layout->addWidget(symbol_, 0, Qt::AlignTop);
    text_->setObjectName(QString::fromLatin1(objectName));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setFont(fontFor(TextStyle::caption));
    layout->addWidget(text_, 1);
    applyColours();
}

void SettingsNote::showNote(Symbol symbol, const QString& text)
{
    shown_ = symbol;
    text_->setText(text);
    applyColours();
    show();
}

void SettingsNote::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void SettingsNote::applyColours()
{
    const QColor colour = shown_ == Symbol::warning ? stations::warningColour() : secondaryTextColor(palette());
    QPalette textPalette = text_->palette();
    textPalette.setColor(QPalette::WindowText, colour);
    text_->setPalette(textPalette);
    // With no symbol the label is hidden, and a hidden widget takes no room in the layout.
    symbol_->setVisible(shown_ != Symbol::none);
    const qreal ratio = devicePixelRatioF();
    switch (shown_) {
    case Symbol::none: symbol_->clear(); break;
    case Symbol::warning:
        symbol_->setPixmap(stations::symbolPixmap("exclamationmark.triangle.fill", kSymbolSize, colour, ratio));
        break;
    case Symbol::info:
    // The info and recording symbols are drawn locally; warnings use the stations' triangle
    // symbol.
    case Symbol::recording: symbol_->setPixmap(drawnSymbol(shown_, colour, ratio)); break;
    }
}

} // namespace tovalune
