// Pictures for the window system's controls from image bytes or files: decoded by the
// host image decoder and scaled to the size a control shows them at (the suite icons
// of the manager's lists, its start-up logo).
#pragma once

#include <stdint.h>

#include "platform/imagelist.h"

// A square icon of size x size (16 when size is 0 or less); null when the bytes do not
// decode.
HBITMAP HostIconBitmap(const uint8_t* data, uint32_t length, int32_t size);
// The picture of the file scaled to width x height; null when it does not decode.
HBITMAP HostImageFileBitmap(const char* path, int32_t width, int32_t height);
