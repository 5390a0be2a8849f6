/*
 * Builds the first-run station chooser: a header with the set picker, a stack that holds either
 * the suggestion list or an empty state, and a footer of action buttons. The view's state is the
 * chosen set id and the set of ticked station UUIDs. Every change to that state, and every store
 * or player change, goes through refresh(), which rebuilds the model rows and sets the Add
 * button's text and enabled state. addSelectedStations inserts the ticked suggestions, saves, and
 * then either reports the count or shows the save alert. An event filter on the list makes Space
 * tick a row and Return press Add.
 */
#include "stations/station_chooser_view.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "library/model_container.h"
#include "library/radio_station.h"
#include "stations/directory_station_row.h"
#include "stations/empty_state_view.h"
#include "stations/save_error_alert.h"
#include "stations/station_list_operations.h"
#include "stations/station_player_state.h"
#include "stations/station_preview_banner.h"
#include "stations/suggested_station_delegate.h"
#include "stations/suggested_station_model.h"
#include "stations/view_parts.h"

namespace tovalune::stations {
namespace {

// The first number goes into %1 and the plural suffix into %2. For example, 0 gives "Add Selected
// Stations", 1 gives "Add 1 Station" and 3 gives "Add 3 Stations".
QString addButtonTitle(std::size_t count)
{
    if (count == 0)
        return QObject::tr("Add Selected Stations");
    return QObject::tr("Add %1 Station%2").arg(count).arg(count == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

// The given ticks are kept as passed in; only selectSet() replaces them with a set's preselected
// stations. The connections and refresh() come last because refresh() uses the banner, model,
// stack and Add button built above.
StationChooserView::StationChooserView(StationChooserServices services, SuggestedStations suggestions,
                                       std::string selectedSetID, std::set<std::string> selectedUUIDs,
                                       StationChooserActions actions, QWidget* parent)
    : QWidget(parent),
      services_(services),
      suggestions_(std::move(suggestions)),
      selectedSetID_(std::move(selectedSetID)),
      selectedUUIDs_(std::move(selectedUUIDs)),
      actions_(std::move(actions))
{
    setObjectName(QStringLiteral("stationChooserView"));
    setFixedSize(kSize);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The banner's stop control goes straight to the stopPreview callback, when one is set.
    banner_ = new StationPreviewBanner([this] {
        if (actions_.stopPreview)
            actions_.stopPreview();
    });
    layout->addWidget(banner_);
    bannerDivider_ = divider();
    layout->addWidget(bannerDivider_);
    layout->addWidget(buildHeader());
    layout->addWidget(divider());

    content_ = new QStackedWidget;
    // The model is parented to the view. The list and the stack are reparented when they are added
    // to the layout.
    model_ = new SuggestedStationModel(this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("chooserStations"));
    list_->setModel(model_);
    // Ticks live in the model rows, not in the view's selection. The current index is still used,
    // to tell Space which row to toggle.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setAlternatingRowColors(true);
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows take the list's width; nothing scrolls sideways.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->installEventFilter(this);
    // Row clicks are routed back into setSelected() and togglePreview(), so each tick or preview
    // request ends in a refresh().
    delegate_ = new SuggestedStationDelegate(
        *model_,
        SuggestedStationRowActions{
            .setSelected = [this](const SuggestedStation& station, bool selected) {
                setSelected(station.stationUUID, selected);
            },
            .togglePreview = [this](const SuggestedStation& station) { togglePreview(station); },
        },
        *list_);
    list_->setItemDelegate(delegate_);
    // This view is shown in place of the list when currentSet() finds no set for the chosen id.
    noSuggestions_ = new EmptyStateView("dot.radiowaves.left.and.right", tr("No Suggestions"),
                                        tr("Find a station in the directory or add a stream URL instead."));
    content_->addWidget(list_);
    content_->addWidget(noSuggestions_);
    layout->addWidget(content_, 1);
    layout->addWidget(divider());
    layout->addWidget(buildFooter());

    setTabOrder(picker_, list_);
    setTabOrder(list_, addManually_);
    setTabOrder(addManually_, findMore_);
    setTabOrder(findMore_, skip_);
    setTabOrder(skip_, add_);

    // Refreshing on these signals keeps each row's stored-station match and preview flag up to
    // date.
    connect(&services_.container, &ModelContainer::storeChanged, this, &StationChooserView::refresh);
    connect(&services_.player, &StationPlayerState::changed, this, &StationChooserView::refresh);
    refresh();
    // Gives the list a current row at once, so Space works before any click.
    if (model_->rowCount() > 0)
        list_->setCurrentIndex(model_->index(0));
}

StationChooserView::~StationChooserView() = default;

QWidget* StationChooserView::buildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 20, 20, 12);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* title = new QLabel(tr("Start with a few stations"));
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    texts->addWidget(title);
    auto* subtitle = new QLabel(tr("A short list for your language and region, with a few from around the world. "
                                   "Everything can be renamed, reordered, or removed later."));
    subtitle->setWordWrap(true);
    QPalette secondary = subtitle->palette();
    QColor colour = secondary.color(QPalette::WindowText);
    colour.setAlphaF(0.6);
    secondary.setColor(QPalette::WindowText, colour);
    subtitle->setPalette(secondary);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    row->addSpacing(8);

    picker_ = new QComboBox;
    picker_->setObjectName(QStringLiteral("chooserSetPicker"));
    picker_->setAccessibleName(tr("Station set"));
    for (const auto& set : suggestions_.sets)
        picker_->addItem(QString::fromStdString(set.title), QString::fromStdString(set.id));
    // findData() returns -1 for an unknown id, which leaves the picker with no item shown.
    picker_->setCurrentIndex(picker_->findData(QString::fromStdString(selectedSetID_)));
    // QComboBox emits activated only for user choices. The setCurrentIndex() in selectSet()
    // therefore does not loop back into selectSet().
    connect(picker_, &QComboBox::activated, this,
            [this](int index) { selectSet(picker_->itemData(index).toString().toStdString()); });
    row->addWidget(picker_, 0, Qt::AlignTop);
    return header;
}

QWidget* StationChooserView::buildFooter()
{
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 14, 20, 14);
    row->setSpacing(12);
    // The button takes a pointer to a member of StationChooserActions and reads that callback at
    // click time. A callback that is empty at that moment is skipped.
    const auto button = [&](const QString& title, const char* name, std::function<void()> StationChooserActions::*action) {
        auto* made = new QPushButton(title);
        made->setObjectName(QString::fromLatin1(name));
        // Turning off autoDefault leaves the Add button as the only default button.
        made->setAutoDefault(false);
        connect(made, &QPushButton::clicked, this, [this, action] {
            if (actions_.*action)
                (actions_.*action)();
        });
        return made;
    };
    addManually_ = button(tr("Add Stream Manually…"), "chooserAddManually", &StationChooserActions::addManually);
    findMore_ = button(tr("Find More Stations…"), "chooserFindMore", &StationChooserActions::findMore);
    skip_ = button(tr("Skip"), "chooserSkip", &StationChooserActions::skip);
    add_ = new QPushButton;
    add_->setObjectName(QStringLiteral("chooserAddSelected"));
    add_->setDefault(true);
    connect(add_, &QPushButton::clicked, this, &StationChooserView::addSelectedStations);
    // The window is no dialog: Return reaches the default button through shortcuts.
    for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        // The shortcut is active only while focus is inside this view.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this] {
            if (add_->isEnabled())
                add_->click();
        });
    }
    row->addWidget(addManually_);
    row->addWidget(findMore_);
    row->addStretch(1);
    row->addWidget(skip_);
    row->addWidget(add_);
    return footer;
}

