/*
 * Runs the stations window: a sidebar tree and a stack of detail pages, namely the station list
 * with search, the directory browser or its placeholder, a station's detail pane, and "Station Not
 * Found". selection_ alone decides what is shown: setSelection stores it, and showSelection picks
 * the page and brings the sidebar in line. refresh reads the stations again from operations_
 * whenever the store or the player changes, and hands them to the sidebar, the browser and the
 * list. Every edit, move and deletion goes through operations_, then saveChanges, then refresh.
 */
#include "stations/radio_stations_view.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "library/model_container.h"
#include "library/played_track.h"
#include "library/radio_browser_station.h"
#include "library/radio_station.h"
#include "stations/empty_state_view.h"
#include "stations/station_detail_pane.h"
#include "stations/save_error_alert.h"
#include "stations/station_directory_browser_view.h"
#include "stations/station_editor_sheet.h"
#include "stations/station_list_model.h"
#include "stations/station_player_state.h"
#include "stations/station_row_delegate.h"
#include "stations/station_row_menus.h"
#include "stations/station_symbols.h"
#include "stations/stations_sidebar_delegate.h"
#include "stations/stations_sidebar_model.h"
#include "text/localized_search.h"
#include "text/trim.h"
#include "stations/view_parts.h"

namespace tovalune::stations {
namespace {

// Inner padding of the bar under the sidebar that holds the add button.
constexpr int kBarHorizontalPadding = 12;
constexpr int kBarVerticalPadding = 8;

// Both Delete and Backspace ask to delete the current station.
bool isDelete(const QKeyEvent& key) { return key.key() == Qt::Key_Delete || key.key() == Qt::Key_Backspace; }

}  // namespace

RadioStationsView::RadioStationsView(RadioStationsServices services, RadioStationsActions actions, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      actions_(std::move(actions)),
      operations_(services_.container.mainContext(), services_.clock)
{
    setObjectName(QStringLiteral("radioStationsView"));
    setMinimumSize(kMinimumSize);
    resize(kContentSize);

    // One set of row actions serves both the list delegate and the detail pane; open shows a
    // station by its persistent ID.
    StationRowActions rowActions;
    rowActions.open = [this](const auto& station) { setSelection(StationsSelection::station(station->persistentModelID())); };
    rowActions.playOrStop = [this](const auto& station) { togglePlayback(station); };
    rowActions.move = [this](const auto& station, int offset) { moveStation(station, offset); };
    rowActions.edit = [this](const auto& station) { showEditSheet(station); };
    rowActions.requestDelete = [this](const auto& station) { requestDelete(station); };
    rowActions.save = [this] { saveChanges(); };

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    splitter_ = new QSplitter(Qt::Horizontal);
    splitter_->setChildrenCollapsible(false);
    layout->addWidget(splitter_);
    splitter_->addWidget(buildSidebar());

    detail_ = new QStackedWidget;
    listModel_ = new StationListModel(this);
    // Drags in the list reorder the stored stations through moveStations, the same path the
    // sidebar and the move actions use.
    listModel_->setMoveAction([this](std::vector<int> rows, int destination) { moveStations(rows, destination); });
    // buildListPage needs listModel_ to exist and creates list_, which the delegate below needs,
    // so these three steps must keep this order.
    listPage_ = buildListPage();
    rowDelegate_ = new StationRowDelegate(*listModel_, rowActions, *list_);
    list_->setItemDelegate(rowDelegate_);
    // The directory browser needs both the directory and the main thread; if either is missing,
    // the page is a plain "Find Stations" state.
    if (services_.directory && services_.mainThread) {
        browser_ = new StationDirectoryBrowserView(
            DirectoryBrowserServices{*services_.directory, *services_.mainThread, services_.player,
                                     services_.directoryWebsite, services_.openURL},
            DirectoryRowActions{
                .preview = [this](const RadioBrowserStation& record) {
                    // Preview and stop are optional owner actions; when they are unset, the calls
                    // do nothing.
                    if (actions_.preview)
                        actions_.preview(record);
                },
                .stopPreview = [this] {
                    if (actions_.stopPreview)
                        actions_.stopPreview();
                },
                .add = [this](const RadioBrowserStation& record) { addDirectoryStation(record); },
            });
        browserPage_ = browser_;
    } else {
        browserPage_ = new EmptyStateView("magnifyingglass", tr("Find Stations"));
    }
    pane_ = new StationDetailPane(rowActions, services_.directoryWebsite, services_.openURL);
    notFound_ = new EmptyStateView("dot.radiowaves.left.and.right", tr("Station Not Found"));
    // Pages are added in this order; setBrowser puts a replacement browser at the same index.
    detail_->addWidget(listPage_);
    detail_->addWidget(browserPage_);
    detail_->addWidget(pane_);
    detail_->addWidget(notFound_);
    splitter_->addWidget(detail_);
    // The sidebar keeps its width when the window resizes, and the detail pages take the change.
    splitter_->setStretchFactor(0, 0);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({kSidebarWidth, kContentSize.width() - kSidebarWidth});

    auto* find = new QShortcut(QKeySequence::Find, this);
    // Find always leads to the station list's search field and selects its text, so typing
    // replaces the old query.
    connect(find, &QShortcut::activated, this, [this] {
        setSelection(StationsSelection::all());
        search_->setFocus(Qt::ShortcutFocusReason);
        search_->selectAll();
    });

    // A store change or a player change rebuilds every view from the current stations and playback
    // state.
    connect(&services_.container, &ModelContainer::storeChanged, this, &RadioStationsView::refresh);
    connect(&services_.player, &StationPlayerState::changed, this, &RadioStationsView::refresh);
    connect(&services_.navigation, &StationsNavigation::requestChanged, this, [this] {
        // Requests wait until the first show; showEvent then handles the one that is pending.
        if (wasShown_)
            handleNavigationRequest();
    });
    // Fills the views once, before any signal arrives.
    refresh();
}

RadioStationsView::~RadioStationsView()
{
    // Alerts answer into this view; close them first.
    deleteAlert_.reset();
}

QWidget* RadioStationsView::buildSidebar()
{
    auto* column = new QWidget;
    column->setMinimumWidth(kSidebarMinimumWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    sidebarModel_ = new StationsSidebarModel(this);
    // Drags in the sidebar also reorder through moveStations.
    sidebarModel_->setMoveAction([this](std::vector<int> rows, int destination) { moveStations(rows, destination); });
    sidebar_ = new QTreeView;
    sidebar_->setObjectName(QStringLiteral("stationsSidebar"));
    sidebar_->setModel(sidebarModel_);
    sidebar_->setItemDelegate(new StationsSidebarDelegate(sidebar_));
    sidebar_->setHeaderHidden(true);
    sidebar_->setRootIsDecorated(false);
    sidebar_->setSelectionMode(QAbstractItemView::SingleSelection);
    sidebar_->setDragDropMode(QAbstractItemView::InternalMove);
    sidebar_->setDefaultDropAction(Qt::MoveAction);
    sidebar_->setDropIndicatorShown(true);
    sidebar_->setFrameShape(QFrame::NoFrame);
    sidebar_->setIconSize(QSize(platform::kSidebarSymbolSize, platform::kSidebarSymbolSize));
    // The filter handles Delete on sidebar stations.
    sidebar_->installEventFilter(this);
    connect(sidebar_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // Only a different selection is applied. syncSidebarSelection moves the current
                // index itself, and this guard keeps that from looping back into setSelection.
                if (const auto picked = sidebarModel_->selection(current.row()); picked && *picked != selection_)
                    setSelection(*picked);
            });
    layout->addWidget(sidebar_, 1);

    auto* bar = new QWidget;
    bar->setAutoFillBackground(true);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(kBarHorizontalPadding, kBarVerticalPadding, kBarHorizontalPadding,
                                  kBarVerticalPadding);
    addButton_ = new QToolButton;
    addButton_->setObjectName(QStringLiteral("addStationMenu"));
    addButton_->setIcon(symbolIcon("plus", palette().color(QPalette::ButtonText)));
    addButton_->setAutoRaise(true);
    addButton_->setToolTip(tr("Add a station"));
    addButton_->setAccessibleName(tr("Add Station"));
    addButton_->setPopupMode(QToolButton::InstantPopup);
    // Hides the menu arrow that InstantPopup would draw, so the button shows only its plus symbol.
    addButton_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    auto* addMenu = new QMenu(addButton_);
    // Find Station switches to the directory page, Suggested Stations calls the owner's action if
    // there is one, and Add Stream Manually opens the add sheet.
    connect(addMenu->addAction(tr("Find Station…")), &QAction::triggered, this,
            [this] { setSelection(StationsSelection::discover()); });
    connect(addMenu->addAction(tr("Suggested Stations…")), &QAction::triggered, this, [this] {
        if (actions_.showSuggestedStations)
            actions_.showSuggestedStations();
    });
    connect(addMenu->addAction(tr("Add Stream Manually…")), &QAction::triggered, this,
            &RadioStationsView::showAddSheet);
    addButton_->setMenu(addMenu);
    barLayout->addWidget(addButton_);
    barLayout->addStretch(1);
    layout->addWidget(bar);
    return column;
}

// Must run after listModel_ is created, since the list view takes that model.
QWidget* RadioStationsView::buildListPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 8, 0, 0);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("stationSearch"));
    search_->setPlaceholderText(tr("Station name or stream URL"));
    search_->setClearButtonEnabled(true);
    search_->addAction(symbolIcon("magnifyingglass", QColor(0x80, 0x80, 0x80)), QLineEdit::LeadingPosition);
    // Every change to the search text refilters the list and chooses the list page again.
    connect(search_, &QLineEdit::textChanged, this, &RadioStationsView::updateListPage);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(12, 0, 12, 0);
    searchRow->addWidget(search_);
    layout->addLayout(searchRow);

    listStack_ = new QStackedWidget;
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("stationList"));
    list_->setModel(listModel_);
    list_->setAlternatingRowColors(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setDragDropMode(QAbstractItemView::InternalMove);
    list_->setDefaultDropAction(Qt::MoveAction);
    list_->setDropIndicatorShown(true);
    // Uniform item sizes let the view take one row's height for every row.
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Key presses arrive at the list and context menu events at its viewport, so both are
    // filtered.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
    auto* empty = new EmptyStateView("dot.radiowaves.left.and.right", tr("No Stations"),
                                     tr("Add a station with a name and HTTP or HTTPS stream URL."), tr("Add Station"));
    connect(empty->actionButton(), &QPushButton::clicked, this, &RadioStationsView::showAddSheet);
    noStations_ = empty;
    // noResults_ starts without a title; updateListPage writes one that quotes the search.
    noResults_ = new EmptyStateView("magnifyingglass", QString(), tr("Check the spelling or try a new search."));
    listStack_->addWidget(list_);
    listStack_->addWidget(noStations_);
    listStack_->addWidget(noResults_);
    layout->addWidget(listStack_, 1);
    return page;
}

