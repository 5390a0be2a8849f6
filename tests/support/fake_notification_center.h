#pragma once

// A NotificationCenter that records requests and answers each add when the test says so
// (or at once, with `answersAtOnce`).

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/notification_center.h"

namespace tovalune::test {

class FakeNotificationCenter final : public platform::NotificationCenter {
public:
    void setNotificationCategories(std::vector<platform::NotificationCategory> categories) override
    {
        categories_ = std::move(categories);
    }
    const std::vector<platform::NotificationCategory>& notificationCategories() const override { return categories_; }
    void requestAuthorization(AuthorizationCompletion completion) override
    {
        ++authorizationRequests;
        if (completion)
            completion(true, std::nullopt);
    }
    void add(platform::NotificationRequest request, AddCompletion completion) override
    {
        requests.push_back(std::move(request));
        pending_.push_back(std::move(completion));
        if (answersAtOnce)
            answer();
    }

    // Completes the oldest unanswered add with `error` (none: shown). False when none waits.
    bool answer(std::optional<std::string> error = std::nullopt)
    {
        if (pending_.empty())
            return false;
        AddCompletion completion = std::move(pending_.front());
        pending_.pop_front();
        if (completion)
            completion(error);
        return true;
    }
    std::size_t unanswered() const { return pending_.size(); }

    bool answersAtOnce = false;
    int authorizationRequests = 0;
    std::vector<platform::NotificationRequest> requests;

private:
    std::vector<platform::NotificationCategory> categories_;
    std::deque<AddCompletion> pending_;
};

} // namespace tovalune::test
