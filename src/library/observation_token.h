#pragma once

// Per-object observation: a record tells its observers about every written attribute.
// An observer stays registered as long as its ObservationToken lives; the token may
// outlive the record.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tovalune {

class ObserverList;

class [[nodiscard]] ObservationToken {
 public:
  ObservationToken() = default;
  ObservationToken(std::weak_ptr<ObserverList> list, std::uint64_t id) : list_(std::move(list)), id_(id) {}
  ObservationToken(ObservationToken&& other) noexcept;
  ObservationToken& operator=(ObservationToken&& other) noexcept;
  ObservationToken(const ObservationToken&) = delete;
  ObservationToken& operator=(const ObservationToken&) = delete;
  ~ObservationToken();

  // Stops the observation now.
  void cancel();

 private:
  std::weak_ptr<ObserverList> list_;
  std::uint64_t id_ = 0;
};

// The observers of one record. Observers may add or cancel observations, and write
// attributes, while they are being told.
class ObserverList {
 public:
  using Observer = std::function<void(std::size_t attribute)>;

  std::uint64_t add(Observer observer);
  void remove(std::uint64_t id);
  void notify(std::size_t attribute) const;
  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    std::uint64_t id;
    std::shared_ptr<const Observer> observer;
  };
  std::vector<Entry> entries_;
  std::uint64_t nextId_ = 1;
};

}  // namespace tovalune
