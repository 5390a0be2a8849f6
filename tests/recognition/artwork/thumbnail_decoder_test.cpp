/*
 * Tests downsampledImage, which decodes encoded bytes into an image no larger than a given pixel
 * size, using PNG and JPEG data built in memory. Helpers encode a half-red, half-blue picture, add
 * an EXIF orientation to a JPEG, and overwrite header fields in place with putBigEndian. crc32
 * recomputes the PNG header checksum after such edits. Tests judge scaling, orientation, refusal
 * of bad input and limits on declared dimensions by output size and where the red side lands.
 */
#include "recognition/artwork/thumbnail_decoder.h"

#include <QBuffer>
#include <QColor>
#include <QImageWriter>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tovalune::recognition {
namespace {

// Left half red, right half blue: shows where the picture's left edge ended up.
QImage halfRedHalfBlue(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // Red covers columns 0 to width/2 − 1; for an odd width blue gets the extra column.
    QPainter(&image).fillRect(0, 0, width / 2, height, Qt::red);
    return image;
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // High quality keeps compression changes small enough for the colour checks.
    writer.setQuality(95);
    // A failed write is reported, but the bytes, possibly empty, are still returned.
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

void putBigEndian(QByteArray& bytes, qsizetype offset, std::uint32_t value, int length) {
    for (int i = 0; i < length; ++i) {
        // Writes the low length bytes of value, most significant first: 0x1234 with length 2 gives
        // 0x12 then 0x34.
        bytes[offset + i] = static_cast<char>((value >> (8 * (length - 1 - i))) & 0xFF);
    }
}

// A JPEG with an EXIF block whose only entry is the orientation tag, placed after SOI.
QByteArray withExifOrientation(QByteArray jpeg, int orientation) {
    QByteArray tiff("MM\x00\x2A\x00\x00\x00\x08", 8); // big-endian, first IFD at 8
    tiff += QByteArray("\x00\x01", 2);                 // one entry
    tiff += QByteArray("\x01\x12\x00\x03\x00\x00\x00\x01", 8); // Orientation, SHORT, count 1
    QByteArray value(4, '\0');
    putBigEndian(value, 0, static_cast<std::uint32_t>(orientation), 2);
    tiff += value;
    tiff += QByteArray(4, '\0'); // no next IFD
    const QByteArray payload = QByteArray("Exif\x00\x00", 6) + tiff;
    QByteArray segment("\xFF\xE1\x00\x00", 4);
    // A JPEG segment length counts its own two bytes plus the payload, but not the marker.
    putBigEndian(segment, 2, static_cast<std::uint32_t>(payload.size() + 2), 2);
    segment += payload;
    // Offset 2 is just after the two-byte SOI marker.
    jpeg.insert(2, segment);
    return jpeg;
}

std::uint32_t crc32(const QByteArray& bytes) {
    std::uint32_t crc = 0xFFFFFFFF;
    for (const char byte : bytes) {
        crc ^= static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            // When the low bit is set, 0 − 1 gives an all-ones mask and the constant is XORed in;
            // otherwise the mask is zero.
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
        }
    }
    return ~crc;
}

// Wide thresholds leave room for JPEG colour shifts and scaling blur.
bool isMostlyRed(QColor colour) { return colour.red() > 200 && colour.blue() < 60; }
bool isMostlyBlue(QColor colour) { return colour.blue() > 200 && colour.red() < 60; }

TEST(ThumbnailDecoder, FitsTheLongerSideAndNeverEnlarges) {
    // 1000×333 at 100 gives 100×33, with 33.3 cut to 33. 40×20 and 100×50 stay as they are because
    // they already fit.
    const struct {
        int width, height, maxPixelSize, expectedWidth, expectedHeight;
    } cases[] = {
        {1000, 500, 100, 100, 50},
        {500, 1000, 100, 50, 100},
        {1000, 333, 100, 100, 33},
        {640, 640, 64, 64, 64},
        {40, 20, 100, 40, 20},
        {100, 50, 100, 100, 50},
    };
    for (const char* format : {"png", "jpeg"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(format) + " " + std::to_string(c.width) + "x" + std::to_string(c.height)
                         + " -> " + std::to_string(c.maxPixelSize));
            const auto image = downsampledImage(encoded(halfRedHalfBlue(c.width, c.height), format), c.maxPixelSize);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->width(), c.expectedWidth);
            EXPECT_EQ(image->height(), c.expectedHeight);
            // The output has a device pixel ratio of 1.
            EXPECT_EQ(image->devicePixelRatio(), 1.0);
            const int y = image->height() / 2;
            // Sampling a quarter and three quarters across shows the picture was not mirrored.
            EXPECT_TRUE(isMostlyRed(image->pixelColor(image->width() / 4, y)));
            EXPECT_TRUE(isMostlyBlue(image->pixelColor(image->width() * 3 / 4, y)));
        }
    }
}

