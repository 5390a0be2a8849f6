#pragma once

// The detail of one stored station: logo, name and state with play/stop, whether the
// menu lists it, its stream address, what the directory supplied, how it publishes song
// titles, a newer stream address the directory suggests, and Edit… and Delete Station….
// The pane changes the station only in place (the menu flag, an adopted stream address)
// and then calls `save`; the rest goes to the window through its actions.

#include <QScrollArea>

#include <functional>
#include <memory>
#include <string>

#include "library/observation_token.h"
#include "net/url.h"
#include "stations/station_row_actions.h"

namespace tovalune {
class RadioStation;
}

namespace tovalune::stations {

class StationDetailPane final : public QScrollArea {
    Q_OBJECT

public:
    static constexpr int kMaximumContentWidth = 760;

    // `openURL` opens a link in the default browser.
    StationDetailPane(StationRowActions actions, net::Url directoryWebsite,
                      std::function<void(const std::string& url)> openURL, QWidget* parent = nullptr);
    ~StationDetailPane() override;

    // Shows `station` (none: nothing) with the player's flags; redraws on every change.
    void setStation(std::shared_ptr<RadioStation> station, bool isCurrentStation, bool isPlaying);
    const std::shared_ptr<RadioStation>& station() const { return station_; }

    // Writes `url` to the station's stream address exactly as given, then saves.
    void useUpdatedStreamURL(const std::string& url);

    // The grid's labels in order, for tests and accessibility checks.
    QStringList rowLabels() const;

private:
    void rebuild();
    QWidget* buildContent();

    StationRowActions actions_;
    net::Url directoryWebsite_;
    std::function<void(const std::string&)> openURL_;
    std::shared_ptr<RadioStation> station_;
    bool isCurrentStation_ = false;
    bool isPlaying_ = false;
    ObservationToken observation_;
};

}  // namespace tovalune::stations
