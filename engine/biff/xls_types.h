#pragma once
// Definitions shared by the whole engine: file versions, palette indices, fill patterns,
// error values, the built-in colour table and the record-size limits.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

// The file format read or written.
enum TExcelVersion : uint8_t {
    xvNone,
    xvExcelUnknown,
    xvExcel21,
    xvExcel30,
    xvExcel40,
    xvExcel50,
    xvExcel97,
};

// Largest record data a record may carry before CONTINUE records take the rest.
constexpr int kMaxRecordDataBIFF8 = 8224;
constexpr int kMaxRecordDataBIFF5 = 2080;
constexpr int MaxRecordDataSize(TExcelVersion version) {
    return version == xvExcel97 ? kMaxRecordDataBIFF8 : kMaxRecordDataBIFF5;
}
// The last row of a sheet (0-based): 65535 in Excel 97; 16383 in the versions before it,
// whose sheets have 16,384 rows and whose references hold 14 bits of row.
constexpr int LastRowOf(TExcelVersion version) { return version == xvExcel97 ? 65535 : 16383; }
// The most data a record header can announce. Writers keep to the limits above; a record
// read that is longer (a cell record with padding, say) is still one record.
constexpr int kMaxRecordLength = 0xFFFF;

// Bytes of a FORMULA record before its tokens (cell, XF, result, flags, chain, length):
// a cell formula's tokens and their constant data fit in one record of the version's
// data limit.
constexpr int kFormulaRecordHeaderSize = 22;
// BIFF3 and BIFF4 have no 4-byte field before the token length.
constexpr int kFormulaRecordHeaderSizeBIFF4 = 18;
constexpr int MaxCellFormulaTokens(TExcelVersion version) {
    return MaxRecordDataSize(version) - kFormulaRecordHeaderSize;
}

// Fill pattern number of the XF record: 0 no fill, 1 solid, 2..18 hatches.
enum TExcelFillPattern : uint8_t {
    fpNone,
    fpPattern1, fpPattern2, fpPattern3, fpPattern4, fpPattern5, fpPattern6,
    fpPattern7, fpPattern8, fpPattern9, fpPattern10, fpPattern11, fpPattern12,
    fpPattern13, fpPattern14, fpPattern15, fpPattern16, fpPattern17, fpPattern18,
};

// Index into the 65-entry palette; 64 is "automatic".
enum TExcelColor : uint8_t {
    xc0, xc1, xc2, xc3, xc4, xc5, xc6, xc7,
    xcBlack, xcWhite, xcRed, xcBrightGreen, xcBlue, xcYellow, xcPink, xcTurquoise,
    xcDarkRed, xcGreen, xcDarkBlue, xcBrownGreen, xcViolet, xcBlueGreen, xcGray25, xcGray50,
    xc24, xc25, xc26, xc27, xc28, xc29, xc30, xc31,
    xc32, xc33, xc34, xc35, xc36, xc37, xc38, xc39,
    xcSky, xcPaleTurquois, xcPaleGreen, xcLightYellow, xcPaleSky, xcRose, xcLilac, xcLightBrown,
    xcDarkSky, xcDarkTurquois, xcGrass, xcGold, xcLightOrange, xcOrange, xcDarkBlueGray, xcGray40,
    xcDarkGreenGray, xcEmerald, xcDarkGreen, xcOlive, xcBrown, xcCherry, xcIndigo, xcGray80,
    xcAutomatic,
};
constexpr int kPaletteSize = 65;

// Colours are COLORREF values, 0x00BBGGRR.
using TColorRef = uint32_t;
using TPaletteTable = std::array<TColorRef, kPaletteSize>;
extern const TPaletteTable DefaultPalette;

// Error value of error cells and formula values: 1..7, 0 meaning no error.
using CellErrorIndex = uint8_t;
constexpr std::array<std::u16string_view, 8> ErrorNames = {
    u"[int] No error value", u"#NULL!", u"#DIV/0!", u"#VALUE!",
    u"#REF!", u"#NAME?", u"#NUM!", u"#N/A",
};

// Cell key: row * 256 + column; cells sort by it.
using CellKey = uint32_t;

// Token buffers of defined names.
using TDynByteArray = std::vector<uint8_t>;

// One 4-byte cell reference of the chain of formula cells under evaluation.
struct TCellRef {
    uint16_t Row = 0;
    uint16_t Col = 0;
};
using TCellRefArray = std::vector<TCellRef>;

// One 8-byte formatting run of a text box or note.
struct TXORUN {
    uint16_t Position = 0;
    uint16_t FontIndex = 0;
    uint32_t Reserved = 0;
};
using TDynTXORUNArray = std::vector<TXORUN>;

struct TFormulaValue;
// Events published by the workbook component. Sender is the component.
using TIntegerEvent = std::function<void(void* Sender, int32_t Value)>;
using TFunctionEvent = std::function<void(void* Sender, const std::string& FuncName,
                                          const std::vector<TFormulaValue>& Args,
                                          TFormulaValue& Result)>;
using TPasswordEvent = std::function<void(void* Sender, std::u16string& Password)>;

}  // namespace xls
