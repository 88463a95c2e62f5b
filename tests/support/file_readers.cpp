#include "support/file_readers.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

#include "machine/platform.h"

bool readPngRgb(const std::string& path, RgbPicture* picture, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        if (error) *error = image.message;
        return false;
    }
    image.format = PNG_FORMAT_RGB;
    picture->width = static_cast<int>(image.width);
    picture->height = static_cast<int>(image.height);
    picture->rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, picture->rgb.data(), 0, nullptr)) {
        if (error) *error = image.message;
        return false;
    }
    return true;
}

bool readScreenshotPng(const std::string& path, uint8_t* pixels, std::string* error) {
    RgbPicture picture;
    if (!readPngRgb(path, &picture, error)) return false;
    if (picture.width != kScreenWidth || picture.height != kScreenHeight) {
        if (error) *error = "not 640x480";
        return false;
    }
    const std::vector<uint8_t>& rgb = picture.rgb;
    for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
        int found = -1;
        for (int c = 0; c < 16 && found < 0; ++c)
            if (rgb[3 * i] == kVgaPalette[c][0] && rgb[3 * i + 1] == kVgaPalette[c][1] &&
                rgb[3 * i + 2] == kVgaPalette[c][2])
                found = c;
        if (found < 0) {
            if (error) *error = "a colour outside the palette";
            return false;
        }
        pixels[i] = static_cast<uint8_t>(found);
    }
    return true;
}

namespace {
struct PngSource {
    const std::string* bytes = nullptr;
    size_t at = 0;
    std::string message;
    // Here rather than on the stack of decodePng, where a longjmp from
    // libpng would leave it undefined.
    std::vector<png_bytep> rows;
};

void readPngBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (length > source->bytes->size() - source->at) png_error(png, "the file ends early");
    std::memcpy(out, source->bytes->data() + source->at, length);
    source->at += length;
}

void onPngError(png_structp png, png_const_charp message) {
    static_cast<PngSource*>(png_get_error_ptr(png))->message = message;
    png_longjmp(png, 1);
}

void onPngWarning(png_structp, png_const_charp) {}
}  // namespace

bool decodePng(const std::string& bytes, DecodedPng* picture, std::string* error) {
    if (bytes.size() < 8 || png_sig_cmp(reinterpret_cast<png_const_bytep>(bytes.data()), 0, 8) != 0) {
        if (error) *error = "not a PNG file";
        return false;
    }
    PngSource source;
    source.bytes = &bytes;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        if (error) *error = source.message.empty() ? "cannot decode the PNG" : source.message;
        return false;
    }
    png_set_read_fn(png, &source, readPngBytes);
    png_read_info(png, info);
    *picture = DecodedPng{};
    picture->width = static_cast<int>(png_get_image_width(png, info));
    picture->height = static_cast<int>(png_get_image_height(png, info));
    picture->indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    int bytesPerPixel = 1;
    if (picture->indexed) {
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_get_tRNS(png, info, &alpha, &alphaCount, nullptr);
        for (int i = 0; i < count; ++i)
            picture->palette.insert(picture->palette.end(), {colours[i].red, colours[i].green, colours[i].blue,
                                                             static_cast<uint8_t>(i < alphaCount ? alpha[i] : 255)});
        png_set_packing(png);
    } else {
        bytesPerPixel = 4;
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = static_cast<size_t>(picture->width) * bytesPerPixel;
    if (png_get_rowbytes(png, info) != rowBytes) png_error(png, "unexpected row size");
    picture->pixels.assign(rowBytes * picture->height, 0);
    for (int y = 0; y < picture->height; ++y) source.rows.push_back(&picture->pixels[rowBytes * y]);
    png_read_image(png, source.rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

namespace {
void appendPngBytes(png_structp png, png_bytep bytes, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(bytes), length);
}
void flushNothing(png_structp) {}
}  // namespace

std::string encodeIndexedPng(const DecodedPng& picture, int bitDepth, int compressionLevel) {
    // Everything with a destructor comes before the setjmp, which a libpng
    // error returns to.
    std::string encoded;
    std::vector<png_color> colours;
    std::vector<png_byte> alpha;
    for (size_t i = 0; i + 3 < picture.palette.size(); i += 4) {
        colours.push_back({picture.palette[i], picture.palette[i + 1], picture.palette[i + 2]});
        alpha.push_back(picture.palette[i + 3]);
    }
    std::vector<png_byte> row(picture.width);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return "";
    }
    png_set_write_fn(png, &encoded, appendPngBytes, flushNothing);
    png_set_compression_level(png, compressionLevel);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, picture.width, picture.height, bitDepth, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    if (std::any_of(alpha.begin(), alpha.end(), [](png_byte a) { return a != 255; }))
        png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    png_write_info(png, info);
    if (bitDepth < 8) png_set_packing(png);
    for (int y = 0; y < picture.height; ++y) {
        std::copy_n(&picture.pixels[static_cast<size_t>(y) * picture.width], picture.width, row.begin());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return encoded;
}
