#pragma once
// Memory for the large tables of a big workbook (cell rows, strings, stream bytes). Each
// fresh page costs a fault when first touched; a block of 2 MiB is asked of the system as
// huge pages where it gives them, so that filling it costs one fault instead of 512.
#include <cstddef>

namespace xls {

constexpr size_t kLargeBlockSize = size_t(2) << 20;

// A block of kLargeBlockSize bytes, uninitialised; throws std::bad_alloc when there is no
// memory.
void* AllocateLargeBlock();
void FreeLargeBlock(void* block);

}  // namespace xls
