#pragma once

// A centred empty state: a large symbol, a title, an optional description and an
// optional action button. Texts are plain text.

#include <QWidget>

#include <string_view>

class QLabel;
class QPushButton;

namespace tovalune::stations {

class EmptyStateView final : public QWidget {
    Q_OBJECT

public:
    EmptyStateView(std::string_view symbol, const QString& title, const QString& description = {},
                   const QString& actionTitle = {}, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setDescription(const QString& description);
    QString title() const;
    // Adds a widget under the description (a second description line, for one).
    void addDetail(QWidget* widget);
    // None when the state has no action.
    QPushButton* actionButton() const { return action_; }

private:
    QLabel* title_;
    QLabel* description_;
    QPushButton* action_ = nullptr;
};

}  // namespace tovalune::stations
