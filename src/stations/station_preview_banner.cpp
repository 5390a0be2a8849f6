/*
 * Builds the preview strip: a speaker symbol, a medium-weight title over a dimmed note, a stretch,
 * and a Stop Preview button that calls the given callback. The title starts as the fallback text
 * and setStationName rewrites it; paintEvent fills the whole rectangle with the bar colour, and
 * the child widgets draw over it.
 */
#include "stations/station_preview_banner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "stations/station_symbols.h"

namespace tovalune::stations {
namespace {

constexpr int kHorizontalMargin = 16;
constexpr int kVerticalMargin = 10;
constexpr int kBannerSpacing = 10;
constexpr int kBannerSymbolSize = 18;

}  // namespace

StationPreviewBanner::StationPreviewBanner(std::function<void()> stopPreview, QWidget* parent)
    : QWidget(parent), title_(new QLabel), stop_(new QPushButton(tr("Stop Preview")))
{
    setObjectName(QStringLiteral("stationPreviewBanner"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kHorizontalMargin, kVerticalMargin, kHorizontalMargin, kVerticalMargin);
    layout->setSpacing(kBannerSpacing);
    auto* symbol = new QLabel;
    // Colour and pixel ratio are read once here, so a later palette or screen change does not
    // redraw the symbol.
    symbol->setPixmap(symbolPixmap("speaker.wave.2.fill", kBannerSymbolSize, palette().color(QPalette::Highlight),
                                   devicePixelRatioF()));
    layout->addWidget(symbol);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QFont medium = title_->font();
    medium.setWeight(QFont::Medium);
    title_->setFont(medium);
    // Plain text, so a station name is never read as markup.
    title_->setTextFormat(Qt::PlainText);
    texts->addWidget(title_);
    auto* note = new QLabel(tr("Your previous station will return when previewing stops."));
    note->setFont(captionFont(note->font()));
    QPalette secondary = note->palette();
    QColor colour = secondary.color(QPalette::WindowText);
    // The note keeps the window text colour at 60% alpha.
    colour.setAlphaF(0.6);
    secondary.setColor(QPalette::WindowText, colour);
    note->setPalette(secondary);
    texts->addWidget(note);
    layout->addLayout(texts);
    layout->addStretch(1);

    stop_->setObjectName(QStringLiteral("stopPreview"));
    // The callback is moved into the lambda and checked on each click, so an empty function makes
    // the button do nothing.
    connect(stop_, &QPushButton::clicked, this, [stopPreview = std::move(stopPreview)] {
        if (stopPreview)
            stopPreview();
    });
    layout->addWidget(stop_);
    // Sets the fallback title.
    setStationName(std::nullopt);
}

void StationPreviewBanner::setStationName(const std::optional<std::string>& name)
{
    title_->setText(tr("Previewing ") + (name ? QString::fromStdString(*name) : tr("station")));
}

void StationPreviewBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), barColour(palette()));
}

QString StationPreviewBanner::title() const
{
    return title_->text();
}

}  // namespace tovalune::stations
