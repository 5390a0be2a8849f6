#pragma once

// A memory cache bounded by entry count and by a total cost (bytes, as the caller counts
// them); the least recently used entries go first. Thread-safe, so views can read what a
// loader wrote without going through the loader.

#include <cstddef>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace tovalune::recognition {

template <class Value>
class CostLimitedCache {
public:
    struct Limits {
        std::size_t count = 0;
        std::int64_t totalCost = 0;
    };

    explicit CostLimitedCache(Limits limits) : limits_(limits) {}

    CostLimitedCache(const CostLimitedCache&) = delete;
    CostLimitedCache& operator=(const CostLimitedCache&) = delete;

    // Marks the entry as just used.
    std::optional<Value> value(const std::string& key) {
        const std::lock_guard lock(mutex_);
        const auto found = index_.find(key);
        if (found == index_.end()) {
            return std::nullopt;
        }
        entries_.splice(entries_.begin(), entries_, found->second);
        return found->second->value;
    }

    // Replaces an entry of the same key. An entry costing more than the whole cache is not
    // kept.
    void insert(const std::string& key, Value value, std::int64_t cost) {
        const std::lock_guard lock(mutex_);
        if (const auto found = index_.find(key); found != index_.end()) {
            removeLocked(found->second);
        }
        if (cost > limits_.totalCost || limits_.count == 0) {
            return;
        }
        entries_.push_front(Entry{key, std::move(value), cost});
        index_.emplace(key, entries_.begin());
        totalCost_ += cost;
        while (entries_.size() > limits_.count || totalCost_ > limits_.totalCost) {
            removeLocked(std::prev(entries_.end()));
        }
    }

    const Limits& limits() const { return limits_; }

    std::size_t count() const {
        const std::lock_guard lock(mutex_);
        return entries_.size();
    }

    std::int64_t totalCost() const {
        const std::lock_guard lock(mutex_);
        return totalCost_;
    }

private:
    struct Entry {
        std::string key;
        Value value;
        std::int64_t cost;
    };
    using Entries = std::list<Entry>;

    void removeLocked(typename Entries::iterator entry) {
        totalCost_ -= entry->cost;
        index_.erase(entry->key);
        entries_.erase(entry);
    }

    const Limits limits_;
    mutable std::mutex mutex_;
    Entries entries_; // most recently used first
    std::unordered_map<std::string, typename Entries::iterator> index_;
    std::int64_t totalCost_ = 0;
};

} // namespace tovalune::recognition
