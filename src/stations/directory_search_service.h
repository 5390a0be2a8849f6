#pragma once

// What the directory browser asks of the station directory: grouped searches and the
// language and tag suggestions. The program answers through the shared directory client;
// tests script the answers. Every call reports later on the main thread, never inside it.

#include <functional>
#include <string>
#include <vector>

#include "concurrency/cancellable_worker.h"
#include "directory/radio_browser_client_error.h"
#include "directory/radio_browser_search.h"
#include "directory/radio_browser_station_group.h"

namespace tovalune {
class RadioBrowserClient;
}

namespace tovalune::stations {

class DirectorySearchService {
public:
    template <class T>
    using Completion = std::function<void(DirectoryResult<T>)>;

    virtual ~DirectorySearchService() = default;

    virtual void search(const RadioBrowserSearch& search, CancellationToken cancellation,
                        Completion<std::vector<RadioBrowserStationGroup>> done) = 0;
    virtual void languageSuggestions(CancellationToken cancellation, Completion<std::vector<std::string>> done) = 0;
    virtual void tagSuggestions(CancellationToken cancellation, Completion<std::vector<std::string>> done) = 0;
};

// The service through a directory client, which must outlive it.
class ClientDirectorySearch final : public DirectorySearchService {
public:
    explicit ClientDirectorySearch(RadioBrowserClient& client) : client_(client) {}

    void search(const RadioBrowserSearch& search, CancellationToken cancellation,
                Completion<std::vector<RadioBrowserStationGroup>> done) override;
    void languageSuggestions(CancellationToken cancellation, Completion<std::vector<std::string>> done) override;
    void tagSuggestions(CancellationToken cancellation, Completion<std::vector<std::string>> done) override;

private:
    RadioBrowserClient& client_;
};

}  // namespace tovalune::stations
