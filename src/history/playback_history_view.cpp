/*
 * Shows the played-track history as a window: a sidebar of All Stations, Favorite Songs and one
 * item per station, a toolbar, and a stacked detail area that switches between the history list
 * and an empty-state page. Selection, search text and page limit are kept here and pushed to the
 * list as one state by updateListState. Each change to the list's rows starts a background summary
 * load (station names and whether devices mix). The newest result is applied on the main thread
 * and rebuilds the sidebar. A live favorites query drives the list's hearts and the visibility of
 * the play button, busy bar and empty states.
 */
#include "history/playback_history_view.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "concurrency/main_thread.h"
#include "history/favorite_toggle.h"
#include "history/favorites_playlist_action.h"
#include "history/history_deletion.h"
#include "history/history_empty_state.h"
#include "history/history_symbols.h"
#include "history/playback_history_navigation.h"
#include "history/playback_history_presentation.h"
#include "platform/desktop/plain_text_tool_tip.h"
#include "platform/desktop/sidebar_symbol_delegate.h"
#include "platform/desktop/window_brought_back.h"
#include "platform/desktop/window_warning.h"
#include "platform/symbols/symbol_images.h"
#include "recognition/destinations/distinct_station_names.h"

namespace tovalune {

namespace {

constexpr int kSidebarMinimumWidth = 180;
constexpr int kSidebarInitialWidth = 220;
// Item data roles above Qt::UserRole: the kind holds StationSelection::Kind as an int, and only
// station items carry a name, so a null name marks the fixed items and the header.
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kStationNameRole = Qt::UserRole + 2;
constexpr const char* kPlaylistName = "Tovalune Favorites";

// Live query of favourite entries in history order; its results feed the hearts in the list and
// the play button.
FetchDescriptor<PlayedTrack> favoritesDescriptor() {
  FetchDescriptor<PlayedTrack> descriptor;
  descriptor.predicate = favoritesPredicate();
  descriptor.sortBy = PlayedTrack::historySortDescriptors();
  return descriptor;
}

// The station case breaks out of the switch, so a station selection titles the window with the
// station's own name.
QString title(const StationSelection& selection) {
  switch (selection.kind()) {
    case StationSelection::Kind::all:
      return QStringLiteral("Playback History");
    case StationSelection::Kind::favorites:
      return QStringLiteral("Favorite Songs");
    case StationSelection::Kind::station:
      break;
  }
  return QString::fromStdString(selection.stationName());
}

}  // namespace

PlaybackHistoryView::PlaybackHistoryView(Services services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      favorites_(*services_.container, favoritesDescriptor()),
      search_(new QLineEdit(this)),
      sidebar_(new QListWidget(this)),
      detail_(new QStackedWidget(this)),
      emptyState_(new HistoryEmptyState(detail_)) {
  setObjectName("playbackHistoryView");
  setMinimumSize(760, 520);
  resize(820, 560);

  // Applied before the list sees the request, so it selects within All Stations.
  connect(&services_.navigation, &PlaybackHistoryNavigation::focusRequestChanged, this,
          [this] { applyFocusRequest(); });
  // The list shares the container, navigation, main thread, artwork tiles, alerts and URL opener,
  // and becomes the first page of the detail stack.
  list_ = new PlaybackHistoryList(
      PlaybackHistoryList::Services{*services_.container, services_.navigation, services_.mainThread,
                                    services_.tiles, services_.alerts, services_.openTrackURL},
      detail_);
  detail_->addWidget(list_);
  detail_->addWidget(emptyState_);
  // Each "show older" press widens the window by one page; changing the selection or the search
  // text resets it to kPageSize.
  connect(list_, &PlaybackHistoryList::showOlder, this, [this] {
    pageLimit_ += kPageSize;
    updateListState();
  });
  // Any change in rows may add or remove a station or device, so the sidebar summary is read
  // again.
  connect(list_, &PlaybackHistoryList::rowsChanged, this, [this] { reloadSummary(); });
  connect(list_, &PlaybackHistoryList::toggleFavorite, this,
          [this](const std::shared_ptr<PlayedTrack>& entry) { toggleFavorite(entry); });
  // When favourites change, the list's hearts are refreshed, and the play button or the "No
  // Favorite Songs" page may appear or disappear.
  favorites_.onResultsChanged = [this] {
    list_->setFavoritedEntries(favorites_.results());
    updateDetail();
  };
  // Seeds the list with the results present now; the callback above covers later changes.
  list_->setFavoritedEntries(favorites_.results());

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // buildToolbar adds itself through layout(), so the layout must exist first; adding the toolbar
  // before the splitter puts it on top.
  buildToolbar();

  sidebar_->setObjectName("historySidebar");
  sidebar_->setMinimumWidth(kSidebarMinimumWidth);
  // The symbols of the program's table, drawn as the Radio Stations sidebar draws its own.
  sidebar_->setItemDelegate(new platform::SidebarSymbolDelegate(
      [](std::string_view name, int size, const QColor& colour, qreal devicePixelRatio) {
        return platform::symbolPixmap(name, size, colour, devicePixelRatio);
      },
      sidebar_));
  sidebar_->setIconSize(QSize(platform::kSidebarSymbolSize, platform::kSidebarSymbolSize));
  sidebar_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(sidebar_, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { showStationMenu(p); });
  // Ignored while rebuildSidebar clears and refills the list, which would otherwise call
  // setSelection again from inside itself; the header has no kind and is skipped.
  connect(sidebar_, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    if (updatingSidebar_ || !item) return;
    const QVariant kind = item->data(kKindRole);
    if (kind.isNull()) return;
    switch (static_cast<StationSelection::Kind>(kind.toInt())) {
      case StationSelection::Kind::all:
        setSelection(StationSelection::all());
        break;
      case StationSelection::Kind::favorites:
        setSelection(StationSelection::favorites());
        break;
      case StationSelection::Kind::station:
        setSelection(StationSelection::station(item->data(kStationNameRole).toString().toStdString()));
        break;
    }
  });

  auto* splitter = new QSplitter(this);
  splitter->addWidget(sidebar_);
  splitter->addWidget(detail_);
  splitter->setStretchFactor(1, 1);
  splitter->setCollapsible(0, false);
  // The sizes add up to the 820-pixel width set above: 220 for the sidebar and 600 for the detail
  // area.
  splitter->setSizes({kSidebarInitialWidth, 820 - kSidebarInitialWidth});
  layout->addWidget(splitter);

  // Find moves focus to the search field and selects its text, so typing replaces the old query.
  auto* find = new QShortcut(QKeySequence::Find, this);
  connect(find, &QShortcut::activated, this, [this] {
    search_->setFocus(Qt::ShortcutFocusReason);
    search_->selectAll();
  });
  setTabOrder(search_, sidebar_);
  setTabOrder(sidebar_, &list_->view());

  // No summary exists yet, so only the two fixed items and the header appear; showEvent starts the
  // first summary load.
  rebuildSidebar();
  updateListState();
}

PlaybackHistoryView::~PlaybackHistoryView() = default;

void PlaybackHistoryView::buildToolbar() {
  auto* toolbar = new QToolBar(this);
  toolbar->setObjectName("historyToolbar");
  toolbar->setMovable(false);
  static_cast<QVBoxLayout*>(layout())->addWidget(toolbar);

  const QColor label = palette().color(QPalette::WindowText);
  playButton_ = new QToolButton(toolbar);
  playButton_->setObjectName("playFavoritesInAppleMusic");
  playButton_->setText(QStringLiteral("Play in Apple Music"));
  playButton_->setIcon(symbolIcon("play.fill", label));
  playButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  playButton_->setToolTip(QStringLiteral("Add your favorite songs to the \u201C%1\u201D playlist in Apple Music and open it")
                              .arg(QLatin1String(kPlaylistName)));
  connect(playButton_, &QToolButton::clicked, this, [this] { playFavorites(); });
  // A range of 0 to 0 makes the bar indeterminate, showing activity without progress.
  busy_ = new QProgressBar(toolbar);
  busy_->setRange(0, 0);
  busy_->setMaximumWidth(80);
  busy_->setTextVisible(false);
  // Toolbar widgets are shown or hidden through the actions returned here, which is why
  // updateDetail toggles playAction_ and busyAction_ rather than the widgets.
  playAction_ = toolbar->addWidget(playButton_);
  busyAction_ = toolbar->addWidget(busy_);

  deleteButton_ = new QToolButton(toolbar);
  deleteButton_->setObjectName("deletePlaybackHistory");
  deleteButton_->setText(QStringLiteral("Delete Playback History"));
  deleteButton_->setIcon(symbolIcon("trash", label));
  deleteButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  // Acts only for a station selection, which is also the only time updateListState shows this
  // button.
  connect(deleteButton_, &QToolButton::clicked, this, [this] {
    if (selection_.isStation()) requestDeletion(selection_.stationName());
  });
  deleteAction_ = toolbar->addWidget(deleteButton_);

  // The expanding spacer pushes the search field to the toolbar's right edge.
  auto* spacer = new QWidget(toolbar);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  toolbar->addWidget(spacer);
  search_->setObjectName("historySearch");
  search_->setPlaceholderText(QStringLiteral("Artist, title, or station"));
  search_->setClearButtonEnabled(true);
  search_->setMaximumWidth(260);
  search_->addAction(symbolIcon("magnifyingglass", label), QLineEdit::LeadingPosition);
  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) { setSearchText(text.toStdString()); });
  toolbar->addWidget(search_);
}

