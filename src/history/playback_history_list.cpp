/*
 * Shows the History list in a tree view or, when nothing is visible, in an empty-state
 * placeholder. setState decides whether the store query must be replaced or only the rows rebuilt.
 * Live query results, or the favourites given by setFavoritedEntries, flow through queryAnswered
 * into rebuild. rebuild resets the model, restores selection and scroll, and picks the view or the
 * placeholder. The rebuilding_ flag keeps the list's own selection changes from being reported,
 * and navigation focus requests wait until the widget first appears.
 */
#include "history/playback_history_list.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimeZone>
#include <QTreeView>
#include <QVBoxLayout>

#include "concurrency/main_thread.h"
#include "history/history_empty_state.h"
#include "history/history_list_content.h"
#include "history/history_list_model.h"
#include "history/history_row_roles.h"
#include "history/playback_history_navigation.h"
#include "history/playback_history_presentation.h"
#include "library/model_container.h"

namespace tovalune {

namespace {

constexpr int kShowOlderPadding = 8;

QString dayHeaderText(StoreDate day, const QTimeZone& zone, const QLocale& locale) {
  // The day's time is floored to milliseconds, then its calendar date in the given zone is
  // formatted in the locale's long format.
  const auto ms = std::chrono::floor<std::chrono::milliseconds>(day.time_since_epoch()).count();
  return locale.toString(QDateTime::fromMSecsSinceEpoch(ms, zone).date(), QLocale::LongFormat);
}

QString placeholderTitle(const std::string& searchText) {
  if (searchText.empty()) return QStringLiteral("No Results");
  // The search is shown inside curly quotes; an empty search gives plain "No Results".
  return QStringLiteral("No Results for \u201C%1\u201D").arg(QString::fromStdString(searchText));
}

// Bringing a row into view from below, the tree stops a pixel short: the last row's bottom
// line stays hidden and the bar short of its end. The rest of the row is scrolled in here.
class HistoryTreeView final : public QTreeView {
 public:
  using QTreeView::QTreeView;

  void scrollTo(const QModelIndex& index, ScrollHint hint) override {
    QTreeView::scrollTo(index, hint);
    // Other hints, such as PositionAtTop and PositionAtCenter, are left as the base class placed
    // them.
    if (hint != EnsureVisible && hint != PositionAtBottom) return;
    const QRect row = visualRect(index);
    // For example, with a viewport 400 high and a row bottom at 400, hidden is 1 and the bar moves
    // down by 1.
    const int hidden = row.bottom() - (viewport()->height() - 1);
    // A row taller than the viewport is left alone, since scrolling its bottom into view would
    // push its top out.
    if (hidden > 0 && row.height() <= viewport()->height()) {
      verticalScrollBar()->setValue(verticalScrollBar()->value() + hidden);
    }
  }
};

}  // namespace

PlaybackHistoryList::PlaybackHistoryList(Services services, QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      stack_(new QStackedWidget(this)),
      view_(new HistoryTreeView(stack_)),
      model_(new HistoryListModel(this)),
      placeholder_(new HistoryEmptyState(stack_)) {
  // This registers the entry pointer type with Qt's meta-type system at run time, alongside
  // Q_DECLARE_METATYPE.
  qRegisterMetaType<std::shared_ptr<PlayedTrack>>();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(stack_);
  stack_->addWidget(view_);
  stack_->addWidget(placeholder_);

  view_->setObjectName("historyList");
  view_->setModel(model_);
  view_->setHeaderHidden(true);
  view_->setRootIsDecorated(false);
  view_->setItemsExpandable(false);
  view_->setUniformRowHeights(false);
  view_->setAlternatingRowColors(true);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setIndentation(0);

  // The delegate's favourite toggle is re-emitted as this widget's own signal.
  delegate_ = std::make_unique<PlaybackHistoryRowDelegate>(
      services_.tiles, services_.alerts,
      PlaybackHistoryRowActions{services_.openTrackURL,
                                [this](const std::shared_ptr<PlayedTrack>& entry) { Q_EMIT toggleFavorite(entry); }},
      view_);
  view_->setItemDelegate(delegate_.get());
  delegate_->attach(*view_);

  connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
    // Current-index changes made during a rebuild come from the list itself, not the user, and are
    // not reported.
    if (rebuilding_) return;
    const auto entry = current.data(HistoryRowRole::entry).value<std::shared_ptr<PlayedTrack>>();
    const auto id = entry ? std::optional(entry->persistentModelID()) : std::nullopt;
    // The same id, including none followed by none, emits nothing.
    if (id == selectedTrackID_) return;
    selectedTrackID_ = id;
    Q_EMIT selectedTrackChanged();
  });
  connect(view_, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
    // An activated row that is neither an entry nor a day header is the older row.
    if (index.data(HistoryRowRole::entry).isNull() && !index.data(HistoryRowRole::dayHeader).toBool() &&
        showsOlderButton_) {
      Q_EMIT showOlder();
    }
  });
  connect(&services_.navigation, &PlaybackHistoryNavigation::focusRequestChanged, this, [this] {
    // A request that arrives before the first show waits for showEvent.
    if (hasAppeared_) handleFocusRequest();
  });
  // This builds the first query and rows from the default state.
  replaceQuery();
}

