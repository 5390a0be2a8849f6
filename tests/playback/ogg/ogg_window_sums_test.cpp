/*
 * Checks that OggWindowSums, after one sum() over a buffer, gives the same answers as computing
 * directly on subspans. pageCRC must equal oggPageCRC and pageLength must equal
 * completePageLength, for any offset and length. The buffer holds random bytes and is summed a
 * second time after its front moves on, as a reader's buffer does when it drops consumed bytes.
 */
#include <gtest/gtest.h>

#include <random>

#include "playback/ogg/ogg_page.h"
#include "playback/ogg/ogg_window_sums.h"

namespace tovalune {
namespace {

TEST(OggWindowSums, GiveTheLengthAndChecksumOfAPageAnywhereInTheWindow) {
    std::mt19937 random(20240611);
    // Three maximal pages plus three bytes, so a full-size range fits at either end of either
    // window.
    OggBytes bytes(3 * ogg_layout::maxPageSize + 3);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    OggWindowSums sums;
    // Summed again after the window moved on by a few bytes, as a reader's buffer does.
    for (const std::size_t front : {std::size_t{0}, std::size_t{701}}) {
        const auto window = std::span<const std::uint8_t>(bytes).subspan(front);
        // sum runs again for each window, because later offsets count from that window's start.
        sums.sum(window);
        const struct {
            std::size_t offset;
            std::size_t length;
        } ranges[] = {
            {0, ogg_layout::headerSize},
            {0, ogg_layout::maxPageSize},
            {1, 255},
            {299, 256},
            {4097, 65'535},
            {window.size() - ogg_layout::maxPageSize, ogg_layout::maxPageSize},
            {window.size() - ogg_layout::headerSize, ogg_layout::headerSize},
        };
        for (const auto& range : ranges) {
            SCOPED_TRACE(testing::Message() << front << ": " << range.offset << " + " << range.length);
            EXPECT_EQ(sums.pageCRC(window, range.offset, range.length),
                      oggPageCRC(window.subspan(range.offset, range.length)));
        }
        // Lengths claimed by random headers, up to those that run past the window's end.
        for (std::size_t offset = 0; offset + ogg_layout::headerSize <= window.size(); offset += 97) {
            // Random header bytes claim all sorts of lengths, including ones that run past the
            // window. Stepping by 97 covers many alignments.
            ASSERT_EQ(sums.pageLength(window, offset), ogg_layout::completePageLength(window.subspan(offset)))
                << front << ": " << offset;
        }
        for (int round = 0; round < 200; ++round) {
            // Lengths run from headerSize to maxPageSize inclusive, and the offset is drawn so
            // that the range always fits inside the window.
            const std::size_t length =
                ogg_layout::headerSize + random() % (ogg_layout::maxPageSize - ogg_layout::headerSize + 1);
            const std::size_t offset = random() % (window.size() - length + 1);
            ASSERT_EQ(sums.pageCRC(window, offset, length), oggPageCRC(window.subspan(offset, length)))
                << front << ": " << offset << " + " << length;
        }
    }
}

}  // namespace
}  // namespace tovalune
