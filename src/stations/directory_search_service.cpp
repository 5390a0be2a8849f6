/*
 * Forwards each of the three requests unchanged to the directory client, moving the cancellation
 * token and the completion. When and on which thread `done` runs is left to the client.
 */
#include "stations/directory_search_service.h"

#include "directory/radio_browser_client.h"

namespace tovalune::stations {

void ClientDirectorySearch::search(const RadioBrowserSearch& search, CancellationToken cancellation,
                                   Completion<std::vector<RadioBrowserStationGroup>> done)
{
    client_.search(search, std::move(cancellation), std::move(done));
}

void ClientDirectorySearch::languageSuggestions(CancellationToken cancellation,
                                                Completion<std::vector<std::string>> done)
{
    client_.languageSuggestions(std::move(cancellation), std::move(done));
}

void ClientDirectorySearch::tagSuggestions(CancellationToken cancellation, Completion<std::vector<std::string>> done)
{
    client_.tagSuggestions(std::move(cancellation), std::move(done));
}

}  // namespace tovalune::stations
