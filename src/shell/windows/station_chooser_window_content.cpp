/*
 * Builds the station chooser view from the chooser context. It passes the model container, the
 * player and one shared alert presenter as services, and hands on the context's callbacks
 * unchanged as the view's actions.
 */
#include "shell/windows/station_chooser_window_content.h"

#include <QWidget>

#include "platform/desktop/message_box_window_alert_presenter.h"
#include "shell/windows/window_contents.h"
#include "stations/station_chooser_view.h"

namespace tovalune {

// Dereferences context.modelContainer, so the context must carry a container. The suggestions, the
// selected set and the ticked UUIDs go to the view as the state it shows first. The presenter is a
// function-local static, built on the first call and shared by every rebuilt chooser.
std::unique_ptr<QWidget> makeStationChooserContent(const StationChooserWindowContext& context)
{
    // Stateless; every window's alerts go through one presenter.
    static platform::MessageBoxWindowAlertPresenter alerts;
    // The controller keeps the container for the whole run.
    return std::make_unique<stations::StationChooserView>(
        stations::StationChooserServices{*context.modelContainer, context.player, alerts}, context.suggestions,
        context.selectedSetID, context.selectedUUIDs,
        stations::StationChooserActions{
            .preview = context.preview,
            .stopPreview = context.stopPreview,
            .didAdd = context.didAdd,
            .addManually = context.addManually,
            .findMore = context.findMore,
            .skip = context.skip,
        });
}

} // namespace tovalune
