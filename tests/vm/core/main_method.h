// The signature and flags of a test program's entry point, main(String[]).
#pragma once

#include <stdint.h>

#include "vm/core/records.h"

inline const char* const MAIN_SIG = "([Ljava/lang/String;)V";
inline constexpr uint32_t MAIN_FLAGS = ACC_PUBLIC | ACC_STATIC;