PlaybackHistoryList::~PlaybackHistoryList() = default;

void PlaybackHistoryList::setState(const PlaybackHistoryListState& state) {
  if (state == state_) return;
  // Changes only to showsStation or showsDevice keep the query and just rebuild.
  const bool queryChanges =
      state.selection != state_.selection || state.searchText != state_.searchText || state.limit != state_.limit;
  state_ = state;
  delegate_->setShowsStation(state_.showsStation);
  delegate_->setShowsDevice(state_.showsDevice);
  if (queryChanges) {
    replaceQuery();
  } else {
    rebuild();
  }
}

void PlaybackHistoryList::setFavoritedEntries(const PlayedTracks& favorites) {
  // The raw list backs fetched() for favourites; the one-per-song list feeds the rows.
  favorites_ = favorites;
  uniqueFavorites_ = uniqueFavorites(favorites_);
  auto keys = favoriteSongKeys(favorites_);
  // The model is told only when the key set changes, which avoids needless dataChanged checks.
  if (keys != favoriteKeys_) {
    favoriteKeys_ = std::move(keys);
    model_->setFavoriteKeys(favoriteKeys_);
  }
  // The favourites selection has no live query, so the new favourites are its answer.
  if (state_.selection.kind() == StationSelection::Kind::favorites) queryAnswered();
}

void PlaybackHistoryList::setSelectedTrackID(std::optional<platform::PersistentIdentifier> id) {
  selectedTrackID_ = std::move(id);
  // No selectedTrackChanged is emitted here; the caller already knows the id.
  selectRowOf(selectedTrackID_);
}

bool PlaybackHistoryList::showsPlaceholder() const { return stack_->currentWidget() == placeholder_; }

void PlaybackHistoryList::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (hasAppeared_) return;
  hasAppeared_ = true;
  handleFocusRequest();
}

void PlaybackHistoryList::replaceQuery() {
  if (state_.selection.kind() == StationSelection::Kind::favorites) {
    // With no query, fetched() falls back to favorites_.
    query_.reset();
  } else {
    query_ = std::make_unique<LiveQuery<PlayedTrack>>(
        services_.container, historyFetchDescriptor(state_.selection, state_.searchText, state_.limit));
    // The callback captures this; the query is owned by this widget and goes with it.
    query_->onResultsChanged = [this] { queryAnswered(); };
  }
  // This is called at once, so the rows change without waiting for the first callback.
  queryAnswered();
}

const PlayedTracks& PlaybackHistoryList::fetched() const { return query_ ? query_->results() : favorites_; }

void PlaybackHistoryList::queryAnswered() {
  std::vector<platform::PersistentIdentifier> ids;
  ids.reserve(fetched().size());
  for (const auto& entry : fetched()) ids.push_back(entry->persistentModelID());
  // The first answer only records the ids. rowsChanged fires only when the id list differs from
  // the last answer; the same ids in the same order emit nothing.
  const bool changed = fetchedIDs_ && *fetchedIDs_ != ids;
  fetchedIDs_ = std::move(ids);
  rebuild();
  if (changed) Q_EMIT rowsChanged();
}

