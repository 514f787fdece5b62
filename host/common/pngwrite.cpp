// 16-bit screen pixels as an 8-bit RGB PNG, stored through zlib.
#include "host/common/pngwrite.h"

#include <stdio.h>
#include <zlib.h>

#include <vector>

namespace {

// Writes v most significant byte first, as PNG requires; 0x0000013A becomes 00 00 01 3A.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back((uint8_t)(v >> shift));
}

// Length, type, data, then a CRC. The CRC covers the type and the data only, which is why start
// marks the type.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put32(out, (uint32_t)data.size());
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, (uint32_t)crc32(0, out.data() + start, (uInt)(out.size() - start)));
}

}  // namespace

bool WritePng16(const char* path, const uint16_t* pixels, int32_t width, int32_t height) {
    if (pixels == nullptr || width <= 0 || height <= 0) return false;
    std::vector<uint8_t> raw;
    // Each row is one filter byte plus 3 bytes per pixel.
    raw.reserve((size_t)(width * 3 + 1) * height);
    for (int32_t y = 0; y < height; y++) {
        // Filter type 0: the row is stored as is.
        raw.push_back(0);
        for (int32_t x = 0; x < width; x++) {
            uint16_t p = pixels[(size_t)y * width + x];
            uint32_t r = p >> 11, g = (p >> 5) & 63, b = p & 31;
            // Each channel is widened by repeating its top bits, so 31 becomes 248|7 = 255 and 0
            // stays 0.
            raw.push_back((uint8_t)(r << 3 | r >> 2));
            raw.push_back((uint8_t)(g << 2 | g >> 4));
            raw.push_back((uint8_t)(b << 3 | b >> 2));
        }
    }
    // compressBound gives the worst-case size; compress2 then replaces packedSize with the actual
    // length.
    uLongf packedSize = compressBound((uLong)raw.size());
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), (uLong)raw.size(), 9) != Z_OK) return false;
    packed.resize(packedSize);
    static const uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<uint8_t> png(signature, signature + 8), header;
    put32(header, (uint32_t)width);
    put32(header, (uint32_t)height);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", packed);
    chunk(png, "IEND", {});
    FILE* f = fopen(path, "wb");
    if (f == nullptr) return false;
    bool written = fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose is checked too, because buffered data is only flushed there and a failure can show up
    // at that point.
    return fclose(f) == 0 && written;
}