TEST(ThumbnailDecoder, OrientedJpegComesOutUpright) {
    // Stored 2000 x 1000 with red on the left; where the red side shows after orientation.
    enum class RedSide { left, right, top, bottom };
    const struct {
        int orientation;
        int expectedWidth, expectedHeight;
        RedSide red;
    } cases[] = {
        {1, 100, 50, RedSide::left},
        {3, 100, 50, RedSide::right},  // rotated 180°
        {6, 50, 100, RedSide::top},    // rotated 90° clockwise
        {8, 50, 100, RedSide::bottom}, // rotated 90° anticlockwise
    };
    // Encoded once; withExifOrientation takes the bytes by value, so each case works on its own
    // copy.
    const QByteArray plain = encoded(halfRedHalfBlue(2000, 1000), "jpeg");
    for (const auto& c : cases) {
        SCOPED_TRACE("orientation " + std::to_string(c.orientation));
        const auto image = downsampledImage(withExifOrientation(plain, c.orientation), 100);
        ASSERT_TRUE(image);
        ASSERT_EQ(image->width(), c.expectedWidth);
        ASSERT_EQ(image->height(), c.expectedHeight);
        const int w = image->width();
        const int h = image->height();
        // Samples sit one eighth in from each edge, away from the blurred red–blue boundary.
        const QColor left = image->pixelColor(w / 8, h / 2);
        const QColor right = image->pixelColor(w * 7 / 8, h / 2);
        const QColor top = image->pixelColor(w / 2, h / 8);
        const QColor bottom = image->pixelColor(w / 2, h * 7 / 8);
        switch (c.red) {
        case RedSide::left: EXPECT_TRUE(isMostlyRed(left) && isMostlyBlue(right)); break;
        case RedSide::right: EXPECT_TRUE(isMostlyRed(right) && isMostlyBlue(left)); break;
        case RedSide::top: EXPECT_TRUE(isMostlyRed(top) && isMostlyBlue(bottom)); break;
        case RedSide::bottom: EXPECT_TRUE(isMostlyRed(bottom) && isMostlyBlue(top)); break;
        }
    }
}

TEST(ThumbnailDecoder, UndecodableBytesGiveNone) {
    const QByteArray png = encoded(halfRedHalfBlue(64, 64), "png");
    QByteArray random(4096, '\0');
    // A fixed seed and linear congruential step give the same 4096 bytes on every run; each byte
    // is the state's top eight bits.
    std::uint32_t state = 12345;
    for (char& byte : random) {
        state = state * 1664525 + 1013904223;
        byte = static_cast<char>(state >> 24);
    }
    EXPECT_FALSE(downsampledImage(QByteArray(), 100));
    EXPECT_FALSE(downsampledImage(random, 100));
    EXPECT_FALSE(downsampledImage(QByteArray("not an image at all"), 100));
    // The first 40 bytes keep the signature and header but cut off the pixel data.
    EXPECT_FALSE(downsampledImage(png.left(40), 100)); // header without pixel data
    // Zero and negative sizes are refused; 1 is the smallest accepted size.
    EXPECT_FALSE(downsampledImage(png, 0));
    EXPECT_FALSE(downsampledImage(png, -5));
    EXPECT_TRUE(downsampledImage(png, 1));
}

TEST(ThumbnailDecoder, DecompressionBombHeadersAreRefused) {
    // A PNG whose header claims 100000 x 100000 pixels (with a valid header checksum).
    QByteArray png = encoded(halfRedHalfBlue(8, 8), "png");
    // After the 8-byte signature and the chunk's length and type, IHDR width sits at byte 16 and
    // height at byte 20.
    putBigEndian(png, 16, 100'000, 4);
    putBigEndian(png, 20, 100'000, 4);
    // The CRC covers the chunk type and its 13 data bytes, 17 bytes from offset 12, and is stored
    // at offset 29.
    putBigEndian(png, 29, crc32(png.mid(12, 17)), 4);
    EXPECT_FALSE(downsampledImage(png, 100));

    // A JPEG whose frame header claims 60000 x 60000 pixels.
    QByteArray jpeg = encoded(halfRedHalfBlue(8, 8), "jpeg");
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    // After the FF C0 marker come a 2-byte length and a 1-byte precision, so the height is at +5
    // and the width at +7.
    putBigEndian(jpeg, frame + 5, 60'000, 2);
    putBigEndian(jpeg, frame + 7, 60'000, 2);
    EXPECT_FALSE(downsampledImage(jpeg, 100));
}

TEST(ThumbnailDecoder, DeclaredSizeIsLimitedBeforeDecoding) {
    // Frame headers claiming large sizes over a tiny scan: the decoder fills the missing
    // data, so whatever is refused here is refused by the declared size alone.
    const QByteArray small = encoded(halfRedHalfBlue(8, 8), "jpeg");
    const qsizetype frame = small.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    // 8000×8000 is 64,000,000 pixels and decodes. 8000×8001, one row more, is refused. So is
    // 4000×16001 (64,004,000 pixels), even though its width is smaller.
    const struct {
        int width, height;
        bool decoded;
    } cases[] = {{8000, 8000, true}, {8000, 8001, false}, {4000, 16001, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        QByteArray jpeg = small;
        putBigEndian(jpeg, frame + 5, static_cast<std::uint32_t>(c.height), 2);
        putBigEndian(jpeg, frame + 7, static_cast<std::uint32_t>(c.width), 2);
        const auto image = downsampledImage(jpeg, 100);
        EXPECT_EQ(image.has_value(), c.decoded);
    }
}

} // namespace
} // namespace tovalune::recognition
