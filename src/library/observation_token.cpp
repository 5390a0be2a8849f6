/*
 * Links observers to tokens: an ObserverList hands out increasing ids starting at 1, and each
 * token keeps a weak pointer to its list plus its id. Cancelling, destroying or reassigning a
 * token removes its entry only while the list still exists. A moved-from token is left with an
 * empty list pointer and id zero, so its own cancel later does nothing.
 */
#include "library/observation_token.h"

#include <algorithm>

namespace tovalune {

ObservationToken::ObservationToken(ObservationToken&& other) noexcept
    : list_(std::move(other.list_)), id_(other.id_) {
  other.id_ = 0;
}

ObservationToken& ObservationToken::operator=(ObservationToken&& other) noexcept {
  if (this != &other) {
    // The observation this token already held ends before it takes over the other's.
    cancel();
    list_ = std::move(other.list_);
    id_ = other.id_;
    other.id_ = 0;
  }
  return *this;
}

ObservationToken::~ObservationToken() { cancel(); }

void ObservationToken::cancel() {
  if (auto list = list_.lock()) list->remove(id_);
  list_.reset();
  id_ = 0;
}

std::uint64_t ObserverList::add(Observer observer) {
  const std::uint64_t id = nextId_++;
  entries_.push_back(Entry{id, std::make_shared<const Observer>(std::move(observer))});
  return id;
}

void ObserverList::remove(std::uint64_t id) {
  std::erase_if(entries_, [id](const Entry& entry) { return entry.id == id; });
}

void ObserverList::notify(std::size_t attribute) const {
  // A copy, so observers can change the list; one cancelled meanwhile is skipped.
  const std::vector<Entry> snapshot = entries_;
  for (const auto& entry : snapshot) {
    const bool stillRegistered =
        std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.id == entry.id; });
    if (stillRegistered) (*entry.observer)(attribute);
  }
}

}  // namespace tovalune
