/*
 * Checks that PcmBufferAssembler joins interleaved float pieces of any size into buffers of
 * bounded frame count. It also checks that the sample order is kept, that an incomplete trailing
 * frame is dropped, and that takeBuffers empties the assembler.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "platform/media/pcm_buffer_assembler.h"

namespace tovalune::platform {
namespace {

TEST(PcmBufferAssembler, SplitsDecoderPiecesIntoBoundedBuffersInOrder) {
    // 16 kHz, 2 channels, at most 4 frames per buffer.
    PcmBufferAssembler assembler(16'000, 2, 4);
    std::vector<float> samples(2 * 10);
    // Samples 0 to 19, so the order after splitting can be compared exactly.
    std::iota(samples.begin(), samples.end(), 0.0f);
    // Pieces of 3, 0 and 7 frames, then half a frame that is dropped.
    assembler.append(std::span(samples).first(6));
    assembler.append({});
    assembler.append(std::span(samples).subspan(6, 14));
    assembler.append(std::span(samples).first(1));
    // 3 + 0 + 7 frames; the lone sample does not count.
    EXPECT_EQ(assembler.frameCount(), 10u);
    EXPECT_DOUBLE_EQ(assembler.durationSeconds(), 10.0 / 16'000);

    // Ten frames split into 4, 4 and 2.
    const std::vector<PcmBuffer> buffers = assembler.takeBuffers();
    ASSERT_EQ(buffers.size(), 3u);
    EXPECT_EQ(buffers[0].frameCount(), 4u);
    EXPECT_EQ(buffers[1].frameCount(), 4u);
    EXPECT_EQ(buffers[2].frameCount(), 2u);
    std::vector<float> joined;
    for (const PcmBuffer& buffer : buffers) {
        EXPECT_EQ(buffer.channelCount, 2);
        joined.insert(joined.end(), buffer.samples.begin(), buffer.samples.end());
    }
    // The joined buffers equal the input exactly, so the dropped half frame added nothing.
    EXPECT_EQ(joined, samples);
    EXPECT_EQ(assembler.frameCount(), 0u);
    EXPECT_TRUE(assembler.takeBuffers().empty());
}

}  // namespace
}  // namespace tovalune::platform
