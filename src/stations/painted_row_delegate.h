#pragma once

// What the delegates that paint whole list rows share: the row's background, clicks that
// act when the press and the release land on the same part of the same row (the pressed
// part can be drawn sunk meanwhile), and a tool tip per part. Each kind of row says where
// its parts are, which of them are buttons, what a click does and what each tip reads.
// Parts are the row kind's own enumeration, its first value meaning none.

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <string>

class QAbstractItemView;

namespace tovalune::stations {

class PaintedRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    ~PaintedRowDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const final;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) final;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) final;

protected:
    // A part as a number: the row kind's enumeration value.
    using PartNumber = int;
    static constexpr PartNumber kNoPart = 0;

    // Whether a double click's second press counts as a press of its own.
    enum class DoubleClicks { press, ignore };

    PaintedRowDelegate(QAbstractItemView& view, DoubleClicks doubleClicks);

    // Whether the model has a row at `index`; nothing is drawn or done for others.
    virtual bool hasRow(const QModelIndex& index) const = 0;
    // Draws the row over its background.
    virtual void paintRow(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index) const = 0;
    virtual PartNumber partAt(const QStyleOptionViewItem& option, const QModelIndex& index,
                              const QPoint& position) const = 0;
    // Presses on buttons are the row's; others go on to the view (selection, drags).
    virtual bool isButton(PartNumber part) const = 0;
    // A press and a release on the same part of the same row.
    virtual void click(PartNumber part, const QStyleOptionViewItem& option, const QModelIndex& index) = 0;
    // Empty for none.
    virtual std::string toolTipOf(PartNumber part, const QModelIndex& index) const = 0;

    // The part held down in the row at `index`; kNoPart when none.
    PartNumber pressedPart(const QModelIndex& index) const;
    QAbstractItemView& view() const { return view_; }

private:
    QAbstractItemView& view_;
    DoubleClicks doubleClicks_;
    PartNumber pressedPart_ = kNoPart;
    QPersistentModelIndex pressedIndex_;
};

}  // namespace tovalune::stations
