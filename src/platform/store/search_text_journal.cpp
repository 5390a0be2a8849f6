/*
 * Holds written search texts in one string addressed by absolute byte positions, so a position
 * stays valid after old bytes are dropped and start_ moves up. Writers bracket each transaction
 * with beginWrite and endWrite, and readers take point() and later pass its position to contains
 * or holdsFrom.
 */
#include "platform/store/search_text_journal.h"

#include <algorithm>

namespace tovalune::platform {

SearchTextJournal::Point SearchTextJournal::point() const {
  const std::lock_guard lock(mutex_);
  std::uint64_t position = start_ + texts_.size();
  // Worked: if the texts end at 500 and a write that began at 420 is still open, the point is 420.
  for (const auto& [write, begun] : openWrites_) position = std::min(position, begun);
  return {position, commits_};
}

std::uint64_t SearchTextJournal::commits() const {
  const std::lock_guard lock(mutex_);
  return commits_;
}

std::uint64_t SearchTextJournal::beginWrite() {
  const std::lock_guard lock(mutex_);
  const std::uint64_t write = nextWrite_++;
  openWrites_.emplace(write, start_ + texts_.size());
  return write;
}

void SearchTextJournal::endWrite(std::uint64_t write, bool committed) {
  const std::lock_guard lock(mutex_);
  openWrites_.erase(write);
  if (committed) ++commits_;
}

void SearchTextJournal::add(std::string_view foldedText) {
  const std::lock_guard lock(mutex_);
  texts_.append(foldedText);
  texts_ += '\0';
  if (texts_.size() <= capacity_) return;
  // Drop the older half; copies that still needed it read their texts again.
  const std::size_t drop = texts_.size() - capacity_ / 2;
  texts_.erase(0, drop);
  start_ += drop;
}

bool SearchTextJournal::contains(std::uint64_t position, std::string_view foldedNeedle, bool& complete) const {
  const std::lock_guard lock(mutex_);
  complete = position >= start_;
  if (!complete || foldedNeedle.empty()) return false;
  const std::uint64_t offset = position - start_;
  if (offset >= texts_.size()) return false;
  // The zero byte after each text keeps a needle that has no zero byte from matching across two
  // texts.
  return std::string_view(texts_).substr(offset).find(foldedNeedle) != std::string_view::npos;
}

bool SearchTextJournal::holdsFrom(std::uint64_t position) const {
  const std::lock_guard lock(mutex_);
  return position >= start_;
}

}  // namespace tovalune::platform
