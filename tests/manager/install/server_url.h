// The address of a path on a test server of this machine.
#pragma once

#include <string>

inline std::string url(int port, const char* path) { return "http://127.0.0.1:" + std::to_string(port) + path; }