// A linear search by id. Each call returns a fresh copy widened by addingInternationalAnchors(),
// so callers in one refresh each build their own copy.
std::optional<SuggestedStationSet> StationChooserView::currentSet() const
{
    for (const auto& set : suggestions_.sets) {
        if (set.id == selectedSetID_)
            return set.addingInternationalAnchors(suggestions_);
    }
    return std::nullopt;
}

std::vector<std::shared_ptr<RadioStation>> StationChooserView::storedStations() const
{
    // Reads the stored stations from the main context on every call, so the result reflects saves
    // made since the last call.
    return StationListOperations(services_.container.mainContext()).stations();
}

bool StationChooserView::isPreviewing(const SuggestedStation& station) const
{
    const auto url = services_.player.currentStreamURL();
    // Matches only during a preview, so normal playback of the same stream never marks a row. The
    // current URL is parsed before it is compared with the suggestion's URL.
    return services_.player.isPreviewing() && url && net::Url::parse(*url) == station.url;
}

std::size_t StationChooserView::pendingStationCount() const
{
    const auto set = currentSet();
    if (!set)
        return 0;
    const auto stored = storedStations();
    // Counts stations that are ticked and not already stored. For example, 5 ticked with 2 already
    // in the library gives 3, and the button reads "Add 3 Stations".
    return static_cast<std::size_t>(std::count_if(set->stations.begin(), set->stations.end(), [&](const auto& station) {
        return selectedUUIDs_.contains(station.stationUUID) &&
               configuredStationFor(stored, station.directoryRecord()) == nullptr;
    }));
}

