#pragma once

// Whether a folded needle may occur in a search table's folded texts, answered from a
// copy of those texts kept in memory. Proving a short needle absent from a large history
// would otherwise read every row. The copy is read whole once; after that, what the
// store's connections write reaches it through the store's journal, so a new entry costs
// no second read. A change the journal does not show (another program writing the file)
// makes the copy read again.
//
// A "yes" only costs speed, since the search then tests every row; so where it cannot
// be sure, it says yes. The one thing it assumes is that only this program writes its
// store (one instance runs at a time): a change from outside that lands between two
// searches together with a commit of the store's own is taken for the journal's, and its
// texts are missed until the copy is next read whole.

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/store/search_text_journal.h"

namespace tovalune::platform {

class SearchTextPresence {
 public:
  explicit SearchTextPresence(std::shared_ptr<SearchTextJournal> journal);

  // Makes the copy of `contentTable` (an identifier) current, reading it whole when
  // there is none yet or the journal cannot bring it up to date. Called between
  // statements and outside transactions (it does nothing inside one), so that the copy
  // and the journal position it takes over from belong to one snapshot.
  // Returns SQLITE_OK or the error of reading the table.
  int refresh(sqlite3* connection, std::string_view contentTable);

  // From within a statement: false only when `foldedNeedle` is known to occur in no text
  // of `contentTable`. A needle may match across two texts of the copy; such a false
  // "yes" costs speed only.
  bool mayOccur(sqlite3* connection, std::string_view contentTable, std::string_view foldedNeedle);

 private:
  struct Copy {
    std::string texts;
    // Texts the journal took in from here on belong to the copy too.
    std::uint64_t journalFrom = 0;
    // What this connection saw when it last knew the copy whole.
    unsigned int dataVersion = 0;
    std::uint64_t changes = 0;
    std::uint64_t commits = 0;
    bool stale = false;
  };
  // Whether the copy (with the journal) still holds every text this connection sees.
  bool isCurrent(sqlite3* connection, Copy& copy) const;
  int readWhole(sqlite3* connection, std::string_view contentTable, Copy& copy);

  std::shared_ptr<SearchTextJournal> journal_;
  std::map<std::string, Copy, std::less<>> copies_;
};

// Name of the SQL function behind SearchTextPresence: (content table, folded needle) →
// 1 or 0. It is deterministic within a statement, so SQLite evaluates it once there.
inline constexpr const char* kSearchPresenceFunction = "tovalune_search_present";

}  // namespace tovalune::platform
