#pragma once

// The item-model roles through which a history list hands its rows to the row delegate.

#include <QMetaType>

#include <memory>

#include "library/played_track.h"

namespace tovalune::HistoryRowRole {

// std::shared_ptr<PlayedTrack>; absent on rows that are no entry (day headers, buttons).
inline constexpr int entry = Qt::UserRole + 1;
// bool: the entry's song is a favourite.
inline constexpr int isFavorite = Qt::UserRole + 2;
// bool: a day's section header.
inline constexpr int dayHeader = Qt::UserRole + 3;

}  // namespace tovalune::HistoryRowRole

Q_DECLARE_METATYPE(std::shared_ptr<tovalune::PlayedTrack>)
