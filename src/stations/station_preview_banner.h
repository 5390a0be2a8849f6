#pragma once

// The strip that says which station is being previewed, with "Stop Preview". The
// directory browser and the station chooser show it while the player previews.

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPushButton;

namespace tovalune::stations {

class StationPreviewBanner final : public QWidget {
    Q_OBJECT

public:
    explicit StationPreviewBanner(std::function<void()> stopPreview, QWidget* parent = nullptr);

    // "Previewing <name>", or "Previewing station" without one.
    void setStationName(const std::optional<std::string>& name);
    QString title() const;
    QPushButton& stopButton() const { return *stop_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QPushButton* stop_;
};

}  // namespace tovalune::stations
