#include "history/history_list_model.h"

#include "history/history_row_roles.h"

namespace tovalune {

void HistoryListModel::reset(std::vector<HistoryListSection> sections, bool hasOlderRow,
                             const std::set<std::string>& favoriteKeys) {
  beginResetModel();
  sections_.clear();
  sections_.reserve(sections.size());
  for (auto& section : sections) {
    Section row{std::move(section.title), std::move(section.tracks), {}, {}};
    row.keys.reserve(row.tracks.size());
    row.isFavorite.reserve(row.tracks.size());
    for (const auto& entry : row.tracks) {
      row.keys.push_back(entry->identity());
      row.isFavorite.push_back(favoriteKeys.contains(row.keys.back()));
    }
    sections_.push_back(std::move(row));
  }
  hasOlderRow_ = hasOlderRow;
  endResetModel();
}

void HistoryListModel::setFavoriteKeys(const std::set<std::string>& favoriteKeys) {
  for (std::size_t s = 0; s < sections_.size(); ++s) {
    Section& section = sections_[s];
    for (std::size_t row = 0; row < section.tracks.size(); ++row) {
      const bool isFavorite = favoriteKeys.contains(section.keys[row]);
      if (section.isFavorite[row] == isFavorite) continue;
      section.isFavorite[row] = isFavorite;
      const QModelIndex changed = index(static_cast<int>(row), 0, index(static_cast<int>(s), 0));
      Q_EMIT dataChanged(changed, changed, {HistoryRowRole::isFavorite});
    }
  }
}

QModelIndex HistoryListModel::olderRowIndex() const {
  return hasOlderRow_ ? index(static_cast<int>(sections_.size()), 0) : QModelIndex();
}

const HistoryListModel::Section* HistoryListModel::sectionOf(const QModelIndex& index) const {
  const quintptr id = index.internalId();
  return id == kTopLevel || id > sections_.size() ? nullptr : &sections_[id - 1];
}

QModelIndex HistoryListModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return {};
  if (!parent.isValid()) {
    return row < rowCount() ? createIndex(row, 0, kTopLevel) : QModelIndex();
  }
  if (parent.internalId() != kTopLevel || parent.row() >= static_cast<int>(sections_.size())) return {};
  const Section& section = sections_[static_cast<std::size_t>(parent.row())];
  if (row >= static_cast<int>(section.tracks.size())) return {};
  return createIndex(row, 0, static_cast<quintptr>(parent.row()) + 1);
}

QModelIndex HistoryListModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == kTopLevel) return {};
  return createIndex(static_cast<int>(child.internalId() - 1), 0, kTopLevel);
}

int HistoryListModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(sections_.size()) + (hasOlderRow_ ? 1 : 0);
  if (parent.internalId() != kTopLevel || parent.row() >= static_cast<int>(sections_.size())) return 0;
  return static_cast<int>(sections_[static_cast<std::size_t>(parent.row())].tracks.size());
}

int HistoryListModel::columnCount(const QModelIndex&) const { return 1; }

QVariant HistoryListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (const Section* section = sectionOf(index)) {
    const auto row = static_cast<std::size_t>(index.row());
    switch (role) {
      case Qt::DisplayRole:
      case Qt::EditRole:
        return QString::fromStdString(section->tracks[row]->displayTitle());
      case HistoryRowRole::entry:
        return QVariant::fromValue(section->tracks[row]);
      case HistoryRowRole::isFavorite:
        return bool(section->isFavorite[row]);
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
  if (role == Qt::SizeHintRole && olderRowSize_.isValid()) return olderRowSize_;
  return {};
}

Qt::ItemFlags HistoryListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  if (index.internalId() == kTopLevel && index.row() < static_cast<int>(sections_.size())) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

}  // namespace tovalune