// Puts another browser page at the same stack index and schedules the old page for deletion.
// browser_ becomes null when the new page is not a StationDirectoryBrowserView, and refresh then
// stops handing it stations. showSelection makes the stack show the right page again, because
// removing the old page may have changed the stack's current widget.
void RadioStationsView::setBrowser(QWidget* browser)
{
    const int index = detail_->indexOf(browserPage_);
    detail_->removeWidget(browserPage_);
    browserPage_->deleteLater();
    browserPage_ = browser;
    browser_ = qobject_cast<StationDirectoryBrowserView*>(browser);
    detail_->insertWidget(index, browserPage_);
    showSelection();
}

void RadioStationsView::setSelection(const StationsSelection& selection)
{
    selection_ = selection;
    showSelection();
}

// The detail stack decides first. Only when the list page is shown does the list stack tell the
// list apart from its two empty states.
RadioStationsView::Page RadioStationsView::page() const
{
    QWidget* shown = detail_->currentWidget();
    if (shown == browserPage_)
        return Page::browser;
    if (shown == pane_)
        return Page::station;
    if (shown == notFound_)
        return Page::stationNotFound;
    if (listStack_->currentWidget() == noStations_)
        return Page::noStations;
    if (listStack_->currentWidget() == noResults_)
        return Page::noSearchResults;
    return Page::stationList;
}

