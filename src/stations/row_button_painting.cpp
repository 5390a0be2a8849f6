/*
 * Sizes and paints push buttons inside list rows through the row widget's style, so no child
 * widget is needed. rowButtonSize reserves room for the wider of `text` and `widestText`, so a
 * button whose label toggles keeps one width. paintRowButton draws the style's bevel, then centres
 * the optional symbol and the text inside the given rect. Both use the same spacing constants and
 * the option's font, so a rect from rowButtonSize fits what paintRowButton draws.
 */
#include "stations/row_button_painting.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionViewItem>
#include <QWidget>

#include "stations/station_symbols.h"

namespace tovalune::stations {
namespace {

constexpr int kButtonSymbolSize = 14;
constexpr int kSymbolSpacing = 5;
constexpr int kTextPadding = 10;
constexpr int kMinimumHeight = 26;

// Falls back to the application style when the option carries no widget.
QStyle& styleOf(const QStyleOptionViewItem& option)
{
    return option.widget != nullptr ? *option.widget->style() : *QApplication::style();
}

}  // namespace

QSize rowButtonSize(const RowButton& button, const QStyleOptionViewItem& option)
{
    const QFontMetrics metrics(option.font);
    const QString& widest = button.widestText.isEmpty() ? button.text : button.widestText;
    const int symbol = button.symbol.empty() ? 0 : kButtonSymbolSize + kSymbolSpacing;
    // Taking the max also covers a `text` wider than `widestText`. Example: a 40 px label with a
    // symbol gives 40 + 14 + 5 + 2 * 10 = 79 px.
    const int width = std::max(metrics.horizontalAdvance(widest), metrics.horizontalAdvance(button.text));
    // A 20 px font gives max(26, 30) = 30 px of height.
    return QSize(width + symbol + 2 * kTextPadding, std::max(kMinimumHeight, metrics.height() + 10));
}

void paintRowButton(QPainter& painter, const QRect& rect, const RowButton& button, const QStyleOptionViewItem& option)
{
    QStyleOptionButton frame;
    frame.rect = rect;
    frame.palette = option.palette;
    frame.state = QStyle::State_Raised;
    if (button.enabled)
        frame.state |= QStyle::State_Enabled;
    if (button.pressed)
        frame.state |= QStyle::State_Sunken;
    QColor textColour = option.palette.color(button.enabled ? QPalette::Active : QPalette::Disabled,
                                             QPalette::ButtonText);
    // The accent fill applies only when enabled, so a disabled prominent button looks like any
    // disabled button.
    if (button.prominent && button.enabled) {
        frame.palette.setColor(QPalette::Button, option.palette.color(QPalette::Highlight));
        textColour = option.palette.color(QPalette::HighlightedText);
    }
    styleOf(option).drawControl(QStyle::CE_PushButtonBevel, &frame, &painter, option.widget);

    const QFontMetrics metrics(option.font);
    const int symbol = button.symbol.empty() ? 0 : kButtonSymbolSize + kSymbolSpacing;
    const int contentWidth = symbol + metrics.horizontalAdvance(button.text);
    // Centres the symbol and text as one group: in a 79 px rect with 59 px of content, x is left +
    // 10.
    int x = rect.left() + (rect.width() - contentWidth) / 2;
    // Save and restore keep this font and pen from leaking into the caller's later painting.
    painter.save();
    if (!button.symbol.empty()) {
        const QPixmap pixmap =
            symbolPixmap(button.symbol, kButtonSymbolSize, textColour, painter.device()->devicePixelRatioF());
        painter.drawPixmap(x, rect.top() + (rect.height() - kButtonSymbolSize) / 2, pixmap);
        x += symbol;
    }
    painter.setFont(option.font);
    painter.setPen(textColour);
    painter.drawText(QRect(x, rect.top(), contentWidth - symbol + 1, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, button.text);
    painter.restore();
}

RowButton previewButton(bool isPreviewing)
{
    // `widestText` stays "Preview" in both states, so switching to "Stop" never changes the
    // button's size.
    return RowButton{.text = isPreviewing ? QObject::tr("Stop") : QObject::tr("Preview"),
                     .symbol = isPreviewing ? "stop.fill" : "play.fill",
                     .widestText = QObject::tr("Preview")};
}

}  // namespace tovalune::stations
