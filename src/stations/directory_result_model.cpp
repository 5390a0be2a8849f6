/*
 * Holds the directory's station groups and one Context shared by all rows. row() combines a group
 * with the context into a fresh DirectoryRowState on each call; the delegate and data() both read
 * that. New results reset the model only when they differ, and a new context marks every row
 * changed.
 */
#include "stations/directory_result_model.h"

namespace tovalune::stations {

void DirectoryResultModel::setResults(std::vector<RadioBrowserStationGroup> results)
{
    // Equal results skip the reset, so views keep their selection and scroll position.
    if (results == results_)
        return;
    beginResetModel();
    results_ = std::move(results);
    endResetModel();
}

void DirectoryResultModel::setContext(Context context)
{
    context_ = std::move(context);
    // With no rows there is nothing to signal, and index(0)..index(-1) would not be a valid range.
    if (!results_.empty())
        Q_EMIT dataChanged(index(0), index(static_cast<int>(results_.size()) - 1));
}

std::optional<DirectoryRowState> DirectoryResultModel::row(int index) const
{
    if (index < 0 || index >= static_cast<int>(results_.size()))
        return std::nullopt;
    const RadioBrowserStationGroup& group = results_[static_cast<std::size_t>(index)];
    return DirectoryRowState{group, context_.configuredStation,
                             previewingMember(group, context_.isPreviewing, context_.currentStreamURL),
                             context_.previewFailed};
}

int DirectoryResultModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invalid root has rows.
    return parent.isValid() ? 0 : static_cast<int>(results_.size());
}

QVariant DirectoryResultModel::data(const QModelIndex& index, int role) const
{
    // An index outside the list gives an empty QVariant for every role.
    const auto state = row(index.row());
    if (!state)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(state->group.station.name);
    case Qt::AccessibleTextRole: {
        // The painted row reads as its name, its warning and its stored state.
        QString text = QString::fromStdString(state->group.station.name);
        if (!state->group.station.lastCheckOK)
            text += QStringLiteral(", ") + tr("Directory check failed");
        if (storedStation(*state))
            text += QStringLiteral(", ") + tr("Added");
        return text;
    }
    case Qt::ToolTipRole:
        return QString::fromStdString(rowToolTip(*state));
    default:
        return {};
    }
}

}  // namespace tovalune::stations
