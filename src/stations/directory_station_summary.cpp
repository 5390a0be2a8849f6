/*
 * Paints a directory station's summary into a given rectangle and reports where its warning symbol
 * sits, for tool tips. linesOf measures the three fonts and centres the text block vertically.
 * Both paint and warningRect call it, so the symbol that is drawn and the one that is hit-tested
 * land in the same place. height() always reserves a location line, so every row has one height
 * whether or not its station has a location, and the painted block is centred inside that height.
 */
#include "stations/directory_station_summary.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

#include <algorithm>

#include "directory/radio_browser_station_group.h"
#include "stations/directory_station_row.h"
#include "stations/list_row_painting.h"
#include "stations/logo_tile_painting.h"
#include "stations/station_row_content.h"
#include "stations/station_symbols.h"

namespace tovalune::stations {
namespace {

// The name line's font is the view font at medium weight; warningRect and paint both measure with
// it, so the name and its symbol line up.
QFont nameFont(const QStyleOptionViewItem& option)
{
    QFont font = option.font;
    font.setWeight(QFont::Medium);
    return font;
}

// One summary's measurements: the text column, the height of each line, and whether a location
// line is drawn.
struct Lines {
    QRect text;
    int nameHeight;
    int bodyHeight;
    int captionHeight;
    bool hasLocation;
};

// The text column starts kLogoSize + kSpacing = 56 px right of the rect, and its width never goes
// below zero. Its top moves down by half the spare height. With name 17, body 16 and caption 13 px
// and spacing 3, the block is 17 + 16 + 3 + 3 + 13 = 52 px with a location and 17 + 3 + 13 = 33 px
// without; in a 52 px rect the shorter block starts 9 px lower.
Lines linesOf(const RadioBrowserStation& station, const QRect& rect, const QStyleOptionViewItem& option)
{
    const int textLeft = rect.left() + DirectoryStationSummary::kLogoSize + DirectoryStationSummary::kSpacing;
    Lines lines{QRect(textLeft, rect.top(), std::max(0, rect.right() - textLeft + 1), rect.height()),
                QFontMetrics(nameFont(option)).height(), QFontMetrics(option.font).height(),
                QFontMetrics(captionFont(option.font)).height(), locationSummary(station).has_value()};
    const int height = lines.nameHeight + (lines.hasLocation ? lines.bodyHeight + DirectoryStationSummary::kLineSpacing : 0) +
                       DirectoryStationSummary::kLineSpacing + lines.captionHeight;
    lines.text.setTop(rect.top() + (rect.height() - height) / 2);
    return lines;
}

}  // namespace

// Counts all three lines whether or not a station has a location, so every row has the same
// height: with the sizes above, 17 + 16 + 13 + 6 = 52, which is more than the 44 px logo.
int DirectoryStationSummary::height(const QStyleOptionViewItem& option)
{
    const int text = QFontMetrics(nameFont(option)).height() + QFontMetrics(option.font).height() +
                     QFontMetrics(captionFont(option.font)).height() + 2 * kLineSpacing;
    return std::max(kLogoSize, text);
}

// Adds kRowPadding above and below: 52 + 16 = 68 px.
int DirectoryStationSummary::rowHeight(const QStyleOptionViewItem& option)
{
    return height(option) + 2 * kRowPadding;
}

QRect DirectoryStationSummary::warningRect(const QRect& rect, const QStyleOptionViewItem& option) const
{
    // A station whose last check passed has no warning; the empty rect also tells paint to give
    // the name the full width.
    if (station.lastCheckOK)
        return {};
    const Lines lines = linesOf(station, rect, option);
    const QFontMetrics metrics(nameFont(option));
    const int room = kWarningSpacing + kWarningSize;
    // The name is elided to leave room for the symbol, and the symbol then follows the name's
    // drawn width. In a 200 px column the name may take 180 px; if it ends at 120 px, the symbol
    // sits at 127 px, vertically centred on the name line.
    const QString name = metrics.elidedText(QString::fromStdString(station.name), Qt::ElideRight,
                                            std::max(0, lines.text.width() - room));
    const int x = lines.text.left() + metrics.horizontalAdvance(name) + kWarningSpacing;
    return QRect(x, lines.text.top() + (lines.nameHeight - kWarningSize) / 2, kWarningSize, kWarningSize);
}

void DirectoryStationSummary::paint(QPainter& painter, const QRect& rect, const QStyleOptionViewItem& option,
                                    const QModelIndex& index, QAbstractItemView& view) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The logo is centred vertically on the whole rect, not on the text block.
    const QRect logo(rect.left(), rect.top() + (rect.height() - kLogoSize) / 2, kLogoSize, kLogoSize);
    paintLogoTile(painter, logo, LogoTile{station.faviconURL, station.name, kLogoSize, kCornerRadius}, index, option,
                  view);

    const Lines lines = linesOf(station, rect, option);
    const QRect& text = lines.text;
    int y = text.top();
    const QFont name = nameFont(option);
    const QFontMetrics nameMetrics(name);
    const QRect warning = warningRect(rect, option);
    const int nameRoom = warning.isEmpty() ? text.width() : warning.left() - kWarningSpacing - text.left();
    painter.setFont(name);
    painter.setPen(rowTextColour(option, false));
    painter.drawText(QRect(text.left(), y, std::max(0, nameRoom), lines.nameHeight),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     nameMetrics.elidedText(QString::fromStdString(station.name), Qt::ElideRight, text.width() -
                                                (warning.isEmpty() ? 0 : kWarningSpacing + kWarningSize)));
    if (!warning.isEmpty())
        painter.drawPixmap(warning.topLeft(), symbolPixmap("exclamationmark.triangle.fill", kWarningSize,
                                                           warningColour(), painter.device()->devicePixelRatioF()));
    // The next line starts below the name; without a location, the caption follows the name
    // directly.
    y += lines.nameHeight + kLineSpacing;

    painter.setPen(rowTextColour(option, true));
    if (const auto location = locationSummary(station)) {
        const QFontMetrics metrics(option.font);
        painter.setFont(option.font);
        painter.drawText(QRect(text.left(), y, text.width(), lines.bodyHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(QString::fromStdString(*location), Qt::ElideRight, text.width()));
        y += lines.bodyHeight + kLineSpacing;
    }

    // The stream facts keep their full width; the tags give way first.
    const QFont caption = captionFont(option.font);
    const QFontMetrics captionMetrics(caption);
    painter.setFont(caption);
    const auto tags = tagLine(station);
    const auto stream = streamLine(station, streamCount);
    QString streamText;
    // The separator goes before the stream facts only when tags come first.
    if (stream)
        streamText = QString::fromStdString((tags ? std::string(kSummarySeparator) : std::string()) + *stream);
    // The stream facts take their measured width, up to the column's width, and the tags get what
    // remains. In a 300 px column with 120 px of stream text, the tags are elided to 180 px.
    const int streamWidth = std::min(text.width(), captionMetrics.horizontalAdvance(streamText));
    const int tagWidth = std::max(0, text.width() - streamWidth);
    int x = text.left();
    if (tags) {
        const QString shown =
            captionMetrics.elidedText(QString::fromStdString(*tags), Qt::ElideRight, tagWidth);
        painter.drawText(QRect(x, y, tagWidth, lines.captionHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         shown);
        // The stream text starts where the elided tags end, not at the tag box's right edge, so no
        // gap opens after short tags.
        x += captionMetrics.horizontalAdvance(shown);
    }
    if (!streamText.isEmpty())
        painter.drawText(QRect(x, y, streamWidth + 1, lines.captionHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, streamText);
    painter.restore();
}

}  // namespace tovalune::stations
