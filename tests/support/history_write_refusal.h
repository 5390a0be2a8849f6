#pragma once

// Makes every write of a history entry fail in the store (as a full disk would), so
// tests can see what a failed save leaves behind.

#include <gtest/gtest.h>

#include "library/model_container.h"

namespace tovalune::test {

inline void executeOnStore(ModelContainer& container, const char* sql) {
  auto connection = container.store().openConnection();
  ASSERT_TRUE(connection.ok());
  const auto status = connection->sqlite().execute(sql);
  ASSERT_TRUE(status.ok()) << status.error().message;
}

// Every insert, update and deletion of a history entry fails until allowed again.
inline void refuseHistoryWrites(ModelContainer& container) {
  executeOnStore(container,
                 "CREATE TRIGGER refuseInsert BEFORE INSERT ON PlayedTrack BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  executeOnStore(container,
                 "CREATE TRIGGER refuseUpdate BEFORE UPDATE ON PlayedTrack BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  executeOnStore(container,
                 "CREATE TRIGGER refuseDelete BEFORE DELETE ON PlayedTrack BEGIN SELECT RAISE(ABORT, 'disk full'); END");
}

inline void allowHistoryWrites(ModelContainer& container) {
  executeOnStore(container, "DROP TRIGGER refuseInsert");
  executeOnStore(container, "DROP TRIGGER refuseUpdate");
  executeOnStore(container, "DROP TRIGGER refuseDelete");
}

}  // namespace tovalune::test
