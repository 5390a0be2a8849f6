/*
 * Keeps typed_, the user's own text, apart from the line edit's text, which may carry an inline
 * completion. Typing, picking an item and setText each refilter the suggestions against that text.
 * refilter reloads the model only when the filtered list changes, and then puts back the text,
 * cursor and selection that the reload disturbs.
 */
#include "stations/editable_combo_box.h"

#include <QLineEdit>
#include <QStringListModel>

#include "stations/suggestion_filter.h"

namespace tovalune::stations {

EditableComboBox::EditableComboBox(const QString& placeholder, QWidget* parent)
    : QComboBox(parent), model_(new QStringListModel(this))
{
    // NoInsert keeps Return from adding the typed text to the list.
    setEditable(true);
    setModel(model_);
    setInsertPolicy(QComboBox::NoInsert);
    // Completion is done by hand: the list filters by "contains", completion by "begins with".
    setCompleter(nullptr);
    setMaxVisibleItems(kVisibleItems);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lineEdit()->setPlaceholderText(placeholder);
    setAccessibleName(placeholder);
    lineEdit()->setAccessibleName(placeholder);
    // No item is current at first, so the field shows its placeholder.
    setCurrentIndex(-1);
    // textEdited fires only for user edits, not for setText, so outside changes are neither
    // completed nor announced again.
    connect(lineEdit(), &QLineEdit::textEdited, this, &EditableComboBox::handleTyping);
    connect(this, &QComboBox::activated, this, &EditableComboBox::handlePick);
}

void EditableComboBox::setSuggestions(std::vector<std::string> suggestions)
{
    suggestions_ = std::move(suggestions);
    refilter(typed_.toStdString());
}

void EditableComboBox::setText(const std::string& text)
{
    const QString value = QString::fromStdString(text);
    if (lineEdit()->text() != value)
        lineEdit()->setText(value);
    typed_ = value;
    refilter(text);
}

std::string EditableComboBox::text() const
{
    return lineEdit()->text().toStdString();
}

void EditableComboBox::handleTyping(const QString& text)
{
    // Shorter than what was typed before: a deletion, which must not complete again.
    const bool deleted = text.size() <= typed_.size();
    typed_ = text;
    refilter(text.toStdString());
    // Example: typing "Fra" completes to "France" with "nce" selected, while typed_ stays "Fra".
    // Backspace then removes the selection and leaves "Fra"; 3 ≤ 3 makes it a deletion, so it is
    // not completed again.
    if (!deleted) {
        if (const auto completion = completeSuggestion(filtered_, text.toStdString())) {
            const QString whole = QString::fromStdString(*completion);
            if (whole.size() > text.size()) {
                // The typed part keeps the user's case and only the rest comes from the
                // suggestion; the rest is selected, so the next keystroke replaces it.
                lineEdit()->setText(text + whole.mid(text.size()));
                lineEdit()->setSelection(static_cast<int>(text.size()), static_cast<int>(whole.size() - text.size()));
            }
        }
    }
    Q_EMIT edited(lineEdit()->text().toStdString());
}

void EditableComboBox::handlePick()
{
    // After a pick, the whole field text counts as typed, so a following deletion is measured
    // against it.
    typed_ = lineEdit()->text();
    refilter(typed_.toStdString());
    Q_EMIT edited(typed_.toStdString());
}

void EditableComboBox::refilter(const std::string& text)
{
    auto filtered = filterSuggestions(suggestions_, text);
    // An unchanged list leaves the model alone, so neither the drop-down nor the edit is
    // disturbed, and reloadCount_ counts only real reloads.
    if (filtered == filtered_)
        return;
    filtered_ = std::move(filtered);
    QStringList items;
    items.reserve(static_cast<qsizetype>(filtered_.size()));
    for (const auto& item : filtered_)
        items.push_back(QString::fromStdString(item));
    // A model reset clears or replaces an editable combo box's text: keep text and selection.
    QLineEdit& edit = *lineEdit();
    const QString shown = edit.text();
    const int cursor = edit.cursorPosition();
    const int selectionStart = edit.selectionStart();
    const int selectionLength = edit.selectionLength();
    {
        // Blocks the combo box's own signals during the reset, so no activation or index change
        // reaches handlePick or the owner.
        const QSignalBlocker blocker(this);
        model_->setStringList(items);
        setCurrentIndex(-1);
    }
    if (edit.text() != shown)
        edit.setText(shown);
    if (selectionStart >= 0 && selectionLength > 0)
        edit.setSelection(selectionStart, selectionLength);
    else
        edit.setCursorPosition(cursor);
    ++reloadCount_;
}

}  // namespace tovalune::stations
