// A part of a screen image (r5 g6 b5) compared with a reviewed picture, as the window
// tests check what they drew. Pixels are equal when their r5 g6 b5 values are, whatever
// the low bits of the picture's 8-bit channels. The program links the stb image and image
// write code (libstb, or a source file that defines their implementations).
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

// The area of width x height at (left, top) of a screen image stride pixels wide.
struct ScreenArea {
    const uint16_t* screen;
    int32_t stride;
    int32_t left, top, width, height;
};

// "" when the area equals the reviewed picture <dataFolder>/<name>.png; else where the
// first difference is and how many pixels differ, the picture seen then written to
// <outputFolder>/<name>.png. With the environment variable regenerateVariable set to 1
// the reviewed picture is written anew instead, to be looked at before it is kept.
inline std::string CompareScreenPicture(const ScreenArea& area, const std::string& dataFolder,
                                        const std::string& outputFolder, const char* regenerateVariable,
                                        const std::string& name) {
    const int32_t w = area.width, h = area.height;
    std::vector<uint8_t> seen((size_t)w * h * 3);
    for (int32_t y = 0; y < h; y++)
        for (int32_t x = 0; x < w; x++) {
            uint16_t p = area.screen[(size_t)(area.top + y) * area.stride + area.left + x];
            uint8_t* o = &seen[((size_t)y * w + x) * 3];
            o[0] = (uint8_t)((p >> 11) << 3);
            o[1] = (uint8_t)(((p >> 5) & 63) << 2);
            o[2] = (uint8_t)((p & 31) << 3);
        }
    std::string reference = dataFolder + "/" + name + ".png";
    const char* regenerate = getenv(regenerateVariable);
    if (regenerate != nullptr && strcmp(regenerate, "1") == 0) {
        return stbi_write_png(reference.c_str(), w, h, 3, seen.data(), w * 3) ? "" : "cannot write " + reference;
    }
    int rw = 0, rh = 0, n = 0;
    uint8_t* expected = stbi_load(reference.c_str(), &rw, &rh, &n, 3);
    if (expected == nullptr) return "cannot read " + reference;
    std::string problem;
    if (rw != w || rh != h) {
        problem = "size differs";
    } else {
        int differing = 0;
        for (int32_t i = 0; i < w * h; i++) {
            const uint8_t* e = &expected[(size_t)i * 3];
            const uint8_t* s = &seen[(size_t)i * 3];
            if (((e[0] ^ s[0]) & 0xF8) != 0 || ((e[1] ^ s[1]) & 0xFC) != 0 || ((e[2] ^ s[2]) & 0xF8) != 0) {
                if (differing++ == 0)
                    problem = "first difference at (" + std::to_string(i % w) + ", " + std::to_string(i / w) + ")";
            }
        }
        if (differing) problem += " (" + std::to_string(differing) + " pixels differ)";
    }
    stbi_image_free(expected);
    if (!problem.empty()) {
        std::string out = outputFolder + "/" + name + ".png";
        stbi_write_png(out.c_str(), w, h, 3, seen.data(), w * 3);
        problem += "; the picture seen is " + out;
    }
    return problem;
}
