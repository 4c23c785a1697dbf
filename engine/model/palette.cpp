#include "engine/model/palette.h"

#include <cstdlib>

#include "engine/biff/record_bytes.h"

namespace xls {

const TPaletteTable DefaultPalette = {
    0, 0, 0, 0, 0, 0, 0, 0,
    0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00,
    0x000080, 0x008000, 0x800000, 0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x808080,
    0xFF9999, 0x663399, 0xCCFFFF, 0xFFFFCC, 0x660066, 0x8080FF, 0xCC6600, 0xFFCCCC,
    0x800000, 0xFF00FF, 0x00FFFF, 0xFFFF00, 0x800080, 0x000080, 0x808000, 0xFF0000,
    0xFFCC00, 0xFFFFCC, 0xCCFFCC, 0x99FFFF, 0xFFCC99, 0xCC99FF, 0xFF99CC, 0x99CCFF,
    0xFF6633, 0xCCCC33, 0x00CC99, 0x00CCFF, 0x0099FF, 0x0066FF, 0x996666, 0x969696,
    0x663300, 0x669933, 0x003300, 0x003333, 0x003399, 0x663399, 0x993333, 0x333333,
    0xFFFFFF,
};

TPaletteTable Palette = DefaultPalette;

void ResetPalette() { Palette = DefaultPalette; }

TExcelColor ClampColorIndex(uint16_t index) {
    return index > xcAutomatic ? xcAutomatic : TExcelColor(index);
}

TColorRef PaletteColor(TExcelColor index) {
    // Past the palette means automatic: 0x85 is not entry 5.
    return Palette[ClampColorIndex(uint16_t(index)) & 0x7F] & 0xFFFFFF;
}

uint32_t PaletteColorForChart(TExcelColor index) {
    // Nobody reads this value back; the palette colour itself is the natural choice.
    return PaletteColor(index);
}

TExcelColor ClosestPaletteIndex(TColorRef color) {
    int best = 8;
    long bestDistance = 16777215;
    for (int i = 8; i <= 63; ++i) {
        long distance = 0;
        for (int shift = 0; shift < 24; shift += 8)
            distance += std::labs(long((color >> shift) & 0xFF) - long((Palette[i] >> shift) & 0xFF));
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return TExcelColor(best);
}

void ReadPaletteRecord(const uint8_t* data, size_t size) {
    TRecordReader r(data, size);
    int count = r.U16();
    if (count > kPaletteSize - 8) count = kPaletteSize - 8;
    // A record that holds fewer colours than it claims changes only the ones it holds.
    for (int k = 0; k < count && r.Left() >= 4; ++k) Palette[8 + k] = r.U32();
}

bool PaletteNeedsWriting(TExcelVersion version) {
    if (version == xvExcel50) return true;
    if (version != xvExcel97) return false;
    for (int i = 8; i < kPaletteSize; ++i)
        if (Palette[i] != DefaultPalette[i]) return true;
    return false;
}

std::vector<uint8_t> WritePaletteRecord() {
    std::vector<uint8_t> out;
    PutU16(out, 56);
    for (int i = 8; i < 64; ++i) PutU32(out, Palette[i]);
    return out;
}

}  // namespace xls
