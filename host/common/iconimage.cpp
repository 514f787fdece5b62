/*
 * Decodes image bytes or a file with CVOImage and passes its RGBA pixels to CreateBitmapFromRgba,
 * scaled to the requested size; a failed decode answers null.
 */
#include "host/common/iconimage.h"

#include "host/common/hostimage.h"

HBITMAP HostIconBitmap(const uint8_t* data, uint32_t length, int32_t size) {
    if (size <= 0) size = 16;
    CVOImage image;
    if (!image.DecodeFromBuffer(data, length)) return nullptr;
    return CreateBitmapFromRgba(image.bitmap->rgba, image.width, image.height, size, size);
}

HBITMAP HostImageFileBitmap(const char* path, int32_t width, int32_t height) {
    CVOImage image;
    if (!image.Attach(CVOImage::Decode(0, path, nullptr, 0)) || image.bitmap == nullptr) return nullptr;
    return CreateBitmapFromRgba(image.bitmap->rgba, image.width, image.height, width, height);
}
