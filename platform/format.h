#pragma once
// printf-style formatting of message texts with %d, %s, %.4X and the like.
#include <string>

namespace xls {

std::string Format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

}  // namespace xls
