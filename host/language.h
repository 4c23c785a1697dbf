#pragma once
// The message language of the library: each library that links these pieces has its own.
#include <cstdint>

namespace xls {

inline constexpr int32_t kCroatian = 0;
inline constexpr int32_t kEnglish = 1;

// 0 Croatian (the value at load), 1 English; set only by LanguageSet (and by tests).
int32_t& Language();

}  // namespace xls
