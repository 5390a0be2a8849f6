#pragma once

// A centred empty state of the history views: a large symbol, a title and a
// description, as plain text.

#include <QWidget>

#include <string>

class QLabel;

namespace tovalune {

class HistoryEmptyState final : public QWidget {
  Q_OBJECT

 public:
  explicit HistoryEmptyState(QWidget* parent = nullptr);

  void show(std::string symbol, const QString& title, const QString& description);
  QString title() const;
  QString description() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void updateSymbol();

  std::string symbol_;
  QLabel* symbolLabel_;
  QLabel* title_;
  QLabel* description_;
};

}  // namespace tovalune