// A query made only of spaces or newlines counts as no search, so all stations show and reordering
// stays on.
bool RadioStationsView::isSearching() const
{
    return !text::trimWhitespaceAndNewlines(search_->text().toStdString()).empty();
}

// A station matches when its name, stream URL or track info description contains the trimmed
// query, ignoring case by the locale's rules: " jazz " finds "Smooth Jazz". Hits keep menu order.
std::vector<std::shared_ptr<RadioStation>> RadioStationsView::filteredStations() const
{
    if (!isSearching())
        return stations_;
    const std::string query = text::trimWhitespaceAndNewlines(search_->text().toStdString());
    std::vector<std::shared_ptr<RadioStation>> hits;
    for (const auto& station : stations_) {
        if (text::localizedCaseInsensitiveContains(station->name(), query) ||
            text::localizedCaseInsensitiveContains(station->streamURLString(), query) ||
            text::localizedCaseInsensitiveContains(station->trackInfoDescription(), query))
            hits.push_back(station);
    }
    return hits;
}

void RadioStationsView::refresh()
{
    // stations_ is set first because every step below reads it. updatePendingDeletion runs last,
    // so an open deletion alert sees the new history count.
    stations_ = operations_.stations();
    sidebarModel_->setStations(stations_);
    if (browser_ != nullptr)
        browser_->setConfiguredStations(stations_);
    updateListPage();
    showSelection();
    updatePendingDeletion();
}

