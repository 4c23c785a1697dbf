// The compound file of the blank workbook: header, FAT, mini FAT, mini stream, the
// large SummaryInformation stream and the directory, in this sector order:
//   0 FAT, 1 free, 2 mini FAT, 3.. mini stream, then SummaryInformation, then directory.
#include "template/blank_workbook.h"

#include <string>

#include "platform/cfb/compound_file_format.h"
#include "platform/exception.h"
#include "platform/files.h"
#include "template/blank_parts.h"
#include "template/byte_writer.h"

namespace xls {
namespace {

constexpr size_t kSector = cfb::kSectorV3;
using cfb::kEndOfChain;
using cfb::kFatSector;
using cfb::kFree;
using cfb::kMiniSector;
constexpr uint32_t kNone = cfb::kNoStream;

size_t Units(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit; }

// Chains `count` consecutive entries starting at `first`.
void Chain(std::vector<uint32_t>& table, uint32_t first, size_t count) {
    for (size_t i = 0; i < count; ++i) table[first + i] = i + 1 < count ? uint32_t(first + i + 1) : kEndOfChain;
}

struct DirectoryEntry {
    std::u16string name;
    uint8_t type = 0;  // 0 unused, 2 stream, 5 root
    uint32_t left = kNone, right = kNone, child = kNone;
    bool excelClsid = false;
    uint32_t start = kEndOfChain;
    uint32_t size = 0;
};

void WriteEntry(ByteWriter& w, const DirectoryEntry& e) {
    size_t begin = w.Size();
    w.Utf16(e.name);
    w.PadTo(begin + 64);
    w.U16(e.name.empty() ? 0 : uint16_t(2 * (e.name.size() + 1)));
    w.U8(e.type);
    w.U8(0);  // colour
    w.U32(e.left);
    w.U32(e.right);
    w.U32(e.child);
    if (e.excelClsid)
        w.Guid(0x00020810, 0x0000, 0x0000, 0xC000000000000046);
    else
        w.Fill(0, 16);
    w.U32(0);  // state bits
    w.U64(0);  // creation time
    w.U64(0);  // modification time
    w.U32(e.start);
    w.U32(e.size);
    w.U32(0);  // size high
}

}  // namespace

std::vector<uint8_t> BlankWorkbookTemplate() {
    // The small streams live in the mini stream, in this order.
    const std::vector<uint8_t> small[] = {blank::WorkbookStream(), blank::CompObjStream(), blank::OleStream(),
                                          blank::DocumentSummaryInformationStream()};
    const std::vector<uint8_t> summary = blank::SummaryInformationStream();

    std::vector<uint32_t> miniFat(kSector / 4, kFree);
    ByteWriter miniStream;
    uint32_t miniStart[4];
    for (int i = 0; i < 4; ++i) {
        miniStart[i] = uint32_t(miniStream.Size() / kMiniSector);
        Chain(miniFat, miniStart[i], Units(small[i].size(), kMiniSector));
        miniStream.Bytes(small[i]);
        miniStream.PadTo(Units(miniStream.Size(), kMiniSector) * kMiniSector);
    }

    const uint32_t fatSector = 0, miniFatSector = 2, miniStreamSector = 3;
    const uint32_t summarySector = miniStreamSector + uint32_t(Units(miniStream.Size(), kSector));
    const uint32_t directorySector = summarySector + uint32_t(Units(summary.size(), kSector));
    const size_t directoryEntries = 8;
    const uint32_t sectorCount = directorySector + uint32_t(Units(directoryEntries * 128, kSector));

    std::vector<uint32_t> fat(kSector / 4, kFree);
    fat[fatSector] = kFatSector;
    Chain(fat, miniFatSector, 1);
    Chain(fat, miniStreamSector, summarySector - miniStreamSector);
    Chain(fat, summarySector, directorySector - summarySector);
    Chain(fat, directorySector, sectorCount - directorySector);

    // The directory tree: Workbook under the root, CompObj and Ole to its left, the two
    // property sets to its right.
    DirectoryEntry entries[8];
    entries[0] = {u"Root Entry", 5, kNone, kNone, 1, true, miniStreamSector, uint32_t(miniStream.Size())};
    entries[1] = {u"Workbook", 2, 2, 4, kNone, false, miniStart[0], uint32_t(small[0].size())};
    entries[2] = {u"\u0001CompObj", 2, 3, kNone, kNone, false, miniStart[1], uint32_t(small[1].size())};
    entries[3] = {u"\u0001Ole", 2, kNone, kNone, kNone, false, miniStart[2], uint32_t(small[2].size())};
    entries[4] = {u"\u0005SummaryInformation", 2, kNone, 5, kNone, false, summarySector, uint32_t(summary.size())};
    entries[5] = {u"\u0005DocumentSummaryInformation", 2, kNone, kNone, kNone, false, miniStart[3],
                  uint32_t(small[3].size())};

    ByteWriter w;
    w.Bytes({std::begin(cfb::kSignature), std::end(cfb::kSignature)});
    w.Fill(0, 16);  // header CLSID
    w.U16(0x003B);  // minor version
    w.U16(3);       // major version
    w.U16(0xFFFE);  // byte order
    w.U16(9);       // 512-byte sectors
    w.U16(6);       // 64-byte mini sectors
    w.Fill(0, 6);
    w.U32(0);  // directory sectors (version 3)
    w.U32(1);  // FAT sectors
    w.U32(directorySector);
    w.U32(0);  // transaction signature
    w.U32(4096);
    w.U32(miniFatSector);
    w.U32(1);  // mini FAT sectors
    w.U32(kEndOfChain);
    w.U32(0);  // DIFAT sectors
    w.U32(fatSector);
    for (int i = 1; i < 109; ++i) w.U32(kFree);

    auto sectorStart = [](uint32_t sector) { return kSector * (sector + 1); };
    for (uint32_t entry : fat) w.U32(entry);
    w.PadTo(sectorStart(miniFatSector));  // sector 1: free, zeros
    for (uint32_t entry : miniFat) w.U32(entry);
    w.Bytes(miniStream.Data());
    w.PadTo(sectorStart(summarySector));
    w.Bytes(summary);
    w.PadTo(sectorStart(directorySector));
    for (const DirectoryEntry& e : entries) WriteEntry(w, e);
    w.PadTo(sectorStart(sectorCount));
    return w.Take();
}

void WriteBlankWorkbook(const std::string& path) {
    const std::vector<uint8_t> bytes = BlankWorkbookTemplate();
    SaveFileSafely(path, [&](const std::string& temp) { WriteFileBytes(temp, bytes.data(), bytes.size()); });
}

}  // namespace xls
