#pragma once

// The sheet in which the user types a station's name and stream address, to add a station
// by hand or to change one. It knows nothing of the store: it checks the two texts on every
// keystroke and hands them back trimmed to its save action. Window-modal; the caller opens
// it with open() and it deletes itself when closed.

#include <QDialog>

#include <functional>
#include <string>
#include <string_view>

class QLabel;
class QLineEdit;
class QPushButton;

namespace tovalune::stations {

class StationEditorSheet final : public QDialog {
    Q_OBJECT

public:
    using SaveAction = std::function<void(const std::string& name, const std::string& streamURLString)>;

    static constexpr int kWidth = 500;

    // `title` shows as given; the starting texts are taken untrimmed.
    StationEditorSheet(const std::string& title, std::string_view name, std::string_view streamURLString,
                       SaveAction save, QWidget* parent);

    // The address check: trimmed, parsed, scheme exactly "http" or "https".
    static bool isStreamURLValid(std::string_view streamURLString);
    // Save is possible: the trimmed name is not empty and the address is valid.
    static bool canSave(std::string_view name, std::string_view streamURLString);
    // The warning shows: the trimmed address is not empty and not valid.
    static bool showsWarning(std::string_view streamURLString);

    QLineEdit& nameField() const { return *name_; }
    QLineEdit& streamURLField() const { return *streamURL_; }
    QPushButton& saveButton() const { return *save_; }
    QPushButton& cancelButton() const { return *cancel_; }
    bool isWarningShown() const;

private:
    void refresh();
    void saveAndClose();

    SaveAction saveAction_;
    QLineEdit* name_;
    QLineEdit* streamURL_;
    QWidget* warning_;
    QPushButton* save_;
    QPushButton* cancel_;
};

}  // namespace tovalune::stations
