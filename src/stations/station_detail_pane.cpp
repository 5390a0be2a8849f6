/*
 * Shows one library station in a scroll area: a header with logo, name, status line and Play/Stop,
 * then a two-column grid of labelled rows, an optional warning, and Edit and Delete buttons. The
 * content is thrown away and built again on each setStation() change and on each observed change
 * of the station. Buttons pass the station's shared pointer to the StationRowActions callbacks.
 * The menu checkbox and the updated-stream button change the station themselves and then call
 * save. rowLabels() reads the grid's titles back, and buildContent() names its controls so focus
 * can be restored after a rebuild.
 */
#include "stations/station_detail_pane.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <string_view>
#include <utility>

#include "library/radio_station.h"
#include "platform/desktop/plain_text_tool_tip.h"
#include "recognition/artwork/station_logo_view.h"
#include "stations/station_symbols.h"
#include "text/date_format.h"
#include "stations/view_parts.h"

namespace tovalune::stations {
namespace {

// Pane spacing and sizes in pixels: padding, gaps, logo side and corner radius, and the side of
// inline symbols.
constexpr int kPanePadding = 28;
constexpr int kPaneSpacing = 22;
constexpr int kHeaderSpacing = 16;
constexpr int kColumnSpacing = 20;
constexpr int kRowSpacing = 12;
constexpr int kLogoSize = 72;
constexpr int kLogoCornerRadius = 14;
constexpr int kPaneSymbolSize = 14;

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

// Plain text format keeps station-supplied names and tags from being read as rich text; word wrap
// lets long values break.
QLabel* plainLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Lets the user select the text with the mouse, so stream URLs can be copied.
QLabel* selectableLabel(const QString& text)
{
    QLabel* label = plainLabel(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Only WindowText changes, so other palette roles keep their inherited colours.
void setColour(QWidget& widget, const QColor& colour)
{
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, colour);
    widget.setPalette(palette);
}

// A symbol and a text side by side, both in `colour`.
QWidget* symbolLabel(std::string_view symbol, const QString& text, const QColor& colour, qreal scale)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* icon = new QLabel;
    icon->setPixmap(symbolPixmap(symbol, kPaneSymbolSize, colour, scale));
    // Top alignment keeps the symbol level with the first line when the text wraps.
    icon->setAlignment(Qt::AlignTop);
    QLabel* label = plainLabel(text);
    setColour(*label, colour);
    layout->addWidget(icon);
    layout->addWidget(label, 1);
    return row;
}

// A link showing `shown`, opening `url` through `open`.
QLabel* linkLabel(const QString& shown, const std::string& url, const std::function<void(const std::string&)>& open)
{
    // The href is a fixed placeholder; the real URL is captured by the lambda below. The shown
    // text is HTML-escaped, so its characters appear literally in the rich-text label.
    auto* label = new QLabel(QStringLiteral("<a href=\"link\">%1</a>").arg(shown.toHtmlEscaped()));
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Turning off external links sends clicks only to linkActivated and from there to the open
    // callback.
    label->setOpenExternalLinks(false);
    // The tooltip shows the full URL, while the label may show only its host.
    label->setToolTip(platform::plainTextToolTip(QString::fromStdString(url)));
    // Using the label as context ties the connection to the label's lifetime. The URL and the
    // callback are captured by value.
    QObject::connect(label, &QLabel::linkActivated, label, [url, open] {
        if (open)
            open(url);
    });
    return label;
}

}  // namespace

// Only sets up the scroll area; content appears with the first setStation() that has a station.
StationDetailPane::StationDetailPane(StationRowActions actions, net::Url directoryWebsite,
                                     std::function<void(const std::string&)> openURL, QWidget* parent)
    : QScrollArea(parent),
      actions_(std::move(actions)),
      directoryWebsite_(std::move(directoryWebsite)),
      openURL_(std::move(openURL))
{
    // The content follows the pane's width, and wide text wraps instead of scrolling sideways.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setObjectName(QStringLiteral("stationDetailPane"));
}

StationDetailPane::~StationDetailPane() = default;

// A new station pointer drops the old observation, subscribes to the new station and rebuilds. The
// same station with unchanged flags and existing content does nothing. Otherwise only the flags
// change before a rebuild; for example, isPlaying going from false to true rebuilds to update the
// Playback row.
void StationDetailPane::setStation(std::shared_ptr<RadioStation> station, bool isCurrentStation, bool isPlaying)
{
    if (station != station_) {
        // The old observation is cleared before the station is replaced, so the previous station's
        // changes no longer rebuild the pane.
        observation_ = {};
        station_ = std::move(station);
        if (station_)
            observation_ = station_->observe([this](std::size_t) { rebuild(); });
    } else if (isCurrentStation == isCurrentStation_ && isPlaying == isPlaying_ && widget() != nullptr) {
        return;
    }
    isCurrentStation_ = isCurrentStation;
    isPlaying_ = isPlaying;
    rebuild();
}

void StationDetailPane::useUpdatedStreamURL(const std::string& url)
{
    if (!station_)
        return;
    // Writes the suggested URL into the station, then asks for a save through the actions.
    station_->setStreamURLString(url);
    if (actions_.save)
        actions_.save();
}

// Walks column 0 of the grid and skips empty positions. Every column-0 item comes from addRow()
// and is a QLabel. The result is empty when there is no content or no grid.
QStringList StationDetailPane::rowLabels() const
{
    QStringList labels;
    if (widget() == nullptr)
        return labels;
    auto* grid = widget()->findChild<QWidget*>(QStringLiteral("stationDetailGrid"));
    if (grid == nullptr)
        return labels;
    auto* layout = static_cast<QGridLayout*>(grid->layout());
    for (int row = 0; row < layout->rowCount(); ++row) {
        if (QLayoutItem* item = layout->itemAtPosition(row, 0))
            labels << static_cast<QLabel*>(item->widget())->text();
    }
    return labels;
}

void StationDetailPane::rebuild()
{
    // Keeps the keyboard where it was: the rebuilt control of the same name takes focus.
    QString focused;
    // Remembers focus only when it is inside this pane.
    if (QWidget* focus = focusWidget(); focus != nullptr && isAncestorOf(focus))
        focused = focus->objectName();
    if (QWidget* old = takeWidget()) {
        old->hide();
        // Deletion is deferred to the event loop, so a control of the old content whose signal led
        // here is not destroyed while its handler runs. Hiding it keeps it from showing until
        // then.
        old->deleteLater();
    }
    if (!station_)
        return;
    setWidget(buildContent());
    if (!focused.isEmpty()) {
        // Focus is restored by object name, so only named controls such as stationPlayStop or
        // stationShowInMenu regain it.
        if (auto* again = widget()->findChild<QWidget*>(focused))
            again->setFocus();
    }
}

QWidget* StationDetailPane::buildContent()
{
    const RadioStation& station = *station_;
    // The lambdas capture this shared pointer, so each button acts on the station the content was
    // built for.
    const auto stationPtr = station_;
    // Symbol pixmaps are drawn at this ratio.
    const qreal scale = devicePixelRatioF();
    // playable decides the subtitle, whether Play/Stop is enabled, and the first warning.
    const bool playable = station.hasPlayableStreamURL();

    auto* content = new QWidget;
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget;
    // Beyond the maximum width, the extra space goes to the trailing stretch, which keeps the
    // column on the left.
    column->setMaximumWidth(kMaximumContentWidth);
    outer->addWidget(column, 1);
    outer->addStretch(0);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(kPanePadding, kPanePadding, kPanePadding, kPanePadding);
    stack->setSpacing(kPaneSpacing);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(kHeaderSpacing);
    header->addWidget(new recognition::StationLogoView(station.faviconURL(), kLogoSize, kLogoCornerRadius,
                                                       station.name()));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(6);
    QLabel* name = plainLabel(fromStd(station.name()));
    name->setObjectName(QStringLiteral("stationTitle"));
    QFont titleFont = name->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.6);
    titleFont.setWeight(QFont::DemiBold);
    name->setFont(titleFont);
    QLabel* subtitle = plainLabel(playable ? tr("Internet radio station") : tr("Stream URL needs attention"));
    subtitle->setObjectName(QStringLiteral("stationSubtitle"));
    setColour(*subtitle, playable ? secondaryColour(*this) : warningColour());
    titles->addWidget(name);
    titles->addWidget(subtitle);
    header->addLayout(titles, 1);
    // The text and icon follow isCurrentStation_ rather than isPlaying_, so Stop also shows while
    // the stream is connecting.
    auto* playStop = new QPushButton(isCurrentStation_ ? tr("Stop") : tr("Play"));
    playStop->setObjectName(QStringLiteral("stationPlayStop"));
    playStop->setIcon(symbolIcon(isCurrentStation_ ? "stop.fill" : "play.fill",
                                 palette().color(QPalette::ButtonText)));
    playStop->setEnabled(playable);
    connect(playStop, &QPushButton::clicked, this, [this, stationPtr] {
        if (actions_.playOrStop)
            actions_.playOrStop(stationPtr);
    });
    header->addWidget(playStop);
    stack->addLayout(header);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    stack->addWidget(divider);

