#pragma once

// What every store connection sets up before use: foreign keys (for the nullify rule),
// the busy time-out, untrusted schema (functions in a tampered file's triggers and views
// do not run), the folded-contains function, the search-presence function over
// `searchTexts`, and for files synchronous=NORMAL.

#include <chrono>
#include <memory>

#include "platform/store/sqlite_connection.h"
#include "platform/store/search_text_presence.h"
#include "platform/store/store_error.h"

namespace tovalune::platform {

StoreStatus configureConnection(SqliteConnection& connection, std::chrono::milliseconds busyTimeout, bool isFile,
                                const std::shared_ptr<SearchTextPresence>& searchTexts);

}  // namespace tovalune::platform
