#include "platform/mpris/fast_png.h"

#include <png.h>

#include <csetjmp>

namespace tovalune::platform {

namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data),
                                                          static_cast<qsizetype>(length));
}

void noFlush(png_structp) {}

// libpng leaves this by longjmp on an error, so it holds nothing that needs destroying.
bool writeRows(png_structp png, png_infop info, const QImage& rgba, QByteArray* output)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_set_write_fn(png, output, &appendBytes, &noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgba.width()), static_cast<png_uint_32>(rgba.height()), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Choosing a filter per row is most of libpng's own time; zlib's level 1 still
    // shrinks the smooth gradients well.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < rgba.height(); ++y)
        png_write_row(png, rgba.constScanLine(y));
    png_write_end(png, nullptr);
    return true;
}

} // namespace

std::optional<QByteArray> fastPng(const QImage& image)
{
    if (image.isNull())
        return std::nullopt;
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr)
        return std::nullopt;
    png_infop info = png_create_info_struct(png);
    QByteArray bytes;
    const bool written = info != nullptr && writeRows(png, info, rgba, &bytes);
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    if (!written)
        return std::nullopt;
    return bytes;
}

} // namespace tovalune::platform
