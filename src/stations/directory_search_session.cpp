/*
 * Drives the directory searches from the four fields. start and setFields go through
 * debouncedSearch, which cancels pending work and posts a delayed search on the main thread;
 * tryAgain searches at once with the retries_ token. Completions hold a weak pointer to self_ plus
 * their token, and drop their outcome once the session is gone or the token is cancelled.
 * loadSuggestions runs two requests and stores both lists only when both have answered. Every
 * state change ends in changed(), which calls onChange.
 */
#include "stations/directory_search_session.h"

#include "stations/directory_search_service.h"
#include "text/trim.h"

namespace tovalune::stations {

// The session is the only owner of self_, so destroying it expires the weak pointers held by
// pending completions.
DirectorySearchSession::DirectorySearchSession(DirectorySearchService& service, MainThread& mainThread,
                                               std::function<void()> onChange)
    : service_(service),
      mainThread_(mainThread),
      onChange_(std::move(onChange)),
      self_(std::make_shared<DirectorySearchSession*>(this))
{
}

DirectorySearchSession::~DirectorySearchSession()
{
    debounced_.cancel();
    retries_.cancel();
    suggestions_.cancel();
}

void DirectorySearchSession::start()
{
    loadSuggestions();
    debouncedSearch();
}

// The retries_ source is cancelled and replaced, so earlier retries are ignored but a later
// tryAgain gets a live token. debounced_ and suggestions_ get fresh sources on the next
// debouncedSearch or loadSuggestions.
void DirectorySearchSession::reset()
{
    debounceTimer_.cancel();
    debounced_.cancel();
    retries_.cancel();
    retries_ = CancellationSource();
    suggestions_.cancel();
    fields_ = {};
    languageSuggestions_.clear();
    tagSuggestions_.clear();
    results_.clear();
    isSearching_ = false;
    hasSearched_ = false;
    lastSuccessfulSearch_.reset();
    errorMessage_.reset();
    changed();
}

void DirectorySearchSession::setFields(Fields fields)
{
    // Equal fields leave a waiting search on its timer.
    if (fields == fields_)
        return;
    fields_ = std::move(fields);
    debouncedSearch();
}

void DirectorySearchSession::tryAgain()
{
    // Field changes never cancel this token; only reset does.
    search(retries_.token(), true);
}

RadioBrowserSearch DirectorySearchSession::currentSearch() const
{
    return RadioBrowserSearch{fields_.name, fields_.country, fields_.language, fields_.tag, 0, kResultLimit};
}

bool DirectorySearchSession::hasSearchCriteria() const
{
    // Each field is trimmed first, so fields holding only spaces or newlines ask nothing.
    for (const std::string* field : {&fields_.name, &fields_.country, &fields_.language, &fields_.tag}) {
        if (!text::trimWhitespaceAndNewlines(*field).empty())
            return true;
    }
    return false;
}

DirectorySearchSession::Area DirectorySearchSession::area() const
{
    // Earlier results stay on screen while a new search runs or fails; searching and unavailable
    // show only while results are empty.
    if (isSearching_ && results_.empty())
        return Area::searching;
    if (errorMessage_ && results_.empty())
        return Area::unavailable;
    if (!hasSearched_)
        return Area::introduction;
    if (!results_.empty())
        return Area::results;
    return Area::noResults;
}

void DirectorySearchSession::debouncedSearch()
{
    debounceTimer_.cancel();
    debounced_.cancel();
    // A fresh source, so the new timer does not get the token just cancelled.
    debounced_ = CancellationSource();
    if (!hasSearchCriteria()) {
        // Nothing to ask: the introduction, at once. The last success stays known.
        results_.clear();
        isSearching_ = false;
        hasSearched_ = false;
        errorMessage_.reset();
        changed();
        return;
    }
    // The token check also covers a timer that fires after a later change cancelled it.
    debounceTimer_ = mainThread_.postDelayed(kDebounce, [this, token = debounced_.token()] {
        if (!token.isCancelled())
            search(token, false);
    });
}

void DirectorySearchSession::search(CancellationToken cancellation, bool isRetry)
{
    // A tryAgain with empty fields sends nothing.
    if (!hasSearchCriteria())
        return;
    const RadioBrowserSearch request = currentSearch();
    // Results are cleared only for a request other than the last successful one, so retrying the
    // same request keeps them visible.
    if (lastSuccessfulSearch_ != request)
        results_.clear();
    isSearching_ = true;
    errorMessage_.reset();
    changed();
    service_.search(
        request, cancellation,
        [weak = std::weak_ptr(self_), cancellation, request,
         isRetry](DirectoryResult<std::vector<RadioBrowserStationGroup>> outcome) {
            const auto self = weak.lock();
            // The lock fails once the session has been destroyed.
            if (!self || cancellation.isCancelled())
                return;
            DirectorySearchSession& session = **self;
            // A retry for fields no longer on screen would show results nobody asked for.
            if (isRetry && request != session.currentSearch())
                return;
            if (outcome.ok()) {
                session.results_ = std::move(outcome).value();
                session.lastSuccessfulSearch_ = request;
                session.hasSearched_ = true;
                session.isSearching_ = false;
            } else {
                if (outcome.error().kind == RadioBrowserClientError::Kind::cancelled)
                    return;
                // Results from before are kept beside the error message.
                session.errorMessage_ = outcome.error().errorDescription();
                session.hasSearched_ = true;
                session.isSearching_ = false;
            }
            session.changed();
        });
}

void DirectorySearchSession::loadSuggestions()
{
    suggestions_.cancel();
    suggestions_ = CancellationSource();
    // Both lists are set together once both requests ended; a failure gives an empty list.
    struct Pending {
        std::optional<std::vector<std::string>> languages;
        std::optional<std::vector<std::string>> tags;
    };
    // Both completions share Pending; whichever answers second finds both lists set and commits
    // them.
    auto pending = std::make_shared<Pending>();
    const CancellationToken token = suggestions_.token();
    auto finish = [weak = std::weak_ptr(self_), pending, token] {
        const auto self = weak.lock();
        // Answers after reset or a newer loadSuggestions carry a cancelled token and are dropped.
        if (!self || token.isCancelled() || !pending->languages || !pending->tags)
            return;
        DirectorySearchSession& session = **self;
        session.languageSuggestions_ = std::move(*pending->languages);
        session.tagSuggestions_ = std::move(*pending->tags);
        session.changed();
    };
    service_.languageSuggestions(token, [pending, finish](DirectoryResult<std::vector<std::string>> result) {
        // A failed request counts as answered, with an empty list.
        pending->languages = result.ok() ? std::move(result).value() : std::vector<std::string>{};
        finish();
    });
    service_.tagSuggestions(token, [pending, finish](DirectoryResult<std::vector<std::string>> result) {
        pending->tags = result.ok() ? std::move(result).value() : std::vector<std::string>{};
        finish();
    });
}

void DirectorySearchSession::changed()
{
    if (onChange_)
        onChange_();
}

}  // namespace tovalune::stations