    // Grid.
    auto* gridWidget = new QWidget;
    gridWidget->setObjectName(QStringLiteral("stationDetailGrid"));
    auto* grid = new QGridLayout(gridWidget);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(kColumnSpacing);
    grid->setVerticalSpacing(kRowSpacing);
    grid->setColumnStretch(1, 1);
    // Each call appends a row after the existing ones. The title sits in column 0 and the value in
    // column 1, which is the column that stretches.
    const auto addRow = [&](const QString& label, QWidget* value, bool alignTop) {
        const int row = grid->rowCount();
        QLabel* title = plainLabel(label);
        title->setWordWrap(false);
        setColour(*title, secondaryColour(*this));
        const Qt::Alignment vertical = alignTop ? Qt::AlignTop : Qt::AlignVCenter;
        grid->addWidget(title, row, 0, Qt::AlignLeft | vertical);
        // Values fill their cell, so that wrapped texts get the column's width.
        grid->addWidget(value, row, 1);
    };

    auto* menu = new QCheckBox(tr("Show this station in the tray menu"));
    menu->setObjectName(QStringLiteral("stationShowInMenu"));
    // The check state is set before the connection, so setting it does not trigger a save.
    menu->setChecked(station.isEnabled());
    connect(menu, &QCheckBox::toggled, this, [this, stationPtr](bool checked) {
        // Skips setting the flag and saving when the station already has this value.
        if (stationPtr->isEnabled() == checked)
            return;
        stationPtr->setIsEnabled(checked);
        if (actions_.save)
            actions_.save();
    });
    addRow(tr("Menu"), menu, false);
    // The Stream row is always present and shows "Not configured" for an empty URL.
    addRow(tr("Stream"),
           selectableLabel(station.streamURLString().empty() ? tr("Not configured")
                                                              : fromStd(station.streamURLString())),
           true);
    // The Location, Genres, Format and Website rows appear only when the station has that data.
    if (const auto location = station.locationSummary())
        addRow(tr("Location"), plainLabel(fromStd(*location)), false);
    if (const auto tags = station.directoryTags(); !tags.empty()) {
        std::string joined;
        for (const std::string& tag : tags)
            joined += (joined.empty() ? "" : ", ") + tag;
        addRow(tr("Genres"), plainLabel(fromStd(joined)), true);
    }
    if (const auto technical = station.technicalSummary())
        addRow(tr("Format"), plainLabel(fromStd(*technical)), false);
    if (const auto homepage = station.homepageURL()) {
        const std::string address = homepage->toString();
        const std::string host = homepage->decodedHost();
        // The link shows the decoded host and falls back to the whole address when the host is
        // empty.
        QLabel* link = linkLabel(fromStd(host.empty() ? address : host), address, openURL_);
        link->setObjectName(QStringLiteral("stationWebsite"));
        addRow(tr("Website"), link, false);
    }
    addRow(tr("Track info"), plainLabel(fromStd(station.trackInfoValue())), true);
    if (station.isFromDirectory()) {
        auto* block = new QWidget;
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        const auto checkOK = station.directoryLastCheckOK();
        // There are three cases: no check result, the last check passed, or the last check failed.
        if (!checkOK) {
            QLabel* none = plainLabel(tr("No stream check available"));
            setColour(*none, secondaryColour(*this));
            lines->addWidget(none);
        } else if (*checkOK) {
            lines->addWidget(symbolLabel("checkmark.circle.fill", tr("Stream responded to the directory's last check"),
                                         successColour(), scale));
        } else {
            lines->addWidget(symbolLabel("exclamationmark.triangle.fill", tr("Directory check failed"),
                                         warningColour(), scale));
        }
        // Dates that are not present add no line.
        const auto addDate = [&](const QString& prefix, const std::optional<StoreDate>& date) {
            if (!date)
                return;
            QLabel* line = plainLabel(prefix + fromStd(text::mediumDateShortTime(*date)));
            line->setFont(captionFont(line->font()));
            setColour(*line, secondaryColour(*this));
            lines->addWidget(line);
        };
        addDate(tr("Checked "), station.directoryLastCheckAt());
        addDate(tr("Updated "), station.directoryRefreshedAt());
        QLabel* credit = linkLabel(tr("Station data provided by Radio Browser"), directoryWebsite_.toString(),
                                   openURL_);
        credit->setObjectName(QStringLiteral("stationDirectoryCredit"));
        credit->setFont(captionFont(credit->font()));
        lines->addWidget(credit);
        addRow(tr("Directory"), block, true);
    }
    // Shown only when the directory's resolved URL differs from the current stream. Once that URL
    // is used, the two match and the row is left out of the next build.
    if (const auto resolved = station.directoryResolvedURLString(); resolved && *resolved != station.streamURLString()) {
        auto* block = new QWidget;
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(6);
        lines->addWidget(selectableLabel(fromStd(*resolved)));
        auto* use = new QPushButton(tr("Use Updated Stream URL"));
        use->setObjectName(QStringLiteral("stationUseUpdatedStreamURL"));
        connect(use, &QPushButton::clicked, this, [this, url = *resolved] { useUpdatedStreamURL(url); });
        lines->addWidget(use, 0, Qt::AlignLeft);
        addRow(tr("Suggested stream"), block, true);
    }
    // The Playback row appears only for the current station: "Playing" when isPlaying_ is set, and
    // "Connecting or buffering" otherwise.
    if (isCurrentStation_)
        addRow(tr("Playback"), plainLabel(isPlaying_ ? tr("Playing") : tr("Connecting or buffering")), false);
    stack->addWidget(gridWidget);