void PlaybackHistoryView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A window left open is brought back, by the menu or by the user: AudD may have refused the
  // token meanwhile. Only the window itself is told.
  window()->installEventFilter(this);
  refreshSongIdentificationNote();
  updateDetail();
  reloadSummary();
}

// The result of the base filter is returned unchanged, so window events still reach the window.
bool PlaybackHistoryView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window() && platform::isWindowComingBack(*event)) {
    refreshSongIdentificationNote();
    updateDetail();
  }
  return QWidget::eventFilter(watched, event);
}

// Without that service there is no note, and the empty-history text stays unchanged.
void PlaybackHistoryView::refreshSongIdentificationNote() {
  // The token file may have been mended, or spoiled, since the window was last shown.
  songIdentificationNote_ = services_.songIdentificationNote ? services_.songIdentificationNote() : std::nullopt;
}

// Runs on summaryQueue_, using its own context from the container; if the context or the fetch
// fails, the default summary is returned.
PlaybackHistoryView::HistorySummary PlaybackHistoryView::loadSummary(ModelContainer& container) {
  auto context = container.makeContext();
  if (!context) return {};
  FetchDescriptor<PlayedTrack> descriptor;
  descriptor.sortBy = PlayedTrack::historySortDescriptors();
  // Two values per entry: the whole history is read, so no objects are made.
  const std::size_t attributes[] = {PlayedTrack::Property::stationName.index(),
                                    PlayedTrack::Property::deviceName.index()};
  // Each row holds the values in the order of attributes: row[0] is the station name, row[1] the
  // device name.
  auto rows = (*context)->fetchValues(descriptor, attributes);
  if (!rows) return {};
  std::vector<std::string> stationNames;
  std::vector<std::optional<std::string>> deviceNames;
  stationNames.reserve(rows->size());
  deviceNames.reserve(rows->size());
  for (auto& row : *rows) {
    // An entry without a station name counts as an empty name, while a missing device name stays
    // empty as an optional.
    stationNames.push_back(optionalTextFromStoreValue(std::move(row[0])).value_or(std::string()));
    deviceNames.push_back(optionalTextFromStoreValue(std::move(row[1])));
  }
  return {recognition::distinctStationNames(stationNames), PlaybackHistoryPresentation::mixesDevices(deviceNames)};
}

