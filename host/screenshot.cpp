#include "host/screenshot.h"

#include <png.h>

#include <vector>

#include "host/host_file.h"
#include "machine/platform.h"

namespace {
void appendToString(png_structp png, png_bytep bytes, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(bytes), length);
}
void flushNothing(png_structp) {}
}  // namespace

bool writeScreenshotPng(const std::string& path, const uint8_t* pixels, std::string* error,
                        const HostWriteOptions& options) {
    // The picture is encoded in memory and then written as a whole file.
    std::string encoded;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (error) *error = "PNG encoding failed";
        return false;
    }
    png_set_write_fn(png, &encoded, appendToString, flushNothing);
    png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color palette[16];
    for (int i = 0; i < 16; ++i) palette[i] = {kVgaPalette[i][0], kVgaPalette[i][1], kVgaPalette[i][2]};
    png_set_PLTE(png, info, palette, 16);
    png_write_info(png, info);
    std::vector<png_byte> row(kScreenWidth / 2);
    for (int y = 0; y < kScreenHeight; ++y) {
        const uint8_t* p = pixels + y * kScreenWidth;
        for (int x = 0; x < kScreenWidth; x += 2)
            row[x / 2] = static_cast<png_byte>(((p[x] & 15) << 4) | (p[x + 1] & 15));
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return writeHostFileAtomically(path, encoded, error, options);
}