void RadioStationsView::updateListPage()
{
    StationRowContext context;
    context.currentStationID = services_.player.currentStationID();
    context.isAudioPlaying = services_.player.isAudioPlaying();
    // Reordering, and with it dragging in the list, is off while a search filters the rows.
    context.canReorder = !isSearching();
    if (!stations_.empty()) {
        // First and last come from the full list, not the filtered one, so they name the ends of
        // the menu rather than the ends of the search hits.
        context.firstStationID = stations_.front()->persistentModelID();
        context.lastStationID = stations_.back()->persistentModelID();
    }
    const auto shown = filteredStations();
    listModel_->setStations(shown, context);
    list_->setDragEnabled(context.canReorder);
    // Having no stations at all takes precedence over an empty search. Only when stations exist
    // but none match does the no-results state show, titled with the raw search text in quotes.
    if (stations_.empty()) {
        listStack_->setCurrentWidget(noStations_);
    } else if (shown.empty()) {
        // noResults_ is the EmptyStateView built in buildListPage.
        static_cast<EmptyStateView*>(noResults_)->setTitle(tr("No Results for \u201C%1\u201D").arg(search_->text()));
        listStack_->setCurrentWidget(noResults_);
    } else {
        listStack_->setCurrentWidget(list_);
    }
}

void RadioStationsView::showSelection()
{
    switch (selection_.kind) {
    case StationsSelection::Kind::all:
        detail_->setCurrentWidget(listPage_);
        break;
    case StationsSelection::Kind::discover:
        detail_->setCurrentWidget(browserPage_);
        break;
    case StationsSelection::Kind::station:
        // A selected station that is not in stations_ shows "Station Not Found" and clears the
        // pane.
        if (const auto station = stationWithID(*selection_.stationID)) {
            const bool current = isCurrent(*station);
            // The pane shows the station as playing only when it is the current station and audio
            // is playing.
            pane_->setStation(station, current, current && services_.player.isAudioPlaying());
            detail_->setCurrentWidget(pane_);
        } else {
            pane_->setStation(nullptr, false, false);
            detail_->setCurrentWidget(notFound_);
        }
        break;
    }
    syncSidebarSelection();
}

void RadioStationsView::syncSidebarSelection()
{
    // A selection with no sidebar row clears the sidebar's selection.
    const auto row = sidebarModel_->row(selection_);
    QItemSelectionModel* selectionModel = sidebar_->selectionModel();
    if (!row) {
        selectionModel->clearSelection();
        return;
    }
    const QModelIndex index = sidebarModel_->index(*row);
    // The index is set only when it differs or is not selected, so no needless currentChanged
    // reaches the sidebar handler.
    if (selectionModel->currentIndex() != index || !selectionModel->isSelected(index))
        selectionModel->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

// A linear search of stations_; returns null when no station has the ID.
std::shared_ptr<RadioStation> RadioStationsView::stationWithID(const platform::PersistentIdentifier& id) const
{
    for (const auto& station : stations_) {
        if (station->persistentModelID() == id)
            return station;
    }
    return nullptr;
}

bool RadioStationsView::isCurrent(const RadioStation& station) const
{
    return services_.player.currentStationID() == station.persistentModelID();
}

// ---- Navigation ----

void RadioStationsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A request that arrived before the first show is handled once, on that show.
    if (!wasShown_) {
        wasShown_ = true;
        handleNavigationRequest();
    }
}

void RadioStationsView::handleNavigationRequest()
{
    // Only a present request is handled, and that request is cleared afterwards. manualAdd shows
    // the station list behind the add sheet.
    const auto request = services_.navigation.request();
    if (!request)
        return;
    switch (request->destination) {
    case StationsNavigation::Destination::discover:
        setSelection(StationsSelection::discover());
        break;
    case StationsNavigation::Destination::manualAdd:
        setSelection(StationsSelection::all());
        showAddSheet();
        break;
    }
    services_.navigation.clear(*request);
}

// ---- Editing ----

