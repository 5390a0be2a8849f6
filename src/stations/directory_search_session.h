#pragma once

// The directory browser's search: the four fields, the request sent 0.5 s after the last
// change of any of them, its outcome, "Try Again", and the language and tag suggestions.
// A field change cancels the waiting or running search, whose outcome is then never
// written; a retry is not cancelled by field changes, but its outcome is written only
// while the fields still ask what it asked. Main thread only; `onChange` runs after every
// change of the state below.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "concurrency/cancellable_worker.h"
#include "concurrency/main_thread.h"
#include "directory/radio_browser_search.h"
#include "directory/radio_browser_station_group.h"

namespace tovalune::stations {

class DirectorySearchService;

class DirectorySearchSession {
public:
    static constexpr std::chrono::milliseconds kDebounce{500};
    static constexpr std::int64_t kResultLimit = 100;

    struct Fields {
        std::string name;
        std::string country;
        std::string language;
        std::string tag;

        friend bool operator==(const Fields&, const Fields&) = default;
    };

    // What the result area shows, by the first state that applies.
    enum class Area { searching, unavailable, introduction, results, noResults };

    // `service` and `mainThread` must outlive the session.
    DirectorySearchSession(DirectorySearchService& service, MainThread& mainThread, std::function<void()> onChange);
    ~DirectorySearchSession();
    DirectorySearchSession(const DirectorySearchSession&) = delete;
    DirectorySearchSession& operator=(const DirectorySearchSession&) = delete;

    // The browser came on screen: loads the suggestions and runs the debounced search.
    void start();
    // The browser went away: cancels everything and starts over from empty fields.
    void reset();

    // Any change restarts the debounced search; equal fields change nothing.
    void setFields(Fields fields);
    // A search with the current fields at once, without the wait.
    void tryAgain();

    // ---- State ----
    const Fields& fields() const { return fields_; }
    // The fields as typed (not trimmed), from offset 0, at most 100 records.
    RadioBrowserSearch currentSearch() const;
    bool hasSearchCriteria() const;
    Area area() const;
    const std::vector<RadioBrowserStationGroup>& results() const { return results_; }
    bool isSearching() const { return isSearching_; }
    bool hasSearched() const { return hasSearched_; }
    const std::optional<RadioBrowserSearch>& lastSuccessfulSearch() const { return lastSuccessfulSearch_; }
    const std::optional<std::string>& errorMessage() const { return errorMessage_; }
    const std::vector<std::string>& languageSuggestions() const { return languageSuggestions_; }
    const std::vector<std::string>& tagSuggestions() const { return tagSuggestions_; }

private:
    void debouncedSearch();
    void search(CancellationToken cancellation, bool isRetry);
    void loadSuggestions();
    void changed();

    DirectorySearchService& service_;
    MainThread& mainThread_;
    std::function<void()> onChange_;
    // Completions of requests hold this weakly: a late answer finds the session gone.
    std::shared_ptr<DirectorySearchSession*> self_;

    Fields fields_;
    std::vector<std::string> languageSuggestions_;
    std::vector<std::string> tagSuggestions_;
    std::vector<RadioBrowserStationGroup> results_;
    bool isSearching_ = false;
    bool hasSearched_ = false;
    std::optional<RadioBrowserSearch> lastSuccessfulSearch_;
    std::optional<std::string> errorMessage_;

    ScheduledTask debounceTimer_;
    CancellationSource debounced_;
    CancellationSource retries_;
    CancellationSource suggestions_;
};

}  // namespace tovalune::stations