void PlaybackHistoryView::reloadSummary() {
  const std::uint64_t generation = ++summaryGeneration_;
  // The container is captured by value and the main thread by reference, so the worker does not
  // read services_ itself; the result goes back to the main thread with its generation.
  summaryQueue_.async([this, generation, container = services_.container, &mainThread = services_.mainThread] {
    auto summary = loadSummary(*container);
    mainThread.post(this, [this, generation, summary = std::move(summary)]() mutable {
      applySummary(generation, std::move(summary));
    });
  });
}

// For example, loads 1 and 2 start and load 1 finishes last: generation 1 differs from 2 and is
// dropped.
void PlaybackHistoryView::applySummary(std::uint64_t generation, HistorySummary summary) {
  // A load that began before a newer one may end after it; only the newest counts.
  if (generation != summaryGeneration_) return;
  // The sidebar and the list state are rebuilt only when the summary really changed, but
  // summaryApplied is emitted for every current load.
  if (summary_ != summary) {
    summary_ = std::move(summary);
    rebuildSidebar();
    updateListState();
  }
  Q_EMIT summaryApplied();
}

// Rebuilding the sidebar moves its current item when the selection is set from code, as by a focus
// request or a deletion.
void PlaybackHistoryView::setSelection(const StationSelection& selection) {
  if (selection == selection_) return;
  selection_ = selection;
  pageLimit_ = kPageSize;
  rebuildSidebar();
  updateListState();
}

void PlaybackHistoryView::setSearchText(const std::string& text) {
  // When the text comes from the field itself it already matches, so nothing is set; when it comes
  // from code, setText emits textChanged, which re-enters here and stops at the next check.
  if (search_->text().toStdString() != text) search_->setText(QString::fromStdString(text));
  if (text == searchText_) return;
  searchText_ = text;
  pageLimit_ = kPageSize;
  updateListState();
}

