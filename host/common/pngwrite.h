// Writing a frame of the 16-bit screen as a PNG file: the screenshots of both programs.
#pragma once

#include <stdint.h>

// Writes 16-bit pixels (red 5, green 6, blue 5) as an 8-bit RGB PNG; false on failure.
bool WritePng16(const char* path, const uint16_t* pixels, int32_t width, int32_t height);
