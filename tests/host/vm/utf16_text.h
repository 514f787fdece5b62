// The UTF-16 text of an ASCII string.
#pragma once

#include <string>

inline std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
