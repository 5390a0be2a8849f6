#pragma once

// A store query that stays current: it fetches on the main context when made and again
// whenever some context saves (storeChanged), announcing each result. Windows replace
// the query when what they ask for changes. Main thread only.

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "library/model_container.h"

namespace tovalune {

template <class Model>
class LiveQuery final : public QObject {
 public:
  LiveQuery(ModelContainer& container, FetchDescriptor<Model> descriptor, QObject* parent = nullptr)
      : QObject(parent), container_(container), descriptor_(std::move(descriptor)) {
    connect(&container_, &ModelContainer::storeChanged, this, [this] { refresh(); });
    fetch();
  }

  const FetchDescriptor<Model>& descriptor() const { return descriptor_; }
  // The last successful fetch; empty before one succeeded.
  const std::vector<std::shared_ptr<Model>>& results() const { return results_; }
  // The last fetch's failure, none after a success.
  const std::optional<StoreError>& error() const { return error_; }

  // Called after every fetch that follows a store change (or refresh()).
  std::function<void()> onResultsChanged;

  // Fetches again now and announces the result.
  void refresh() {
    fetch();
    if (onResultsChanged) onResultsChanged();
  }

 private:
  void fetch() {
    auto fetched = container_.mainContext().fetch(descriptor_);
    if (fetched) {
      results_ = std::move(*fetched);
      error_.reset();
    } else {
      error_ = fetched.error();
    }
  }

  ModelContainer& container_;
  FetchDescriptor<Model> descriptor_;
  std::vector<std::shared_ptr<Model>> results_;
  std::optional<StoreError> error_;
};

}  // namespace tovalune
