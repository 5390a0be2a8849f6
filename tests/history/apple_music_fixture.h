#pragma once

// A music web API fake on the loopback interface with an authorisation that has test
// tokens, and a way to wait for one asynchronous answer.

#include <optional>

#include <gtest/gtest.h>

#include "concurrency/qt_main_thread.h"
#include "history/history_widgets.h"
#include "support/apple_music_fake_service.h"
#include "support/fake_music_authorization.h"
#include "support/wait_until.h"

namespace tovalune::test {

class AppleMusicTest : public HistoryWidgetsTest {
 protected:
  net::Url base() { return *net::Url::parse(service.server().baseUrl()); }

  // Calls `start` with a completion and waits for it.
  template <class T, class Start>
  static T await(Start start) {
    std::optional<T> result;
    start([&](T value) { result = std::move(value); });
    EXPECT_TRUE(waitUntil(pumpQtEvents, [&] { return result.has_value(); }));
    if (!result) return T{};
    return std::move(*result);
  }

  QtMainThread mainThread;
  FakeMusicAuthorization authorization{mainThread};
  AppleMusicFakeService service;
};

}  // namespace tovalune::test