void RadioStationsView::showAddSheet()
{
    // While an editor sheet is set, neither an add sheet nor an edit sheet opens.
    if (editor_)
        return;
    // Name and URL start empty, and the sheet calls addStation with what the user entered.
    editor_ = new StationEditorSheet(
        tr("Add Station").toStdString(), "", "",
        [this](const std::string& name, const std::string& url) { addStation(name, url); }, this);
    editor_->open();
}

void RadioStationsView::showEditSheet(const std::shared_ptr<RadioStation>& station)
{
    if (editor_ || !station)
        return;
    editor_ = new StationEditorSheet(
        tr("Edit Station").toStdString(), station->name(), station->streamURLString(),
        [this, station](const std::string& name, const std::string& url) { updateStation(station, name, url); },
        this);
    editor_->open();
}

void RadioStationsView::addStation(const std::string& name, const std::string& streamURLString)
{
    // The new station is saved and the views read again before it is selected and shown in the
    // detail pane; the owner's refreshDirectory runs last, when it is set.
    const auto station = operations_.addStation(name, streamURLString);
    saveChanges();
    refresh();
    setSelection(StationsSelection::station(station->persistentModelID()));
    if (actions_.refreshDirectory)
        actions_.refreshDirectory();
}

void RadioStationsView::updateStation(const std::shared_ptr<RadioStation>& station, const std::string& name,
                                      const std::string& streamURLString)
{
    // The station is changed in place, and the selection stays on it.
    StationListOperations::updateStation(*station, name, streamURLString);
    saveChanges();
    refresh();
    if (actions_.refreshDirectory)
        actions_.refreshDirectory();
}

void RadioStationsView::addDirectoryStation(const RadioBrowserStation& record)
{
    // insertFromDirectory checks the record against the current stations_. When it inserts, the
    // change is saved and shown and the selection stays where it is. When it returns an existing
    // station instead, that station is selected.
    const auto insertion = RadioStation::insertFromDirectory(record, services_.container.mainContext(), stations_,
                                                             platform::toStoreDate(services_.clock.now()),
                                                             services_.clock);
    if (insertion.inserted) {
        saveChanges();
        refresh();
    } else if (insertion.station) {
        setSelection(StationsSelection::station(insertion.station->persistentModelID()));
    }
}

void RadioStationsView::moveStation(const std::shared_ptr<RadioStation>& station, int offset)
{
    // stepMove turns the offset into rows and a destination; when it yields none, nothing moves or
    // saves.
    if (const auto move = StationListOperations::stepMove(stations_, *station, offset))
        moveStations(move->rows, move->destination);
}

void RadioStationsView::moveStations(std::vector<int> rows, int destination)
{
    // Drags from either view and the move actions all end here: reorder, save, refresh.
    StationListOperations::moveStations(stations_, std::move(rows), destination);
    saveChanges();
    refresh();
}

void RadioStationsView::togglePlayback(const std::shared_ptr<RadioStation>& station)
{
    // The current station is stopped; any other station is handed to play.
    if (isCurrent(*station)) {
        if (actions_.stop)
            actions_.stop();
    } else if (actions_.play) {
        actions_.play(station);
    }
}

// ---- Deletion ----

void RadioStationsView::requestDelete(const std::shared_ptr<RadioStation>& station)
{
    // Only one deletion alert is open at a time; a request made while it is open is dropped.
    if (!station || deleteAlert_)
        return;
    pendingDeletion_ = station;
    // The history count shapes both the alert text and its buttons, so it is kept for
    // answerDeletion.
    pendingHistoryCount_ = operations_.historyCount(*station);
    // Without a sync-state provider, the alert is built for unavailable sync.
    const auto syncState = services_.cloudSyncState ? services_.cloudSyncState() : CloudSyncState::unavailable;
    deleteAlert_ = services_.alerts.open(
        *this, StationListOperations::deletionAlert(station->name(), pendingHistoryCount_, syncState),
        [this](std::optional<std::size_t> button) { answerDeletion(button); });
}

void RadioStationsView::updatePendingDeletion()
{
    // Runs on each refresh. When the pending station's history count changes while the alert is
    // open, the alert is rewritten in place and pendingHistoryCount_ follows it, so answerDeletion
    // maps buttons through the same choices the alert shows.
    if (!pendingDeletion_ || !deleteAlert_)
        return;
    const std::int64_t count = operations_.historyCount(*pendingDeletion_);
    if (count == pendingHistoryCount_)
        return;
    pendingHistoryCount_ = count;
    const auto syncState = services_.cloudSyncState ? services_.cloudSyncState() : CloudSyncState::unavailable;
    deleteAlert_->update(StationListOperations::deletionAlert(pendingDeletion_->name(), count, syncState));
}

