#pragma once

// Whether a folded needle occurs anywhere in a search table's folded texts, answered from
// a copy of those texts kept in memory. Proving a short needle absent from a large history
// would otherwise read every row; the copy is read once and again only after the store
// changed (a write on this connection or a commit by any other).

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tovalune::platform {

class SearchTextPresence {
 public:
  // Whether `foldedNeedle` occurs in a text of `contentTable` (an identifier). A needle
  // may match across two texts of the copy; such a false "yes" only costs speed, since
  // every row is then tested itself.
  // Returns SQLITE_OK or the error of reading the table.
  int occurs(sqlite3* connection, std::string_view contentTable, std::string_view foldedNeedle, bool& found);

 private:
  struct Copy {
    std::uint64_t changes = 0;
    unsigned int dataVersion = 0;
    std::string texts;
  };
  std::map<std::string, Copy, std::less<>> copies_;
};

// Name of the SQL function behind SearchTextPresence: (content table, folded needle) →
// 1 or 0. It is deterministic within a statement, so SQLite evaluates it once there.
inline constexpr const char* kSearchPresenceFunction = "tovalune_search_present";

}  // namespace tovalune::platform
