/*
 * Drives the directory browser through typing, debouncing, answers, failures, cancellation and
 * hiding, and checks which area it shows and which requests reach the scripted directory. Each
 * test types through the fixture, advances the manual clock past the half-second pause, and then
 * answers the pending request by hand, so every state change happens at a known point. The results
 * come from two one-station groups, kRock and kJazz.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "directory_browser_fixture.h"
#include "stations/editable_combo_box.h"
#include "stations/empty_state_view.h"
#include "stations/station_preview_banner.h"

namespace tovalune::test {
namespace {

using namespace std::chrono_literals;
using Area = stations::DirectorySearchSession::Area;

const RadioBrowserStationGroup kRock = groupOf({RecordBuilder("rock-1", "Rock FM", "https://rock.example/live")});
const RadioBrowserStationGroup kJazz = groupOf({RecordBuilder("jazz-1", "Jazz FM", "https://jazz.example/live")});

// Four letters typed 300 ms apart: each letter restarts the wait, so nothing has been sent after
// 1200 ms. Then 200 ms after the last letter the 500 ms pause ends and exactly one request for
// "jazz" goes out. The final 2 s check shows that no repeat request follows the answer.
TEST_F(DirectoryBrowserTest, TypingLetterByLetterSendsOneRequestHalfASecondAfterTheLastLetter)
{
    EXPECT_EQ(browser->shownArea(), &browser->introductionArea());
    for (const QString letter : {"j", "a", "z", "z"}) {
        typeName(letter);
        wait(300ms);
    }
    EXPECT_TRUE(directory.searches.empty());
    wait(200ms);
    ASSERT_EQ(directory.searches.size(), 1U);
    EXPECT_EQ(directory.searches[0].search, (RadioBrowserSearch{"jazz", "", "", "", 0, 100}));
    EXPECT_EQ(browser->shownArea(), &browser->searchingArea());

    directory.answer(std::vector{kJazz, kRock});
    EXPECT_EQ(browser->shownArea(), &browser->resultsArea());
    EXPECT_EQ(browser->resultModel().rowCount(), 2);
    EXPECT_FALSE(browser->staleResultsBanner().isVisibleTo(browser.get()));
    EXPECT_FALSE(browser->refreshIndicator().isVisibleTo(browser.get()));
    wait(2s);
    EXPECT_EQ(directory.searches.size(), 1U);
}

// Blank text sends nothing even after 2 s. Clearing a field that shows a failure drops the error,
// the results and the searching state at once.
TEST_F(DirectoryBrowserTest, BlanksAndClearingShowTheIntroductionAtOnce)
{
    typeName("   ");
    wait(2s);
    EXPECT_TRUE(directory.searches.empty());
    EXPECT_EQ(browser->shownArea(), &browser->introductionArea());

    clearName();
    typeName("rock");
    wait(500ms);
    // With no earlier results to keep, a failure shows the unavailable area rather than a stale
    // list.
    directory.answer(RadioBrowserClientError::noServers());
    EXPECT_EQ(browser->shownArea(), &browser->unavailableArea());

    clearName();
    EXPECT_EQ(browser->shownArea(), &browser->introductionArea()) << "without the wait";
    EXPECT_FALSE(session().errorMessage());
    EXPECT_TRUE(session().results().empty());
    EXPECT_FALSE(session().isSearching());
}

// The name is not trimmed, so "rock " counts as a new search. During the pause the old list stays;
// once the request is sent, the list is emptied and the searching area replaces it.
TEST_F(DirectoryBrowserTest, ATrailingSpaceClearsTheListAndSearchesAgain)
{
    typeName("rock");
    wait(500ms);
    directory.answer(std::vector{kRock});
    typeName(" ");
    EXPECT_EQ(browser->shownArea(), &browser->resultsArea()) << "unchanged during the wait";
    wait(500ms);
    ASSERT_EQ(directory.searches.size(), 2U);
    EXPECT_EQ(directory.searches[1].search.name, "rock ");
    EXPECT_EQ(browser->shownArea(), &browser->searchingArea());
    EXPECT_EQ(browser->resultModel().rowCount(), 0);
}

// Typing x and then deleting it leaves "rock" again, so the debounced request repeats the shown
// search. The view keeps the list and shows only the small refresh indicator, not the searching
// area.
TEST_F(DirectoryBrowserTest, TryAgainWithEqualFieldsKeepsTheListWithTheSmallIndicator)
{
    typeName("rock");
    wait(500ms);
    directory.answer(std::vector{kRock});
    // The same request again: the list stays while it runs, then the failure marks it stale.
    typeName("x");
    pressKey(browser->nameField(), Qt::Key_Backspace);
    wait(500ms);
    ASSERT_EQ(directory.searches.size(), 2U);
    EXPECT_EQ(browser->shownArea(), &browser->resultsArea());
    EXPECT_TRUE(browser->refreshIndicator().isVisibleTo(browser.get()));
    // A 503 on a repeat of the shown search marks the list stale instead of replacing it, and the
    // banner text ends with the error's own description.
    directory.answer(RadioBrowserClientError::server(503));
    EXPECT_EQ(browser->shownArea(), &browser->resultsArea());
    EXPECT_TRUE(browser->staleResultsBanner().isVisibleTo(browser.get()));
    EXPECT_EQ(browser->staleResultsText().text().toStdString(),
              "Radio Browser is unavailable. Showing the last results for this search. " +
                  RadioBrowserClientError::server(503).errorDescription());

    // Try Again skips the debounce and sends the third request at the click. The single old row
    // stays until the answer replaces it with two rows.
    browser->staleResultsBanner().findChild<QPushButton*>("staleResultsTryAgain")->click();
    ASSERT_EQ(directory.searches.size(), 3U) << "at once, without the wait";
    EXPECT_FALSE(browser->staleResultsBanner().isVisibleTo(browser.get()));
    EXPECT_TRUE(browser->refreshIndicator().isVisibleTo(browser.get()));
    EXPECT_EQ(browser->resultModel().rowCount(), 1);
    directory.answer(std::vector{kRock, kJazz});
    EXPECT_FALSE(browser->refreshIndicator().isVisibleTo(browser.get()));
    EXPECT_EQ(browser->resultModel().rowCount(), 2);
}

// A failure with nothing to keep shows the unavailable area. Its action button retries at once,
// and an empty answer to that retry shows the no-results area.
TEST_F(DirectoryBrowserTest, AFailedNewSearchIsUnavailableAndTryAgainAsksAgain)
{
    typeName("rock");
    wait(500ms);
    directory.answer(RadioBrowserClientError::noServers());
    EXPECT_EQ(browser->shownArea(), &browser->unavailableArea());
    EXPECT_EQ(browser->unavailableArea().title(), "Directory Unavailable");
    const auto description = browser->unavailableArea().findChildren<QLabel*>();
    const bool hasText = std::any_of(description.begin(), description.end(), [](const QLabel* label) {
        return label->text() ==
               "Radio Browser did not return an available server. Your saved stations and playback are unaffected, "
               "and you can still add a stream manually.";
    });
    EXPECT_TRUE(hasText);
    browser->unavailableArea().actionButton()->click();
    ASSERT_EQ(directory.searches.size(), 2U);
    EXPECT_EQ(browser->shownArea(), &browser->searchingArea());
    directory.answer(std::vector<RadioBrowserStationGroup>{});
    EXPECT_EQ(browser->shownArea(), &browser->noResultsArea());
    EXPECT_EQ(browser->noResultsArea().title(), "No Stations Found");
}

// Request 1 is the retry of "rock" and stays running after the name becomes "rocks", which is
// request 2. Request 2 is answered first with kJazz and the retry afterwards with kRock. kJazz
// must remain, because an answer for fields no longer shown is dropped, and the last success stays
// "rocks".
TEST_F(DirectoryBrowserTest, ARetryForFieldsNoLongerShownIsNotWritten)
{
    typeName("rock");
    wait(500ms);
    directory.answer(RadioBrowserClientError::noServers());
    browser->unavailableArea().actionButton()->click();
    ASSERT_EQ(directory.searches.size(), 2U);
    typeName("s");
    wait(500ms);
    ASSERT_EQ(directory.searches.size(), 3U);
    EXPECT_FALSE(directory.searches[1].cancellation.isCancelled()) << "field changes do not cancel a retry";
    directory.answer(std::vector{kJazz}, 2);
    directory.answer(std::vector{kRock}, 1);
    EXPECT_EQ(session().results(), std::vector{kJazz}) << "the slow retry of old fields does not replace them";
    EXPECT_EQ(session().lastSuccessfulSearch()->name, "rocks");
}

// Typing b inside the pause cancels the sent request for "a". A late answer to that request writes
// nothing, and the session keeps searching because a new request is pending.
TEST_F(DirectoryBrowserTest, ACancelledSearchWritesNothing)
{
    typeName("a");
    wait(500ms);
    typeName("b");
    EXPECT_TRUE(directory.searches[0].cancellation.isCancelled());
    directory.answer(std::vector{kRock}, 0);
    EXPECT_TRUE(session().results().empty());
    EXPECT_TRUE(session().isSearching()) << "still searching until the new one ends";
    wait(500ms);
    // An answer that is itself a cancellation error leaves no error message behind.
    directory.answer(RadioBrowserClientError::cancelled(), 1);
    EXPECT_FALSE(session().errorMessage()) << "a cancellation is no failure";
}

// Showing the browser requests tags and languages once each. The tags are held until the languages
// answer too. A language failure leaves only that field empty, and countries are filled without
// any request.
TEST_F(DirectoryBrowserTest, LanguagesFailWhileTagsArrive)
{
    ASSERT_EQ(directory.languages.size(), 1U);
    ASSERT_EQ(directory.tags.size(), 1U);
    directory.tags[0].done(std::vector<std::string>{"rock", "jazz"});
    EXPECT_TRUE(browser->tagField().filteredSuggestions().empty()) << "both lists arrive together";
    directory.languages[0].done(RadioBrowserClientError::network("offline"));
    EXPECT_TRUE(browser->languageField().filteredSuggestions().empty());
    EXPECT_EQ(browser->tagField().filteredSuggestions(), (std::vector<std::string>{"rock", "jazz"}));
    EXPECT_FALSE(browser->countryField().filteredSuggestions().empty()) << "countries need no request";
}

// The tag combo box also starts a debounced search. Hiding the browser empties the fields and
// results; showing it again returns to the introduction and requests suggestions again.
TEST_F(DirectoryBrowserTest, TheComboFieldsSearchAndLeavingStartsOver)
{
    typeText(*browser->tagField().lineEdit(), "ambient");
    wait(500ms);
    ASSERT_EQ(directory.searches.size(), 1U);
    EXPECT_EQ(directory.searches[0].search.tag, "ambient");
    directory.answer(std::vector{kRock});

    browser->hide();
    EXPECT_TRUE(browser->tagField().text().empty());
    EXPECT_TRUE(session().results().empty());
    browser->show();
    EXPECT_EQ(browser->shownArea(), &browser->introductionArea());
    EXPECT_EQ(directory.languages.size(), 2U) << "suggestions load each time it comes on screen";
}

TEST_F(DirectoryBrowserTest, ThePreviewBannerAndANonPreferredPreviewingMember)
{
    // The group's station becomes dlf-1 even though other is passed first, so the row shows dlf-1
    // while the preview below plays dlf-2's URL.
    const RadioBrowserStation preferred =
        RecordBuilder("dlf-1", "Deutschlandfunk", "https://dlf.example/high").checkedOK().votes(50).bitrate(256);
    const RadioBrowserStation other =
        RecordBuilder("dlf-2", "Deutschlandfunk", "https://dlf.example/low").checkedOK().votes(5).bitrate(64);
    typeName("dlf");
    wait(500ms);
    directory.answer(std::vector{groupOf({other, preferred})});
    EXPECT_FALSE(browser->previewBanner().isVisibleTo(browser.get()));

    // The previewed URL belongs to dlf-2, so the row whose shown station is dlf-1 still marks
    // dlf-2 as its previewing member and offers Stop.
    player.preview("Deutschlandfunk", "https://dlf.example/low", PlaybackStatus::playing("Deutschlandfunk"));
    EXPECT_TRUE(browser->previewBanner().isVisibleTo(browser.get()));
    EXPECT_EQ(browser->previewBanner().title(), "Previewing Deutschlandfunk");
    const auto row = browser->resultModel().row(0);
    ASSERT_TRUE(row);
    ASSERT_EQ(row->group.station.stationUUID, "dlf-1");
    ASSERT_TRUE(row->previewingMember);
    EXPECT_EQ(row->previewingMember->stationUUID, "dlf-2");
    EXPECT_EQ(stations::previewControl(*row), stations::PreviewControl::stop);

    browser->previewBanner().stopButton().click();
    EXPECT_EQ(stops, 1);
    // A preview of a station not in the list clears the member mark on row 0.
    player.preview("Elsewhere", "https://other.example/", PlaybackStatus::playing("Elsewhere"));
    EXPECT_FALSE(browser->resultModel().row(0)->previewingMember) << "a preview of another station marks nothing";
}

}  // namespace
}  // namespace tovalune::test
