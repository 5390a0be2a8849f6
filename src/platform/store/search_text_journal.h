#pragma once

// The folded texts the connections of one store wrote to its search tables, in order, so
// that a connection's copy of those texts (SearchTextPresence) stays whole after another
// write without reading every text again. Texts go in when they are written, before the
// commit: a text that is rolled back only costs speed, as a needle found there makes the
// search test every row. Bounded: the oldest texts are dropped, and a copy that needed
// them is read again in full. Thread-safe.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace tovalune::platform {

class SearchTextJournal {
 public:
  static constexpr std::size_t kDefaultCapacity = 1 << 20;
  explicit SearchTextJournal(std::size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

  // Where a copy read from now on takes over from the journal: no text of a write that is
  // still uncommitted lies before it. Taken before the copy's read begins.
  struct Point {
    std::uint64_t position = 0;
    std::uint64_t commits = 0;
  };
  Point point() const;
  std::uint64_t commits() const;

  // A write transaction of a store connection, from begin to its end.
  std::uint64_t beginWrite();
  void endWrite(std::uint64_t write, bool committed);
  void add(std::string_view foldedText);

  // Whether `foldedNeedle` occurs in a text added at or after `position`; false with
  // `complete` false when some of those texts were already dropped.
  bool contains(std::uint64_t position, std::string_view foldedNeedle, bool& complete) const;
  // Whether every text added at or after `position` is still held.
  bool holdsFrom(std::uint64_t position) const;

 private:
  std::size_t capacity_;
  mutable std::mutex mutex_;
  // The texts from `start_` on, each followed by a zero byte.
  std::string texts_;
  std::uint64_t start_ = 0;
  std::uint64_t commits_ = 0;
  std::uint64_t nextWrite_ = 1;
  // Open writes and the position at which each began.
  std::map<std::uint64_t, std::uint64_t> openWrites_;
};

}  // namespace tovalune::platform