void PlaybackHistoryView::rebuildSidebar() {
  // Guards the currentItemChanged handler while clear() and setCurrentItem() emit changes.
  updatingSidebar_ = true;
  sidebar_->clear();
  const auto add = [&](const QString& text, const char* symbol, StationSelection::Kind kind) {
    auto* item = new QListWidgetItem(text, sidebar_);
    item->setData(platform::kSidebarSymbolRole, QString::fromLatin1(symbol));
    item->setData(kKindRole, static_cast<int>(kind));
    // Only station items carry a name, which showStationMenu relies on to offer deletion.
    if (kind == StationSelection::Kind::station) item->setData(kStationNameRole, text);
    return item;
  };
  QListWidgetItem* current = nullptr;
  auto* all = add(QStringLiteral("All Stations"), "music.note.list", StationSelection::Kind::all);
  auto* favorites = add(QStringLiteral("Favorite Songs"), "heart.fill", StationSelection::Kind::favorites);
  if (selection_.kind() == StationSelection::Kind::all) current = all;
  if (selection_.kind() == StationSelection::Kind::favorites) current = favorites;
  // A non-selectable, bold "Stations" heading without a kind, so selecting it does nothing.
  auto* header = new QListWidgetItem(QStringLiteral("Stations"), sidebar_);
  header->setFlags(Qt::NoItemFlags);
  QFont headerFont = sidebar_->font();
  headerFont.setWeight(QFont::DemiBold);
  header->setFont(headerFont);
  if (summary_) {
    for (const auto& name : summary_->stationNames) {
      const QString text = QString::fromStdString(name);
      auto* item = add(text, "dot.radiowaves.left.and.right", StationSelection::Kind::station);
      if (selection_.isStation() && selection_.stationName() == name) current = item;
    }
  }
  // If the selected station is no longer in the summary, no item is made current and the selection
  // stays as it was.
  if (current) sidebar_->setCurrentItem(current);
  updatingSidebar_ = false;
}

void PlaybackHistoryView::updateListState() {
  // With a single station selected every row has the same station, so that column is hidden;
  // device names show only when the summary says devices mix.
  const bool showsStation = !selection_.isStation();
  list_->setState(PlaybackHistoryListState{selection_, searchText_, pageLimit_, showsStation,
                                           summary_ && summary_->mixesDevices});
  setWindowTitle(title(selection_));
  deleteAction_->setVisible(selection_.isStation());
  if (selection_.isStation()) {
    deleteButton_->setToolTip(
        platform::plainTextToolTip(QString::fromStdString("Delete playback history for " + selection_.stationName())));
  }
  updateDetail();
}

bool PlaybackHistoryView::showsPlayButton() const { return playAction_->isVisible(); }
bool PlaybackHistoryView::showsDeleteButton() const { return deleteAction_->isVisible(); }

bool PlaybackHistoryView::showsEmptyState() const { return detail_->currentWidget() == emptyState_; }

// Play shows only on the favourites page with at least one favourite, while idle and when the
// appleMusic service is available; the busy bar takes its place while working.
void PlaybackHistoryView::updateDetail() {
  const bool favoritesShown = selection_.kind() == StationSelection::Kind::favorites;
  const bool hasFavorites = !favorites_.results().empty();
  playAction_->setVisible(favoritesShown && hasFavorites && !isWorking_ && services_.appleMusic.isAvailable());
  busyAction_->setVisible(favoritesShown && hasFavorites && isWorking_);
  playButton_->setEnabled(!isWorking_);

  // An empty history takes precedence: even the favourites page shows "No Playback History" when
  // the summary lists no stations.
  if (summary_ && summary_->stationNames.empty()) {
    QString description = QStringLiteral("Successfully identified tracks will appear here.");
    if (songIdentificationNote_)
      description += QLatin1Char(' ') + QString::fromStdString(*songIdentificationNote_);
    emptyState_->show("clock.arrow.circlepath", QStringLiteral("No Playback History"), description);
    detail_->setCurrentWidget(emptyState_);
  } else if (favoritesShown && !hasFavorites) {
    emptyState_->show("heart", QStringLiteral("No Favorite Songs"),
                      QStringLiteral("Mark a song with the heart in its history row, from the playing station's "
                                     "menu, or from a track notification."));
    detail_->setCurrentWidget(emptyState_);
  } else {
    detail_->setCurrentWidget(list_);
  }
}