void StationChooserView::selectSet(const std::string& setID)
{
    // Choosing the set that is already shown returns early, so the user's ticks survive.
    if (setID == selectedSetID_)
        return;
    selectedSetID_ = setID;
    // A switch drops every tick, then ticks the new set's preselected stations.
    selectedUUIDs_.clear();
    if (const auto set = currentSet()) {
        for (const auto& station : set->preselectedStations())
            selectedUUIDs_.insert(station.stationUUID);
    }
    const int index = picker_->findData(QString::fromStdString(setID));
    // Keeps the picker in step when the switch comes from code rather than from the picker itself.
    if (picker_->currentIndex() != index)
        picker_->setCurrentIndex(index);
    refresh();
    if (model_->rowCount() > 0)
        list_->setCurrentIndex(model_->index(0));
}

void StationChooserView::setSelected(const std::string& stationUUID, bool selected)
{
    // std::set makes a repeated insert or the erase of a missing UUID a no-op; refresh() runs
    // either way.
    if (selected)
        selectedUUIDs_.insert(stationUUID);
    else
        selectedUUIDs_.erase(stationUUID);
    refresh();
}

void StationChooserView::togglePreview(const SuggestedStation& station)
{
    // The same control starts and stops the preview: it stops this station when it is the one
    // previewing, and otherwise asks for a preview of its directory record.
    if (isPreviewing(station)) {
        if (actions_.stopPreview)
            actions_.stopPreview();
    } else if (actions_.preview) {
        actions_.preview(station.directoryRecord());
    }
}

void StationChooserView::addSelectedStations()
{
    const auto set = currentSet();
    if (!set)
        return;
    // The working list grows with each insertion, so later suggestions are matched against
    // stations inserted earlier in this loop.
    auto list = storedStations();
    ModelContext& context = services_.container.mainContext();
    std::size_t count = 0;
    for (const auto& station : set->stations) {
        if (!selectedUUIDs_.contains(station.stationUUID))
            continue;
        // Only insertions that report inserted are counted. For example, 4 ticked with 1 matching
        // a stored station gives a count of 3.
        const auto insertion = RadioStation::insertFromDirectory(station.directoryRecord(), context, list, set->checkedOn);
        if (insertion.inserted) {
            // The next suggestion matches against this one and is numbered after it.
            list.push_back(insertion.station);
            ++count;
        }
    }
    // The save runs even when nothing was inserted. On failure, didAdd is not called and the error
    // message goes to the alert, with this view as its window.
    const auto status = context.save();
    if (!status.ok()) {
        saveAlert_.show(services_.alerts, *this, status.error().message);
        return;
    }
    if (actions_.didAdd)
        actions_.didAdd(count);
}

void StationChooserView::refresh()
{
    const StationPlayerState& player = services_.player;
    // The banner and its divider are shown and hidden together, following the preview state.
    banner_->setVisible(player.isPreviewing());
    bannerDivider_->setVisible(player.isPreviewing());
    banner_->setStationName(player.currentStationName());

    const auto set = currentSet();
    const auto stored = storedStations();
    std::vector<SuggestedStationRow> rows;
    if (set) {
        for (const auto& station : set->stations) {
            // Builds one row per suggestion of the set, holding the suggestion, its stored station
            // (null when not stored), whether it is ticked, and whether it is previewing.
            rows.push_back(SuggestedStationRow{station, configuredStationFor(stored, station.directoryRecord()),
                                               selectedUUIDs_.contains(station.stationUUID), isPreviewing(station)});
        }
    }
    model_->setRows(std::move(rows));
    // With no set, the rows stay empty and the empty state is shown.
    content_->setCurrentWidget(set ? static_cast<QWidget*>(list_) : noSuggestions_);
    const std::size_t pending = pendingStationCount();
    add_->setText(addButtonTitle(pending));
    // The pending count drives both the label and whether Return and clicks can add.
    add_->setEnabled(pending > 0);
}

bool StationChooserView::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the list are handled here; every other event passes through to QWidget.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QModelIndex current = list_->currentIndex();
        // Space with no modifiers toggles the current row through the delegate. It is consumed
        // even when there is no current row, so the list never acts on it.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            if (const auto row = current.isValid() ? model_->row(current.row()) : std::nullopt)
                delegate_->toggleSelection(*row);
            return true;
        }
        // Return and Enter press Add only when it is enabled. Both keys are consumed either way,
        // so the list view does not handle them.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (add_->isEnabled())
                add_->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tovalune::stations
