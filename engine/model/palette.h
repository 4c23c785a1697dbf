#pragma once
// The current colour table of the engine (one for the whole library) and the PALETTE
// record, id 0x0092: a 16-bit count n, then n COLORREF entries for indices 8 onward.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/biff/xls_types.h"

namespace xls {

// The current palette. Every workbook component resets it from DefaultPalette.
extern TPaletteTable Palette;
void ResetPalette();

// Values above 64 become 64 (automatic).
TExcelColor ClampColorIndex(uint16_t index);
// The colour of an entry; an index past the palette is the automatic colour's.
TColorRef PaletteColor(TExcelColor index);
// The colour written beside a palette index in chart format records.
uint32_t PaletteColorForChart(TExcelColor index);
// The index 8..63 of the nearest colour (sum of channel differences; lowest index on a tie).
TExcelColor ClosestPaletteIndex(TColorRef color);

// Reads a PALETTE record: at most 57 colours replace entries 8 to 64.
void ReadPaletteRecord(const uint8_t* data, size_t size);
// Whether a workbook of that version writes a PALETTE record.
bool PaletteNeedsWriting(TExcelVersion version);
// The data of a PALETTE record: 56 colours, entries 8 to 63 (226 bytes).
std::vector<uint8_t> WritePaletteRecord();

}  // namespace xls
