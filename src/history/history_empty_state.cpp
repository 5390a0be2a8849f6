/*
 * A centred Qt widget that stacks a symbol, a larger demi-bold title and a description between two
 * stretches. show stores the symbol name and the texts. updateSymbol draws the symbol in the
 * window text colour at kSecondaryOpacity and gives the description the same faded colour. It runs
 * again on every palette change, so the colours follow a change of theme.
 */
#include "history/history_empty_state.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "history/history_symbols.h"

namespace tovalune {

namespace {

constexpr int kEmptyStateSymbolSize = 40;
constexpr double kTitleScale = 1.4;

QLabel* plainLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  // Plain text stops the title and description from being read as rich-text markup.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

}  // namespace

HistoryEmptyState::HistoryEmptyState(QWidget* parent)
    : QWidget(parent), symbolLabel_(new QLabel(this)), title_(plainLabel(this)), description_(plainLabel(this)) {
  setObjectName("emptyState");
  title_->setObjectName("emptyStateTitle");
  description_->setObjectName("emptyStateDescription");
  QFont titleFont = title_->font();
  // E.g. a 10-point base font becomes 14 points.
  titleFont.setPointSizeF(titleFont.pointSizeF() * kTitleScale);
  titleFont.setWeight(QFont::DemiBold);
  title_->setFont(titleFont);
  symbolLabel_->setAlignment(Qt::AlignCenter);
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addWidget(symbolLabel_);
  layout->addWidget(title_);
  layout->addWidget(description_);
  layout->addStretch();
}

void HistoryEmptyState::show(std::string symbol, const QString& title, const QString& description) {
  symbol_ = std::move(symbol);
  title_->setText(title);
  description_->setText(description);
  // An empty description is hidden, so it adds no space under the title.
  description_->setVisible(!description.isEmpty());
  updateSymbol();
}

QString HistoryEmptyState::title() const { return title_->text(); }
QString HistoryEmptyState::description() const { return description_->text(); }

void HistoryEmptyState::changeEvent(QEvent* event) {
  // The base handler runs first, so palette() already holds the new colours.
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) updateSymbol();
}

void HistoryEmptyState::updateSymbol() {
  QColor colour = palette().color(QPalette::WindowText);
  colour.setAlphaF(kSecondaryOpacity);
  // The icon is requested and drawn to a pixmap at the same 40-pixel size.
  symbolLabel_->setPixmap(symbolIcon(symbol_, colour, kEmptyStateSymbolSize).pixmap(kEmptyStateSymbolSize, kEmptyStateSymbolSize));
  QPalette secondary = description_->palette();
  secondary.setColor(QPalette::WindowText, colour);
  description_->setPalette(secondary);
}

}  // namespace tovalune