// Returning to All Stations with an empty search makes sure the requested track can be in the list
// before it is selected.
void PlaybackHistoryView::applyFocusRequest() {
  const auto request = services_.navigation.focusRequest();
  if (!request) return;
  setSelection(StationSelection::all());
  setSearchText("");
  list_->setSelectedTrackID(request->trackID);
}

// Saved on the main context; on failure the list is given the stored favourites again, so the
// heart goes back to the saved state.
void PlaybackHistoryView::toggleFavorite(const std::shared_ptr<PlayedTrack>& entry) {
  const auto saved =
      tovalune::toggleFavorite(services_.container->mainContext(), entry, favorites_.results(), services_.now());
  if (!saved.ok()) {
    list_->setFavoritedEntries(favorites_.results());
    showWarning("Could Not Update Favorites", saved.error().localizedDescription());
  }
}

void PlaybackHistoryView::requestDeletion(const std::string& stationName) {
  const std::string suffix = services_.devicesSuffix ? services_.devicesSuffix() : std::string();
  // A window-modal box opened with open() does not block; Cancel is both the default and the
  // Escape button, so Return or Escape never deletes.
  confirmation_ = std::make_unique<QMessageBox>(this);
  confirmation_->setObjectName("historyDeletionConfirmation");
  confirmation_->setIcon(QMessageBox::Warning);
  confirmation_->setWindowModality(Qt::WindowModal);
  confirmation_->setTextFormat(Qt::PlainText);
  confirmation_->setText(QString::fromStdString(historyDeletionTitle(stationName)));
  confirmation_->setInformativeText(
      QString::fromStdString(historyDeletionMessage(*services_.container, stationName, suffix)));
  auto* remove = confirmation_->addButton(QStringLiteral("Delete Playback History"), QMessageBox::DestructiveRole);
  auto* cancel = confirmation_->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  confirmation_->setDefaultButton(cancel);
  confirmation_->setEscapeButton(cancel);
  connect(confirmation_.get(), &QMessageBox::finished, this, [this, remove, stationName] {
    // clickedButton is read before the box is released; deleteLater defers its destruction until
    // after its own finished signal returns.
    const bool confirmed = confirmation_->clickedButton() == remove;
    confirmation_.release()->deleteLater();
    if (confirmed) deletePendingStation(stationName);
  });
  confirmation_->open();
}

void PlaybackHistoryView::deletePendingStation(const std::string& name) {
  const auto deleted = deleteStationHistory(*services_.container, name);
  if (!deleted.ok()) {
    showWarning("Could Not Delete Playback History", deleted.error().localizedDescription());
    return;
  }
  // The deleted station can no longer be shown, so the view falls back to All Stations.
  if (selection_ == StationSelection::station(name)) setSelection(StationSelection::all());
}

void PlaybackHistoryView::showWarning(std::string title, std::string message) {
  platform::openWindowWarning(services_.alerts, *this, std::move(title), std::move(message), warning_);
}

void PlaybackHistoryView::playFavorites() {
  // A second press while a run is in progress does nothing; the button is also disabled until the
  // callback clears isWorking_.
  if (isWorking_) return;
  isWorking_ = true;
  updateDetail();
  // The songs are passed through uniqueFavorites; a message in the answer is shown as a warning,
  // and an empty answer ends quietly.
  services_.appleMusic.run(uniqueFavorites(favorites_.results()), [this](std::optional<std::string> message) {
    isWorking_ = false;
    updateDetail();
    if (message) showWarning("Apple Music", *message);
  });
}

void PlaybackHistoryView::showStationMenu(const QPoint& position) {
  // A request over empty space, such as from the keyboard, falls back to the current item; items
  // without a station name get no menu.
  QListWidgetItem* item = sidebar_->itemAt(position);
  if (!item) item = sidebar_->currentItem();
  if (!item || item->data(kStationNameRole).isNull()) return;
  const std::string name = item->data(kStationNameRole).toString().toStdString();
  stationMenu_ = std::make_unique<QMenu>(this);
  stationMenu_->setObjectName("historyStationMenu");
  connect(stationMenu_->addAction(QStringLiteral("Delete Playback History\u2026")), &QAction::triggered, this,
          [this, name] { requestDeletion(name); });
  // The menu opens at the centre of the item, not at the click point, so keyboard and mouse
  // requests place it the same way.
  stationMenu_->popup(sidebar_->viewport()->mapToGlobal(sidebar_->visualItemRect(item).center()));
}

}  // namespace tovalune
