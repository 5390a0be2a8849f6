/*
 * Stands in for the directory search service, and never answers a request on its own. search,
 * languageSuggestions and tagSuggestions each append the cancellation token and the completion to
 * a public vector. A test can then inspect the requests and answer them later, in any order.
 * Searches are answered through answer; language and tag requests are answered by calling their
 * stored done directly.
 */
#pragma once

// A directory service that keeps every request until the test answers it.

#include <string>
#include <vector>

#include "stations/directory_search_service.h"

namespace tovalune::test {

class ScriptedDirectory final : public stations::DirectorySearchService {
public:
    template <class T>
    struct Pending {
        CancellationToken cancellation;
        Completion<T> done;
    };
    struct PendingSearch {
        RadioBrowserSearch search;
        CancellationToken cancellation;
        Completion<std::vector<RadioBrowserStationGroup>> done;
    };

    void search(const RadioBrowserSearch& search, CancellationToken cancellation,
                Completion<std::vector<RadioBrowserStationGroup>> done) override
    {
        searches.push_back(PendingSearch{search, std::move(cancellation), std::move(done)});
    }
    void languageSuggestions(CancellationToken cancellation, Completion<std::vector<std::string>> done) override
    {
        languages.push_back({std::move(cancellation), std::move(done)});
    }
    void tagSuggestions(CancellationToken cancellation, Completion<std::vector<std::string>> done) override
    {
        tags.push_back({std::move(cancellation), std::move(done)});
    }

    // Answers search `index` (the last one by default).
    void answer(DirectoryResult<std::vector<RadioBrowserStationGroup>> result, int index = -1)
    {
        // A negative index picks the last search. at() throws if no search is pending or the index
        // is out of range.
        auto& pending = searches.at(index < 0 ? searches.size() - 1 : static_cast<std::size_t>(index));
        // The completion is moved into a local before the call. If it starts a new search, the
        // push_back may reallocate the vector and leave pending dangling.
        auto done = std::move(pending.done);
        done(std::move(result));
    }

    std::vector<PendingSearch> searches;
    std::vector<Pending<std::vector<std::string>>> languages;
    std::vector<Pending<std::vector<std::string>>> tags;
};

}  // namespace tovalune::test
