/*
 * Serves the History list's two-level tree from day sections held in memory. A top-level index
 * carries internal id kTopLevel, and an entry index carries its section's row plus one. index,
 * parent, rowCount, sectionOf and flags all decode that id the same way. reset replaces everything
 * inside a model reset. setFavoriteKeys signals only the heart role, and only for rows whose key
 * isFavorite has already worked out.
 */
#include "history/history_list_model.h"

#include "history/history_row_roles.h"

#include <utility>

namespace tovalune {

void HistoryListModel::reset(std::vector<HistoryListSection> sections, bool hasOlderRow,
                             const std::set<std::string>& favoriteKeys) {
  beginResetModel();
  sections_.clear();
  // Each section gets a keys vector with one empty slot per row, so song keys are worked out
  // lazily.
  sections_.reserve(sections.size());
  for (auto& section : sections) {
    const std::size_t rows = section.tracks.size();
    sections_.push_back(Section{std::move(section.title), std::move(section.tracks),
                                std::vector<std::optional<std::string>>(rows)});
  }
  hasOlderRow_ = hasOlderRow;
  // The set is copied; later changes must go through setFavoriteKeys to reach the view.
  favoriteKeys_ = favoriteKeys;
  endResetModel();
}

void HistoryListModel::setFavoriteKeys(const std::set<std::string>& favoriteKeys) {
  // The old set is kept so that each row's membership can be compared before and after.
  const std::set<std::string> previous = std::exchange(favoriteKeys_, favoriteKeys);
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    const Section& section = sections_[s];
    for (std::size_t row = 0; row < section.tracks.size(); ++row) {
      // A row not asked yet has nothing to take back.
      const auto& key = section.keys[row];
      // A row whose favourite state did not change gets no dataChanged signal.
      if (!key || previous.contains(*key) == favoriteKeys_.contains(*key)) continue;
      // The child index is built under the section's top-level index, so its id is s plus one.
      const QModelIndex changed = index(static_cast<int>(row), 0, index(static_cast<int>(s), 0));
      Q_EMIT dataChanged(changed, changed, {HistoryRowRole::isFavorite});
    }
  }
}

bool HistoryListModel::isFavorite(const Section& section, std::size_t row) const {
  auto& key = section.keys[row];
  // keys is mutable, so this const read fills the cache: the first call computes the identity, and
  // later calls reuse it.
  if (!key) key = section.tracks[row]->identity();
  return favoriteKeys_.contains(*key);
}

QModelIndex HistoryListModel::olderRowIndex() const {
  // The older row follows the last section; with 3 sections it is top-level row 3.
  return hasOlderRow_ ? index(static_cast<int>(sections_.size()), 0) : QModelIndex();
}

const HistoryListModel::Section* HistoryListModel::sectionOf(const QModelIndex& index) const {
  const quintptr id = index.internalId();
  // Id 0 means a top-level row, and id n means sections_[n - 1] (id 2 gives the second section);
  // an id past the sections gives null.
  return id == kTopLevel || id > sections_.size() ? nullptr : &sections_[id - 1];
}

QModelIndex HistoryListModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) {
    // rowCount includes the older row, so row == sections_.size() is valid only while that row
    // exists.
    return row < rowCount() ? createIndex(row, 0, kTopLevel) : QModelIndex();
  }
  // Only section headers have children; entries and the older row have none.
  if (parent.internalId() != kTopLevel || parent.row() >= static_cast<int>(sections_.size())) return {};
  const Section& section = sections_[static_cast<std::size_t>(parent.row())];
  if (row >= static_cast<int>(section.tracks.size())) return {};
  return createIndex(row, 0, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex HistoryListModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == kTopLevel) return {};
  // The parent's row is the id minus one: id 3 gives top-level row 2.
  return createIndex(static_cast<int>(child.internalId() - 1), 0, kTopLevel);
}

int HistoryListModel::rowCount(const QModelIndex& parent) const {
  // For example, 4 sections plus the older row give 5 top-level rows.
  if (!parent.isValid()) return static_cast<int>(sections_.size()) + (hasOlderRow_ ? 1 : 0);
  if (parent.internalId() != kTopLevel || parent.row() >= static_cast<int>(sections_.size())) return 0;
  return static_cast<int>(sections_[static_cast<std::size_t>(parent.row())].tracks.size());
}

int HistoryListModel::columnCount(const QModelIndex&) const { return 1; }

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  // Entry rows are tried first, then day headers; whatever is left is the older row.
  if (const Section* section = sectionOf(index)) {
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        return QString::fromStdString(section->tracks[row]->displayTitle());
      case HistoryRowRole::entry:
        return QVariant::fromValue(section->tracks[row]);
      case HistoryRowRole::isFavorite:
        return isFavorite(*section, row);
      default:
        return {};
    }
  }
  if (index.row() < static_cast<int>(sections_.size())) {
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        return sections_[static_cast<std::size_t>(index.row())].title;
      case HistoryRowRole::dayHeader:
        return true;
      default:
        return {};
    }
  }
  // The older row answers only the size hint, and only once a valid size has been set.
  if (role == Qt::SizeHintRole && olderRowSize_.isValid()) return olderRowSize_;
  return {};
}

Qt::ItemFlags HistoryListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  // Day headers can be neither selected nor activated; entries and the older row can.
  if (index.internalId() == kTopLevel && index.row() < static_cast<int>(sections_.size())) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace tovalune
