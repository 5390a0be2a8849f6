#include "platform/store/connection_setup.h"

#include <sqlite3.h>

#include <memory>
#include <new>
#include <string_view>

#include "platform/store/search_folding.h"
#include "platform/store/search_text_presence.h"
#include "platform/store/store_predicate.h"

namespace tovalune::platform {
namespace {

// Text is fetched before its byte count, the order in which SQLite reports the length of the UTF-8
// form. The view is valid only while SQLite keeps that value unchanged.
std::string_view textArgument(sqlite3_value* value) {
  const auto* text = sqlite3_value_text(value);
  if (text == nullptr) return {};
  return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_value_bytes(value))};
}

// Registered with two arguments, so a different count returns false rather than reading past the
// array.
void foldedContainsFunction(sqlite3_context* context, int argumentCount, sqlite3_value** arguments) {
  if (argumentCount != 2) {
    sqlite3_result_int(context, 0);
    return;
  }
  // An absent attribute counts as empty text, which contains nothing.
  if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
    sqlite3_result_int(context, 0);
    return;
  }
  try {
    // The needle is the same for every row of a statement: folded once, kept by SQLite.
    const auto* needle = static_cast<const std::string*>(sqlite3_get_auxdata(context, 1));
    if (needle == nullptr) {
      auto folded = std::make_unique<std::string>(searchFolded(textArgument(arguments[1])));
      // SQLite owns the folded needle from here; the deleter takes the pointer back into a
      // unique_ptr to free it.
      sqlite3_set_auxdata(context, 1, folded.release(), [](void* text) {
        std::unique_ptr<std::string> owned(static_cast<std::string*>(text));
      });
      // Read back because SQLite may not keep the data (it then runs the deleter at once); in that
      // case the fallback folds both texts on every row.
      needle = static_cast<const std::string*>(sqlite3_get_auxdata(context, 1));
    }
    const bool found = needle != nullptr ? searchFoldedContains(textArgument(arguments[0]), *needle)
                                         : foldedContains(textArgument(arguments[0]), textArgument(arguments[1]));
    sqlite3_result_int(context, found ? 1 : 0);
  } catch (const std::bad_alloc&) {
    // Reported as out-of-memory so SQLite fails the statement with SQLITE_NOMEM.
    sqlite3_result_error_nomem(context);
  } catch (...) {
    sqlite3_result_error(context, "text comparison failed", -1);
  }
}

void searchFoldedFunction(sqlite3_context* context, int argumentCount, sqlite3_value** arguments) {
  // A NULL input gives NULL rather than empty text, so absent values stay absent.
  if (argumentCount != 1 || sqlite3_value_type(arguments[0]) == SQLITE_NULL) {
    sqlite3_result_null(context);
    return;
  }
  try {
    const std::string folded = searchFolded(textArgument(arguments[0]));
    // SQLITE_TRANSIENT makes SQLite copy the text, since `folded` is destroyed when the function
    // returns.
    sqlite3_result_text(context, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  } catch (...) {
    sqlite3_result_error(context, "text folding failed", -1);
  }
}

void searchPresenceFunction(sqlite3_context* context, int argumentCount, sqlite3_value** arguments) {
  if (argumentCount != 2 || sqlite3_value_type(arguments[0]) == SQLITE_NULL ||
      sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
    sqlite3_result_int(context, 0);
    return;
  }
  try {
    // The user data is a heap-allocated shared_ptr, hence the double dereference.
    auto& presence = **static_cast<std::shared_ptr<SearchTextPresence>*>(sqlite3_user_data(context));
    const bool found = presence.mayOccur(sqlite3_context_db_handle(context), textArgument(arguments[0]),
                                         textArgument(arguments[1]));
    sqlite3_result_int(context, found ? 1 : 0);
  } catch (const std::bad_alloc&) {
    sqlite3_result_error_nomem(context);
  } catch (...) {
    sqlite3_result_error(context, "text search failed", -1);
  }
}

}  // namespace

StoreStatus configureConnection(SqliteConnection& connection, std::chrono::milliseconds busyTimeout, bool isFile,
                                const std::shared_ptr<SearchTextPresence>& searchTexts) {
  // A connection that meets another's lock retries for up to this long before failing with
  // SQLITE_BUSY.
  sqlite3_busy_timeout(connection.handle(), static_cast<int>(busyTimeout.count()));
  if (auto status = connection.execute("PRAGMA foreign_keys = ON"); !status) return status;
  // With trusted_schema off, only functions flagged innocuous may run from triggers, views and
  // other schema code.
  if (auto status = connection.execute("PRAGMA trusted_schema = OFF"); !status) return status;
  if (isFile) {
    if (auto status = connection.execute("PRAGMA synchronous = NORMAL"); !status) return status;
  }
  // Flagged innocuous so schema code can still use it with trusted_schema off; deterministic lets
  // SQLite use it in expressions that require that.
  const int result = sqlite3_create_function_v2(connection.handle(), kFoldedContainsFunction, 2,
                                                SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                                &foldedContainsFunction, nullptr, nullptr, nullptr);
  if (result != SQLITE_OK) return connection.lastError("the store could not be prepared");
  // The search-presence function below is direct-only instead, so it runs only from SQL a
  // connection issues itself, never from schema code.
  if (sqlite3_create_function_v2(connection.handle(), kSearchFoldedFunction, 1,
                                 SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, &searchFoldedFunction,
                                 nullptr, nullptr, nullptr) != SQLITE_OK) {
    return connection.lastError("the store could not be prepared");
  }
  // SQLite keeps a share of the copy of the texts until the connection ends (also when
  // registering fails).
  if (sqlite3_create_function_v2(connection.handle(), kSearchPresenceFunction, 2,
                                 SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY,
                                 std::make_unique<std::shared_ptr<SearchTextPresence>>(searchTexts).release(),
                                 &searchPresenceFunction, nullptr, nullptr, [](void* presence) {
                                   // Frees the heap-held shared_ptr, dropping this connection's
                                   // share of the search texts.
                                   std::unique_ptr<std::shared_ptr<SearchTextPresence>> owned(
                                       static_cast<std::shared_ptr<SearchTextPresence>*>(presence));
                                 }) != SQLITE_OK) {
    return connection.lastError("the store could not be prepared");
  }
  return {};
}

}  // namespace tovalune::platform
