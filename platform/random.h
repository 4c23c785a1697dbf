#pragma once
// Random bytes from the operating system's random source, for salts and keys.
#include <cstddef>

namespace xls {

// Fills the buffer; raises "No random source" when the system gives none.
void FillRandom(void* buffer, size_t count);

}  // namespace xls
