#pragma once
// printf-style formatting of message texts with %d, %s, %.4X and the like.
#include <string>

namespace xls {

// MinGW's C++ library formats as the C standard says (%zu, %lld), not as the system's.
#if defined(__MINGW32__)
#define ORV2_PRINTF_FORMAT gnu_printf
#else
#define ORV2_PRINTF_FORMAT printf
#endif

std::string Format(const char* pattern, ...) __attribute__((format(ORV2_PRINTF_FORMAT, 1, 2)));

}  // namespace xls
