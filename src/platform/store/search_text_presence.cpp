#include "platform/store/search_text_presence.h"

#include "platform/store/store_schema.h"

namespace tovalune::platform {

int SearchTextPresence::occurs(sqlite3* connection, std::string_view contentTable, std::string_view foldedNeedle,
                               bool& found) {
  found = false;
  if (foldedNeedle.empty()) return SQLITE_OK;
  if (!isValidIdentifier(contentTable)) return SQLITE_MISUSE;
  unsigned int dataVersion = 0;
  if (sqlite3_file_control(connection, "main", SQLITE_FCNTL_DATA_VERSION, &dataVersion) != SQLITE_OK) {
    dataVersion = 0;
  }
  // Commits of other connections change the data version, writes of this one (also
  // before they commit) the change count.
  const auto changes = static_cast<std::uint64_t>(sqlite3_total_changes64(connection));
  auto existing = copies_.find(contentTable);
  if (existing == copies_.end() || existing->second.changes != changes ||
      existing->second.dataVersion != dataVersion) {
    Copy copy{changes, dataVersion, {}};
    sqlite3_stmt* statement = nullptr;
    const std::string sql = "SELECT * FROM " + quotedIdentifier(contentTable);
    int result = sqlite3_prepare_v2(connection, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
    if (result != SQLITE_OK) return result;
    const int columns = sqlite3_column_count(statement);
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
      // Column 0 is the row id; the folded texts follow, each ended by a zero byte.
      for (int column = 1; column < columns; ++column) {
        const auto* text = sqlite3_column_text(statement, column);
        if (text == nullptr) continue;
        copy.texts.append(reinterpret_cast<const char*>(text),
                          static_cast<std::size_t>(sqlite3_column_bytes(statement, column)));
        copy.texts += '\0';
      }
    }
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE) {
      if (existing != copies_.end()) copies_.erase(existing);
      return result;
    }
    existing = copies_.insert_or_assign(std::string(contentTable), std::move(copy)).first;
  }
  found = existing->second.texts.find(foldedNeedle) != std::string::npos;
  return SQLITE_OK;
}

}  // namespace tovalune::platform
