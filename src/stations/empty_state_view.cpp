/*
 * Builds the empty state as one vertical column with equal stretch above and below, which keeps
 * its content centred. The symbol and the description share a dimmed window-text colour. The
 * labels show plain text, the description label hides while it is empty, and addDetail places
 * extra widgets right after it.
 */
#include "stations/empty_state_view.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "stations/station_symbols.h"

namespace tovalune::stations {
namespace {

constexpr int kEmptyStateSymbolSize = 48;

}  // namespace

EmptyStateView::EmptyStateView(std::string_view symbol, const QString& title, const QString& description,
                               const QString& actionTitle, QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* icon = new QLabel;
    // Window text at 45% opacity, used for both the symbol and the description.
    QColor secondary = palette().color(QPalette::WindowText);
    secondary.setAlphaF(0.45);
    icon->setPixmap(symbolPixmap(symbol, kEmptyStateSymbolSize, secondary, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    title_ = new QLabel(title);
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    QFont titleFont = title_->font();
    // The title is 1.3 times the label's point size, in demi-bold.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    layout->addWidget(title_);
    description_ = new QLabel(description);
    description_->setTextFormat(Qt::PlainText);
    description_->setAlignment(Qt::AlignCenter);
    description_->setWordWrap(true);
    QPalette palette = description_->palette();
    palette.setColor(QPalette::WindowText, secondary);
    description_->setPalette(palette);
    description_->setHidden(description.isEmpty());
    layout->addWidget(description_);
    // Without an action title no button is created, and actionButton() returns null.
    if (!actionTitle.isEmpty()) {
        action_ = new QPushButton(actionTitle);
        layout->addWidget(action_, 0, Qt::AlignHCenter);
    }
    layout->addStretch(1);
}

void EmptyStateView::setTitle(const QString& title) { title_->setText(title); }

void EmptyStateView::setDescription(const QString& description)
{
    description_->setText(description);
    description_->setHidden(description.isEmpty());
}

QString EmptyStateView::title() const { return title_->text(); }

void EmptyStateView::addDetail(QWidget* widget)
{
    // The static cast holds because the constructor installs a QVBoxLayout. Each detail goes
    // straight under the description, so a later detail lands above an earlier one.
    auto* column = static_cast<QVBoxLayout*>(layout());
    column->insertWidget(column->indexOf(description_) + 1, widget);
}

}  // namespace tovalune::stations
