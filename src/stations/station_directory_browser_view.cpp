/*
 * Builds the Find Stations view: a preview banner, a search form and a stacked result area with
 * searching, unavailable, introduction, no-results and results pages. Each edit in the form goes
 * to the DirectorySearchSession through fieldsEdited. The session is given render as its change
 * callback, and every StationPlayerState change also triggers render. render copies the session's
 * fields, suggestions, results and area into the widgets. The session starts the first time the
 * view is shown and is reset when the application hides the view. An event filter on the list
 * sends Space, Return and the menu key to the delegate and keeps the refresh indicator in its
 * corner.
 */
#include "stations/station_directory_browser_view.h"

#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "directory/radio_browser_country.h"
#include "library/radio_station.h"
#include "stations/editable_combo_box.h"
#include "stations/empty_state_view.h"
#include "stations/station_player_state.h"
#include "stations/station_preview_banner.h"
#include "stations/station_symbols.h"
#include "stations/view_parts.h"

namespace tovalune::stations {
namespace {

constexpr int kFormMargin = 16;
constexpr int kFormSpacing = 10;
constexpr int kSymbolColumn = 18;
constexpr int kIndicatorMargin = 12;
constexpr QSize kBusyIndicatorSize{48, 8};

// The reassurance follows the error as its own sentence.
QString asSentence(const std::string& text)
{
    // Trims the text and adds a full stop unless it already ends in ".", "!", "?" or an ellipsis.
    // For example, "Timed out" becomes "Timed out." while "Timed out!" stays as it is. Empty text
    // stays empty, so no lone full stop comes before the reassurance.
    QString sentence = QString::fromStdString(text).trimmed();
    if (!sentence.isEmpty() && !QStringLiteral(".!?\u2026").contains(sentence.back()))
        sentence += QLatin1Char('.');
    return sentence;
}

// The country names come in the order RadioBrowserCountry::all() gives them and serve only as the
// country field's suggestions.
std::vector<std::string> countryNames()
{
    std::vector<std::string> names;
    for (const auto& country : RadioBrowserCountry::all())
        names.push_back(country.name);
    return names;
}

}  // namespace

StationDirectoryBrowserView::StationDirectoryBrowserView(DirectoryBrowserServices services,
                                                         DirectoryRowActions actions, QWidget* parent)
    : QWidget(parent), services_(std::move(services))
{
    setObjectName(QStringLiteral("stationDirectoryBrowser"));
    setWindowTitle(tr("Find Stations"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The banner copies stopPreview here, before `actions` is moved into the delegate further
    // down; after that move it could no longer be read.
    banner_ = new StationPreviewBanner(actions.stopPreview);
    layout->addWidget(banner_);
    bannerDivider_ = divider();
    layout->addWidget(bannerDivider_);
    layout->addWidget(buildForm());
    layout->addWidget(divider());

    area_ = new QStackedWidget;
    auto* searching = new QWidget;
    auto* searchingLayout = new QVBoxLayout(searching);
    searchingLayout->addStretch(1);
    // A range of 0 to 0 makes QProgressBar an indeterminate busy bar rather than a percentage.
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    searchingLayout->addWidget(spinner, 0, Qt::AlignHCenter);
    auto* searchingLabel = new QLabel(tr("Searching Radio Browser…"));
    searchingLabel->setAlignment(Qt::AlignCenter);
    searchingLayout->addWidget(searchingLabel);
    searchingLayout->addStretch(1);
    searching_ = searching;

    // The description starts empty; render fills it with the current error each time the
    // unavailable page is chosen.
    unavailable_ = new EmptyStateView("wifi.exclamationmark", tr("Directory Unavailable"), QString(), tr("Try Again"));
    // session_ is only created near the end of this constructor, but it is set before the view can
    // receive any click.
    connect(unavailable_->actionButton(), &QPushButton::clicked, this, [this] { session_->tryAgain(); });

    introduction_ = new EmptyStateView(
        "magnifyingglass", tr("Find a Radio Station"),
        tr("Search by name, country, language, or genre. You can listen before adding a result."));
    auto* credit = new QLabel(
        tr("Station search and listing powered by <a href=\"%1\">Radio Browser</a> \u2014 a free, community-run "
           "directory. Unavailable stations are hidden.")
            .arg(QString::fromStdString(services_.directoryWebsite.toString()).toHtmlEscaped()));
    credit->setTextFormat(Qt::RichText);
    credit->setWordWrap(true);
    credit->setAlignment(Qt::AlignCenter);
    credit->setContentsMargins(0, 8, 0, 0);
    QPalette creditPalette = credit->palette();
    creditPalette.setColor(QPalette::WindowText, secondaryColour(*this));
    credit->setPalette(creditPalette);
    // A rich-text QLabel does not open links by itself unless told to, so the link is handed to
    // services_.openURL; without one, clicking does nothing.
    connect(credit, &QLabel::linkActivated, this, [this](const QString& link) {
        if (services_.openURL)
            services_.openURL(link.toStdString());
    });
    introduction_->addDetail(credit);

    noResults_ = new EmptyStateView("dot.radiowaves.left.and.right", tr("No Stations Found"),
                                    tr("Try a broader name or remove one of the filters."));

    // The model must exist before buildResultsPage, which gives it to the list. The delegate needs
    // both the model and list_, which buildResultsPage creates.
    model_ = new DirectoryResultModel(this);
    resultsPage_ = buildResultsPage();
    delegate_ = new DirectoryResultDelegate(*model_, std::move(actions), *list_);
    list_->setItemDelegate(delegate_);
    // Page order in the stack does not matter to render, which always selects a page by pointer.
    for (QWidget* page : {searching_, static_cast<QWidget*>(unavailable_), static_cast<QWidget*>(introduction_),
                          static_cast<QWidget*>(noResults_), resultsPage_})
        area_->addWidget(page);
    layout->addWidget(area_, 1);

    setTabOrder(name_, country_);
    setTabOrder(country_, language_);
    setTabOrder(language_, tag_);
    setTabOrder(tag_, list_);

    country_->setSuggestions(countryNames());
    // render returns early until this pointer is set, so the first real render is the explicit
    // call below.
    session_ = std::make_unique<DirectorySearchSession>(services_.directory, services_.mainThread, [this] { render(); });
    connect(&services_.player, &StationPlayerState::changed, this, &StationDirectoryBrowserView::render);
    render();
}

StationDirectoryBrowserView::~StationDirectoryBrowserView() = default;

// Builds the name field in its own row, with the magnifier symbol, and the three combo boxes in a
// row beneath it. Every edit in any of the four fields calls fieldsEdited.
QWidget* StationDirectoryBrowserView::buildForm()
{
    auto* form = new QWidget;
    form->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(kFormMargin, kFormMargin, kFormMargin, kFormMargin);
    column->setSpacing(kFormSpacing);

    auto* first = new QHBoxLayout;
    first->setSpacing(kFormSpacing);
    auto* symbol = new QLabel;
    symbol->setFixedWidth(kSymbolColumn);
    symbol->setPixmap(symbolPixmap("magnifyingglass", kSymbolColumn, secondaryColour(*this), devicePixelRatioF()));
    first->addWidget(symbol);
    name_ = new QLineEdit;
    name_->setObjectName(QStringLiteral("directoryStationName"));
    name_->setPlaceholderText(tr("Station name"));
    name_->setAccessibleName(tr("Station name"));
    // Return does nothing of its own: the search follows the typing.
    connect(name_, &QLineEdit::textEdited, this, &StationDirectoryBrowserView::fieldsEdited);
    first->addWidget(name_, 1);
    column->addLayout(first);

    auto* second = new QHBoxLayout;
    second->setSpacing(kFormSpacing);
    // This is empty space as wide as the symbol, so the combo boxes line up with the name field
    // rather than with the magnifier.
    second->addSpacing(kSymbolColumn);
    country_ = new EditableComboBox(tr("Country"));
    country_->setObjectName(QStringLiteral("directoryCountry"));
    language_ = new EditableComboBox(tr("Language"));
    language_->setObjectName(QStringLiteral("directoryLanguage"));
    tag_ = new EditableComboBox(tr("Genre or tag"));
    tag_->setObjectName(QStringLiteral("directoryTag"));
    for (EditableComboBox* field : {country_, language_, tag_}) {
        connect(field, &EditableComboBox::edited, this, &StationDirectoryBrowserView::fieldsEdited);
        second->addWidget(field, 1);
    }
    column->addLayout(second);
    return form;
}

QWidget* StationDirectoryBrowserView::buildResultsPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The banner lives inside the results page, so it can appear only while that page is current.
    staleBanner_ = new QWidget;
    staleBanner_->setObjectName(QStringLiteral("staleResultsBanner"));
    staleBanner_->setAutoFillBackground(true);
    QPalette bar = staleBanner_->palette();
    bar.setColor(QPalette::Window, barColour(bar));
    staleBanner_->setPalette(bar);
    auto* banner = new QHBoxLayout(staleBanner_);
    banner->setContentsMargins(12, 8, 12, 8);
    banner->setSpacing(8);
    auto* symbol = new QLabel;
    symbol->setPixmap(symbolPixmap("wifi.exclamationmark", 16, warningColour(), devicePixelRatioF()));
    banner->addWidget(symbol);
    staleText_ = new QLabel;
    staleText_->setTextFormat(Qt::PlainText);
    staleText_->setWordWrap(true);
    staleText_->setFont(captionFont(staleText_->font()));
    // Caps the error text at two caption lines, plus 2 pixels of slack, so a long message cannot
    // push the list down.
    staleText_->setMaximumHeight(2 * QFontMetrics(staleText_->font()).lineSpacing() + 2);
    banner->addWidget(staleText_, 1);
    auto* retry = new QPushButton(tr("Try Again"));
    retry->setObjectName(QStringLiteral("staleResultsTryAgain"));
    connect(retry, &QPushButton::clicked, this, [this] { session_->tryAgain(); });
    banner->addWidget(retry);
    layout->addWidget(staleBanner_);

    list_ = new QListView;
    list_->setObjectName(QStringLiteral("directoryResults"));
    list_->setModel(model_);
    list_->setAlternatingRowColors(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows take the list's width; nothing scrolls sideways.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Key presses arrive at the list itself, while context-menu events arrive at its viewport, so
    // both need the filter.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    layout->addWidget(list_, 1);

    // As a child of the list rather than an item in the layout, the indicator floats over the
    // rows. placeRefreshIndicator positions it.
    refreshing_ = new QProgressBar(list_);
    refreshing_->setObjectName(QStringLiteral("refreshIndicator"));
    refreshing_->setRange(0, 0);
    refreshing_->setTextVisible(false);
    refreshing_->setFixedSize(kBusyIndicatorSize);
    refreshing_->hide();
    return page;
}

void StationDirectoryBrowserView::setConfiguredStations(std::vector<std::shared_ptr<RadioStation>> stations)
{
    // render gives the model a copy of this list each time, so replacing it here takes effect on
    // the next row paint.
    configuredStations_ = std::move(stations);
    render();
}

QWidget* StationDirectoryBrowserView::shownArea() const
{
    return area_->currentWidget();
}

void StationDirectoryBrowserView::fieldsEdited()
{
    // All four fields are sent together on every edit, so the session always sees the whole form.
    // The name is converted from QString; the combo boxes already hold std::string.
    session_->setFields(DirectorySearchSession::Fields{name_->text().toStdString(), country_->text(),
                                                       language_->text(), tag_->text()});
}

void StationDirectoryBrowserView::render()
{
    // Player signals or session callbacks that fire before session_ exists are ignored.
    if (!session_)
        return;
    const DirectorySearchSession& session = *session_;
    const StationPlayerState& player = services_.player;
    banner_->setVisible(player.isPreviewing());
    bannerDivider_->setVisible(player.isPreviewing());
    banner_->setStationName(player.currentStationName());

    // Fields follow the session only when it changed them (a fresh start empties them).
    const auto& fields = session.fields();
    // Comparing first avoids calling setText while the user types. setText would move the cursor
    // to the end and clear the field's undo history.
    if (name_->text().toStdString() != fields.name)
        name_->setText(QString::fromStdString(fields.name));
    if (country_->text() != fields.country)
        country_->setText(fields.country);
    if (language_->text() != fields.language)
        language_->setText(fields.language);
    if (tag_->text() != fields.tag)
        tag_->setText(fields.tag);
    language_->setSuggestions(session.languageSuggestions());
    tag_->setSuggestions(session.tagSuggestions());

    model_->setResults(session.results());
    model_->setContext(DirectoryResultModel::Context{
        .configuredStation = [stations = configuredStations_](const RadioBrowserStation& record) {
            return configuredStationFor(stations, record);
        },
        .isPreviewing = player.isPreviewing(),
        .currentStreamURL = player.currentStreamURL(),
        .previewFailed = player.playbackStatus().statusCase() == PlaybackStatus::Case::failed,
    });

    const auto& error = session.errorMessage();
    switch (session.area()) {
    case DirectorySearchSession::Area::searching:
        area_->setCurrentWidget(searching_);
        break;
    case DirectorySearchSession::Area::unavailable:
        // The session's error text becomes one sentence, followed by the reassurance. For example,
        // "Timed out" reads "Timed out. Your saved stations…".
        unavailable_->setDescription(
            asSentence(*error) +
            tr(" Your saved stations and playback are unaffected, and you can still add a stream manually."));
        area_->setCurrentWidget(unavailable_);
        break;
    case DirectorySearchSession::Area::introduction:
        area_->setCurrentWidget(introduction_);
        break;
    case DirectorySearchSession::Area::results:
        area_->setCurrentWidget(resultsPage_);
        break;
    case DirectorySearchSession::Area::noResults:
        area_->setCurrentWidget(noResults_);
        break;
    }
    // The banner's visibility tracks the error on every render, but it is seen only when the
    // results page is current.
    staleBanner_->setVisible(error.has_value());
    if (error)
        staleText_->setText(tr("Radio Browser is unavailable. Showing the last results for this search. ") +
                            QString::fromStdString(*error));
    // The indicator is a child of the list, so it is visible only on the results page, where it
    // marks a search running over results already shown.
    refreshing_->setVisible(session.isSearching());
    placeRefreshIndicator();
}

void StationDirectoryBrowserView::placeRefreshIndicator()
{
    // Places the indicator 12 pixels from the list's top-right corner. For example, a
    // 600-pixel-wide list gives x = 600 − 48 − 12 = 540 and y = 12.
    refreshing_->move(list_->width() - kBusyIndicatorSize.width() - kIndicatorMargin, kIndicatorMargin);
    // Raising it keeps it above the list's viewport, which would otherwise paint over it.
    refreshing_->raise();
}

std::optional<DirectoryRowState> StationDirectoryBrowserView::currentRow() const
{
    const QModelIndex current = list_->currentIndex();
    // Without a current index there is no row, and the keyboard shortcuts in eventFilter do
    // nothing.
    return current.isValid() ? model_->row(current.row()) : std::nullopt;
}

void StationDirectoryBrowserView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Only the first show after a start or reset starts the session. Showing the view again while
    // it is already started keeps the running search.
    if (!started_) {
        started_ = true;
        session_->start();
        // Focus moves to the name field only when the application showed the view, not on a show
        // that came from the window system.
        if (!event->spontaneous())
            name_->setFocus(Qt::OtherFocusReason);
    }
}

void StationDirectoryBrowserView::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Minimising keeps the search; leaving Find Stations starts it over.
    if (event->spontaneous() || !started_)
        return;
    // Clearing the flag lets the next show start a fresh session, with the fields emptied by the
    // reset.
    started_ = false;
    session_->reset();
}

bool StationDirectoryBrowserView::eventFilter(QObject* watched, QEvent* event)
{
    // Resizing the list would leave the indicator off the right edge, so it is placed again.
    if (watched == list_ && event->type() == QEvent::Resize)
        placeRefreshIndicator();
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const auto row = currentRow();
        // Space without modifiers presses the row's preview control, and Return adds the row. Both
        // are consumed so the list does not act on them too.
        if (row && key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            delegate_->pressPreviewControl(*row);
            return true;
        }
        if (row && isReturn(*key)) {
            delegate_->pressAdd(*row);
            return true;
        }
        if (row && isMenuKey(*key)) {
            // The option takes the list's style and font, so layoutOf computes the same streams
            // rectangle the delegate paints.
            QStyleOptionViewItem option;
            option.initFrom(list_);
            const QRect rect = list_->visualRect(list_->currentIndex());
            const auto layout = DirectoryResultDelegate::layoutOf(rect, *row, option);
            // visualRect is in viewport coordinates, so the viewport maps the bottom-left of the
            // streams area to a global point and the menu drops below that control.
            delegate_->openStreamsMenu(*row, list_->viewport()->mapToGlobal(layout.streams.bottomLeft()));
            return true;
        }
    }
    // A right-click on a row opens that row's streams menu. The event is consumed even over empty
    // space, so no other context menu appears there.
    if (watched == list_->viewport() && event->type() == QEvent::ContextMenu) {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        const QModelIndex index = list_->indexAt(menuEvent->pos());
        if (const auto row = index.isValid() ? model_->row(index.row()) : std::nullopt)
            delegate_->openStreamsMenu(*row, menuEvent->globalPos());
        return true;
    }
    // All other events, and key presses the list should handle itself, pass through unchanged.
    return QWidget::eventFilter(watched, event);
}

}  // namespace tovalune::stations