void PlaybackHistoryList::rebuild() {
  // The favourites selection uses uniqueFavorites_, worked out once in setFavoritedEntries.
  auto content = query_ ? historyListContent(query_->results(), state_.selection, state_.searchText, state_.limit)
                        : favoritesListContent(uniqueFavorites_, state_.searchText);
  visibleTracks_ = std::move(content.visibleTracks);
  showsOlderButton_ = content.showsOlderButton;

  rebuilding_ = true;
  // The scroll position is saved before the model reset moves it.
  const int scrollPosition = view_->verticalScrollBar() ? view_->verticalScrollBar()->value() : 0;
  std::vector<HistoryListSection> sections;
  const QTimeZone zone = QTimeZone::systemTimeZone();
  const QLocale locale;
  for (auto& group : PlaybackHistoryPresentation::dayGroups(visibleTracks_, zone)) {
    sections.push_back({dayHeaderText(group.day, zone, locale), std::move(group.tracks)});
  }
  // An empty list shows no older row even when more plays exist; the placeholder is shown instead.
  const bool hasOlderRow = showsOlderButton_ && !visibleTracks_.empty();
  QPushButton* button = nullptr;
  if (hasOlderRow) {
    // The button is given to the view by setIndexWidget below, which takes ownership of it.
    button = new QPushButton(QStringLiteral("Show Older Plays"));
    button->setObjectName("showOlderPlays");
    button->setFocusPolicy(Qt::NoFocus);
    button->setContentsMargins(0, kShowOlderPadding, 0, kShowOlderPadding);
    connect(button, &QPushButton::clicked, this, &PlaybackHistoryList::showOlder);
    // The row height is the button's hint plus padding above and below: a hint of 24 gives 40.
    model_->setOlderRowSize(QSize(0, button->sizeHint().height() + 2 * kShowOlderPadding));
  }
  model_->reset(std::move(sections), hasOlderRow, favoriteKeys_);
  // The widget is set after the reset, because the older row's index exists only from then on.
  if (button) view_->setIndexWidget(model_->olderRowIndex(), button);
  // Every section open; unlike expandAll, this does not visit each entry row.
  view_->expandToDepth(0);
  selectRowOf(selectedTrackID_);
  // Selection is restored first, then the saved scroll position, so selecting does not leave the
  // view moved.
  view_->verticalScrollBar()->setValue(scrollPosition);
  // The flag is cleared only after the view has settled.
  rebuilding_ = false;

  if (visibleTracks_.empty()) {
    // Without a search, the placeholder has a title and no hint line.
    placeholder_->show("magnifyingglass", placeholderTitle(state_.searchText),
                       state_.searchText.empty() ? QString() : QStringLiteral("Check the spelling or try a new search."));
    stack_->setCurrentWidget(placeholder_);
  } else {
    stack_->setCurrentWidget(view_);
  }
}

QModelIndex PlaybackHistoryList::indexOf(const platform::PersistentIdentifier& id) const {
  // This scans every section and row in order and returns the first entry with the id; no match
  // gives an invalid index.
  for (int section = 0; section < model_->rowCount(); ++section) {
    const QModelIndex header = model_->index(section, 0);
    for (int row = 0; row < model_->rowCount(header); ++row) {
      const QModelIndex index = model_->index(row, 0, header);
      const auto entry = index.data(HistoryRowRole::entry).value<std::shared_ptr<PlayedTrack>>();
      if (entry && entry->persistentModelID() == id) return index;
    }
  }
  return {};
}

void PlaybackHistoryList::selectRowOf(const std::optional<platform::PersistentIdentifier>& id) {
  const QModelIndex index = id ? indexOf(*id) : QModelIndex();
  // An outer true value, as when called from rebuild, is kept rather than cleared.
  const bool wasRebuilding = rebuilding_;
  rebuilding_ = true;
  if (index.isValid()) {
    // ClearAndSelect replaces both the current index and the selection with this row.
    view_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  } else {
    view_->selectionModel()->clearSelection();
  }
  rebuilding_ = wasRebuilding;
}

void PlaybackHistoryList::handleFocusRequest() {
  const auto request = services_.navigation.focusRequest();
  if (!request) return;
  // setSelectedTrackID does not emit, so the change is announced here.
  setSelectedTrackID(request->trackID);
  Q_EMIT selectedTrackChanged();
  // The request is consumed so it is not handled again.
  services_.navigation.consume(*request);
  // Scrolling is posted instead of done now. The row is looked up again when the post runs, and
  // nothing happens if it is gone.
  services_.mainThread.post(this, [this, id = request->trackID] {
    const QModelIndex index = indexOf(id);
    if (index.isValid()) view_->scrollTo(index, QAbstractItemView::PositionAtCenter);
  });
}

}  // namespace tovalune