void RadioStationsView::answerDeletion(std::optional<std::size_t> button)
{
    // The pending station and the alert are taken out first, so the view can take a new request
    // whatever the answer; the alert is released when this function returns.
    const auto station = std::exchange(pendingDeletion_, nullptr);
    const auto choices = StationListOperations::deletionChoices(pendingHistoryCount_);
    auto alert = std::move(deleteAlert_);
    // A dismissal, a missing station or an index beyond the choices deletes nothing.
    if (!station || !button || *button >= choices.size())
        return;
    switch (choices[*button]) {
    case StationListOperations::DeleteChoice::keepHistory:
        // An empty entry list keeps the station's history.
        deleteStation(station, {});
        break;
    case StationListOperations::DeleteChoice::deleteHistory:
        deleteStation(station, operations_.historyEntries(*station));
        break;
    case StationListOperations::DeleteChoice::cancel:
        break;
    }
}

void RadioStationsView::deleteStation(const std::shared_ptr<RadioStation>& station,
                                      const std::vector<std::shared_ptr<PlayedTrack>>& entries)
{
    // Playback of the station stops before it is deleted, and a selection on it falls back to the
    // station list.
    if (isCurrent(*station) && actions_.stop)
        actions_.stop();
    if (selection_ == StationsSelection::station(station->persistentModelID()))
        selection_ = StationsSelection::all();
    operations_.deleteStation(station, entries, stations_);
    saveChanges();
    refresh();
}

// ---- Saving ----

void RadioStationsView::saveChanges()
{
    // A failed save shows its error message in an alert; the caller's refresh still runs.
    const auto status = services_.container.mainContext().save();
    if (status.ok())
        return;
    saveAlert_.show(services_.alerts, *this, status.error().message);
}

// ---- Keyboard and context menus ----

void RadioStationsView::openContextMenu(const QModelIndex& index, const QPoint& globalPosition)
{
    // Only a row with a station gets a menu. Its actions match the row's except open, and
    // contextMenu_ keeps the latest menu.
    const auto station = listModel_->station(index);
    if (!station)
        return;
    StationRowActions rowActions;
    rowActions.playOrStop = [this](const auto& target) { togglePlayback(target); };
    rowActions.move = [this](const auto& target, int offset) { moveStation(target, offset); };
    rowActions.edit = [this](const auto& target) { showEditSheet(target); };
    rowActions.requestDelete = [this](const auto& target) { requestDelete(target); };
    contextMenu_ = makeStationContextMenu(station, listModel_->flags(*station), rowActions, list_);
    contextMenu_->popup(globalPosition);
}

bool RadioStationsView::eventFilter(QObject* watched, QEvent* event)
{
    // Keys on the list act on the current row: Return opens the station, Delete or Backspace asks
    // to delete it, and the menu key opens the context menu at the row's centre.
    if (list_ != nullptr && watched == list_ && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        const QModelIndex current = list_->currentIndex();
        const auto station = listModel_->station(current);
        if (station && isReturn(key)) {
            setSelection(StationsSelection::station(station->persistentModelID()));
            return true;
        }
        if (station && isDelete(key)) {
            requestDelete(station);
            return true;
        }
        if (station && isMenuKey(key)) {
            openContextMenu(current, list_->viewport()->mapToGlobal(list_->visualRect(current).center()));
            return true;
        }
    }
    // A context menu event is always consumed. A mouse request uses the row under the pointer, a
    // keyboard request uses the current row, and a row without a station gets no menu.
    if (list_ != nullptr && watched == list_->viewport() && event->type() == QEvent::ContextMenu) {
        const auto& menuEvent = static_cast<const QContextMenuEvent&>(*event);
        QModelIndex index = list_->indexAt(menuEvent.pos());
        if (menuEvent.reason() == QContextMenuEvent::Keyboard)
            index = list_->currentIndex();
        openContextMenu(index, menuEvent.globalPos());
        return true;
    }
    // In the sidebar only Delete acts, on the station of the current row; rows without a station
    // are ignored.
    if (sidebar_ != nullptr && watched == sidebar_ && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        const auto station = sidebarModel_->station(sidebar_->currentIndex().row());
        if (station && isDelete(key)) {
            requestDelete(station);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tovalune::stations