    // Warning line.
    std::optional<QString> warning;
    // An unplayable URL takes precedence. Comparing the optional with false matches only a check
    // result that exists and failed, so a missing check gives no warning.
    if (!playable)
        warning = tr("Use a valid HTTP or HTTPS stream URL.");
    else if (station.directoryLastCheckOK() == false)
        warning = tr("Radio Browser's most recent check could not reach this stream. The result may be stale, so "
                     "playback remains available.");
    if (warning) {
        QWidget* line = symbolLabel("exclamationmark.triangle.fill", *warning, warningColour(), scale);
        line->setObjectName(QStringLiteral("stationWarning"));
        stack->addWidget(line);
    }

    auto* buttons = new QHBoxLayout;
    auto* edit = new QPushButton(tr("Edit…"));
    edit->setObjectName(QStringLiteral("stationEdit"));
    connect(edit, &QPushButton::clicked, this, [this, stationPtr] {
        if (actions_.edit)
            actions_.edit(stationPtr);
    });
    auto* remove = new QPushButton(tr("Delete Station…"));
    remove->setObjectName(QStringLiteral("stationDelete"));
    // Delete is drawn in red text.
    setColour(*remove, QColor(0xC0, 0x20, 0x20));
    connect(remove, &QPushButton::clicked, this, [this, stationPtr] {
        if (actions_.requestDelete)
            actions_.requestDelete(stationPtr);
    });
    buttons->addWidget(edit);
    buttons->addStretch(1);
    buttons->addWidget(remove);
    stack->addLayout(buttons);
    // The final stretch keeps the content at the top when the pane is taller than it.
    stack->addStretch(1);
    return content;
}

}  // namespace tovalune::stations
