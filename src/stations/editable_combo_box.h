#pragma once

// A field for free text with suggestions (Country, Language, "Genre or tag"). While the
// user types, the drop-down list shows only the suggestions that contain the text, and the
// field completes the text inline with the first of them that begins with it (not after a
// deletion). Whatever the user types or picks is announced through `edited` at once; the
// owner puts outside changes back with setText(). Main thread only.

#include <QComboBox>

#include <string>
#include <vector>

class QStringListModel;

namespace tovalune::stations {

class EditableComboBox final : public QComboBox {
    Q_OBJECT

public:
    static constexpr int kVisibleItems = 12;

    // `placeholder` is also the field's accessible name.
    explicit EditableComboBox(const QString& placeholder, QWidget* parent = nullptr);

    // Every suggestion, in the caller's order; the list is refiltered against the text.
    void setSuggestions(std::vector<std::string> suggestions);
    // An outside change: the field takes `text` when it differs, and refilters.
    void setText(const std::string& text);
    std::string text() const;

    // What the drop-down list shows.
    const std::vector<std::string>& filteredSuggestions() const { return filtered_; }
    // How often the list was reloaded; it is only when the filtered list changed.
    int reloadCount() const { return reloadCount_; }

Q_SIGNALS:
    // The user typed or picked; carries the field's whole text.
    void edited(const std::string& text);

private:
    void handleTyping(const QString& text);
    void handlePick();
    void refilter(const std::string& text);

    QStringListModel* model_;
    std::vector<std::string> suggestions_;
    std::vector<std::string> filtered_;
    // The text the user typed, without an inline completion.
    QString typed_;
    int reloadCount_ = 0;
};

}  // namespace tovalune::stations
