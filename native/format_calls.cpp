// Formatting one cell.
#include <array>

#include "engine/model/cell_formats.h"
#include "engine/model/fonts.h"
#include "engine/model/palette.h"
#include "engine/workbook/tabrix.h"
#include "native/cell_position.h"
#include "host/export_frame.h"
#include "host/exports.h"
#include "host/in_place_record.h"
#include "native/book_call.h"
#include "native/native_state.h"
#include "host/format_fields.h"
#include "platform/codepage.h"
#include "platform/exception.h"
#include "platform/format.h"

using namespace xls;

namespace {

constexpr size_t kFontNameLimit = 31;
constexpr int32_t kMinFontSize = 1, kMaxFontSize = 409;

// The sheet of a format call, checked. Record: 2 Sheet, 6 Column, 10 Row.
struct FormatCall {
    InPlaceRecord& Record;
    TSheet& Sheet;
    int32_t Col;
    int32_t Row;

    // The cell to format; an empty text cell is written first where there is none.
    TCell& Cell() {
        if (Sheet.GetCellType(Col, Row) == 0) Sheet.SetCellAsString(Col, Row, u"");
        return *Sheet.GetCell(Col, Row);
    }
};

template <class Work>
int32_t FormatExport(ExportId id, void* record, int32_t sizeMinus1, Work&& work) noexcept {
    return InPlaceExport(id, record, sizeMinus1, false, [&](InPlaceRecord& r) {
        TTabrix2& book = OpenWorkbook();
        const CellPosition p = ReadCellPosition(r);
        FormatCall call{r, SheetOf(book, p.Sheet), p.Col, p.Row};
        work(call);
    });
}

}  // namespace

// Record: 14 Size (points), 18 NameLen, 22 Name[256].
ORV2_API int32_t ORV2_CALL FontSizeName(void* record, int32_t sizeMinus1) noexcept {
    return FormatExport(ExportId::FontSizeName, record, sizeMinus1, [](FormatCall& c) {
        const std::u16string name = c.Record.WideTextIn(18, 22, 256);
        const int32_t size = c.Record.Int32(14);
        if (name.empty()) throw Exception("A font needs a name");
        if (name.size() > kFontNameLimit)
            throw Exception(Format("A font name holds at most %d characters", int(kFontNameLimit)));
        if (size < kMinFontSize || size > kMaxFontSize)
            throw Exception(Format("Font size %d is outside %d to %d points", size, kMinFontSize, kMaxFontSize));
        TCell& cell = c.Cell();
        cell.SetFontName(name);
        cell.SetFontSize(size);
    });
}

// Record: 14 Red, 18 Green, 22 Blue.
ORV2_API int32_t ORV2_CALL FontColor(void* record, int32_t sizeMinus1) noexcept {
    return FormatExport(ExportId::FontColor, record, sizeMinus1,
                        [](FormatCall& c) { c.Cell().SetFontColor(ClosestPaletteIndex(ColourIn(c.Record))); });
}

// Record: 14 Red, 18 Green, 22 Blue; the cell gets a solid fill of that colour.
ORV2_API int32_t ORV2_CALL BackgroundColor(void* record, int32_t sizeMinus1) noexcept {
    return FormatExport(ExportId::BackgroundColor, record, sizeMinus1, [](FormatCall& c) {
        c.Cell().SetFillPatternForeColor(ClosestPaletteIndex(ColourIn(c.Record)));
    });
}

// Record: 14 Count (at most 6), 18 Codes[18]: bold, italic, underline, strikeout,
// superscript, subscript. Any value other than 0 switches bold, italic and strikeout on.
ORV2_API int32_t ORV2_CALL FontFormat(void* record, int32_t sizeMinus1) noexcept {
    return FormatExport(ExportId::FontFormat, record, sizeMinus1, [](FormatCall& c) {
        TCell& cell = c.Cell();
        if (c.Record.Int32(14) <= 0) return;
        const std::array<uint8_t, 6> flags = CodesIn<6>(c.Record, 18);
        TXFontStyles style = 0;
        if (flags[0]) style |= StyleBit(xfsBold);
        if (flags[1]) style |= StyleBit(xfsItalic);
        if (flags[3]) style |= StyleBit(xfsStrikeOut);
        const TXSubSuperscript script = flags[4] == 1 ? xssSuperscript : flags[5] == 1 ? xssSubscript : xssNone;
        cell.SetFontStyle(style);
        cell.SetFontSubSuperScript(script);
        cell.SetFontUnderline(flags[2] == 1 ? xulSingle : xulNone);
    });
}

// Record: 14 Horizontal (1 left, 2 centre, 3 right, 4 justify), 18 Vertical (1 top,
// 2 centre, 3 bottom); other values leave that alignment.
ORV2_API int32_t ORV2_CALL Align(void* record, int32_t sizeMinus1) noexcept {
    return FormatExport(ExportId::Align, record, sizeMinus1, [](FormatCall& c) {
        TCell& cell = c.Cell();
        static const uint8_t kHorizontal[] = {1, 2, 3, 5};
        static const uint8_t kVertical[] = {0, 1, 2};
        const int32_t h = c.Record.Int32(14), v = c.Record.Int32(18);
        if (h >= 1 && h <= 4) cell.SetHorizAlignment(kHorizontal[h - 1]);
        if (v >= 1 && v <= 3) cell.SetVertAlignment(kVertical[v - 1]);
    });
}

// Record: 14 Count (at most 20), 18 Codes[60]: the bytes LeftOn, RightOn, TopOn, BottomOn,
// then LeftStyle, RightStyle, TopStyle, BottomStyle as 32-bit numbers (1 thin, 2 medium,
// 3 thick). A side switched on with another style is drawn thin.
ORV2_API int32_t ORV2_CALL Border(void* record, int32_t sizeMinus1) noexcept {
    return FormatExport(ExportId::Border, record, sizeMinus1, [](FormatCall& c) {
        TCell& cell = c.Cell();
        if (c.Record.Int32(14) <= 0) return;
        const std::array<uint8_t, 20> flags = CodesIn<20>(c.Record, 60);
        TCellBorderStyle styles[4];
        for (int side = 0; side < 4; ++side) {
            const size_t at = 4 + 4 * size_t(side);
            const uint32_t style = uint32_t(flags[at]) | uint32_t(flags[at + 1]) << 8 | uint32_t(flags[at + 2]) << 16 |
                                   uint32_t(flags[at + 3]) << 24;
            styles[side] = flags[size_t(side)] != 1 ? cbsNone
                           : style == 2             ? cbsMedium
                           : style == 3             ? cbsThick
                                                    : cbsThin;
        }
        cell.SetBorderLeftStyle(styles[0]);
        cell.SetBorderRightStyle(styles[1]);
        cell.SetBorderTopStyle(styles[2]);
        cell.SetBorderBottomStyle(styles[3]);
    });
}
