#include "support/file_readers.h"

#include <png.h>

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
