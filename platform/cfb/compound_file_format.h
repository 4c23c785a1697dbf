#pragma once
// Fixed values of the compound file format, shared by the reader, the writer and the
// blank workbook.
#include <cstddef>
#include <cstdint>

namespace xls::cfb {

inline constexpr uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// Special FAT entries.
inline constexpr uint32_t kFree = 0xFFFFFFFF;
inline constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
inline constexpr uint32_t kFatSector = 0xFFFFFFFD;
inline constexpr uint32_t kDifatSector = 0xFFFFFFFC;
inline constexpr uint32_t kMaxRegularSector = 0xFFFFFFFA;
// "No entry" in a directory entry's sibling and child links.
inline constexpr uint32_t kNoStream = 0xFFFFFFFF;

inline constexpr size_t kSectorV3 = 512;
inline constexpr size_t kMiniSector = 64;
inline constexpr uint64_t kMiniStreamCutoff = 4096;
inline constexpr size_t kDirEntrySize = 128;
inline constexpr size_t kHeaderDifatEntries = 109;

}  // namespace xls::cfb
