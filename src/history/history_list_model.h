#pragma once

// The rows of the History list as an item model: one top-level row per day section with
// the section's entries as children, then, when asked for, the row of "Show Older Plays".
// The rows are read from the sections on demand, so a list of thousands of entries makes
// no item per row. Main thread only.

#include <QAbstractItemModel>
#include <QSize>
#include <QString>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "history/favorite_songs.h"
#include "library/played_track.h"

namespace tovalune {

struct HistoryListSection {
  QString title;
  PlayedTracks tracks;
};

class HistoryListModel final : public QAbstractItemModel {
 public:
  using QAbstractItemModel::QAbstractItemModel;

  // Replaces every row; `favoriteKeys` are the song keys of the favourites.
  void reset(std::vector<HistoryListSection> sections, bool hasOlderRow, const std::set<std::string>& favoriteKeys);
  // Sets which rows show a filled heart.
  void setFavoriteKeys(const std::set<std::string>& favoriteKeys);
  // The height of the "Show Older Plays" row.
  void setOlderRowSize(QSize size) { olderRowSize_ = size; }
  // The index of the row "Show Older Plays", invalid when there is none.
  QModelIndex olderRowIndex() const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  // A row's song key is found when the row is first asked whether it is a favourite,
  // which only shown rows are.
  struct Section {
    QString title;
    PlayedTracks tracks;
    mutable std::vector<std::optional<std::string>> keys;
  };
  // Top-level rows carry 0; an entry row carries its section's row plus one.
  static constexpr quintptr kTopLevel = 0;
  const Section* sectionOf(const QModelIndex& index) const;
  bool isFavorite(const Section& section, std::size_t row) const;

  std::vector<Section> sections_;
  bool hasOlderRow_ = false;
  QSize olderRowSize_;
  std::set<std::string> favoriteKeys_;
};

}  // namespace tovalune
