/*
 * Tests the PostedNotifications table that maps notification ids to their user info, and the
 * isPlainFileName rule it applies to recording file names. remember stores an entry and drops a
 * recording name that is not one plain path component. acceptAction gives a response only when the
 * sender equals the known server and the id is remembered, and forget removes an id. The table
 * holds at most kMaximumRemembered entries, evicting the least recently remembered.
 */
#include <gtest/gtest.h>

#include "platform/desktop/notification_response.h"
#include "platform/desktop/posted_notifications.h"

namespace tovalune::platform {
namespace {

TEST(PlainFileName, IsOnePathComponent)
{
    // A plain name is one non-empty component with no slash or NUL and is neither . nor ..; other
    // dots and non-ASCII letters are allowed.
    for (const char* name : {"Jazz 2024-05-01 21.30.mp3", "a", ".hidden", "..a", "a..", "ü ñ.ogg"})
        EXPECT_TRUE(isPlainFileName(name)) << name;
    // The string_view of length 3 keeps the embedded NUL that a char pointer would cut off.
    for (std::string_view name : {std::string_view(""), std::string_view("."), std::string_view(".."),
                                  std::string_view("a/b"), std::string_view("/etc/passwd"),
                                  std::string_view("../x"), std::string_view("x/"),
                                  std::string_view("a\0b", 3)})
        EXPECT_FALSE(isPlainFileName(name)) << name;
}

TEST(PostedNotifications, KeepsOnlyPlainRecordingFileNames)
{
    PostedNotifications posted;
    posted.remember(1, {.recordingFilename = "../../home/me/.bashrc", .isRecordingNotification = true});
    posted.remember(2, {.recordingFilename = "Jazz.mp3", .isRecordingNotification = true});
    // The traversal name is dropped to nullopt while the rest of the user info, such as the
    // recording flag, is kept.
    EXPECT_EQ(posted.userInfo(1)->recordingFilename, std::nullopt);
    EXPECT_TRUE(posted.userInfo(1)->isRecordingNotification);
    EXPECT_EQ(posted.userInfo(2)->recordingFilename, "Jazz.mp3");
}

TEST(PostedNotifications, AcceptsActionsOnlyFromTheServerForOurIds)
{
    PostedNotifications posted;
    posted.remember(7, {.trackIdentifier = "entry-7"});
    const std::string server = ":1.42";

    // The first argument is the signal's sender, the second the server's unique name as known;
    // both must match.
    const auto accepted = posted.acceptAction(server, server, 7, "default");
    ASSERT_TRUE(accepted);
    EXPECT_EQ(*accepted, (NotificationResponse{"default", {.trackIdentifier = "entry-7"}}));

    EXPECT_FALSE(posted.acceptAction(":1.99", server, 7, "default")) << "another connection";
    EXPECT_FALSE(posted.acceptAction("org.freedesktop.Notifications", server, 7, "default"))
        << "the well-known name is not a sender";
    EXPECT_FALSE(posted.acceptAction(server, server, 8, "default")) << "not our id";
    // Two empty names equal each other but are still refused.
    EXPECT_FALSE(posted.acceptAction("", "", 7, "default")) << "no server known";

    posted.forget(7);
    EXPECT_FALSE(posted.acceptAction(server, server, 7, "default")) << "closed";
}

TEST(PostedNotifications, ForgetsTheOldestBeyondTheLimit)
{
    PostedNotifications posted;
    // k+2 ids evict 1 and 2; remembering 5 again makes it newest, so adding 1000 evicts 3, the
    // oldest left, and count stays at k.
    for (std::uint32_t id = 1; id <= PostedNotifications::kMaximumRemembered + 2; ++id)
        posted.remember(id, {});
    posted.remember(5, {.trackIdentifier = "again"}); // remembered anew: now the newest
    posted.remember(1000, {});

    EXPECT_EQ(posted.count(), PostedNotifications::kMaximumRemembered);
    EXPECT_FALSE(posted.userInfo(1));
    EXPECT_FALSE(posted.userInfo(2));
    EXPECT_FALSE(posted.userInfo(3)) << "the oldest when 1000 came";
    EXPECT_TRUE(posted.userInfo(4));
    EXPECT_EQ(posted.userInfo(5)->trackIdentifier, "again");
    EXPECT_TRUE(posted.userInfo(1000));
}

} // namespace
} // namespace tovalune::platform
